/*
 * Converts between twips (1440 per inch) and pixels using the primary screen's logical DPI, with
 * 96 dpi as the fallback when there is no GUI application. Rectangles set through setRect or the
 * single-edge setters are kept in twips on a dynamic property, so rounding to pixels never loses
 * the value. rect reads that property back, or derives twips from the current geometry when none
 * is stored.
 */
#include "core/twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVariant>
#include <QWidget>
#include <cmath>

namespace {
const char* const kProperty = "twipsRect";

double perPixel(bool horizontal) {
    const QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen() : nullptr;
    const double dpi = screen ? (horizontal ? screen->logicalDotsPerInchX() : screen->logicalDotsPerInchY()) : 96.0;
    // At 96 dpi this is 15 twips a pixel, and at 144 dpi it is 10. A DPI of zero or less falls
    // back to 15.
    return dpi > 0 ? 1440.0 / dpi : 15.0;
}

void apply(QWidget* control, const QRect& r) {
    control->setProperty(kProperty, r);
    // Negative sizes are kept in twips (a later rule may read them) but shown as empty.
    const int x = twips::toPixelsX(r.x()), y = twips::toPixelsY(r.y());
    const int w = std::max(0, twips::toPixelsX(r.width())), h = std::max(0, twips::toPixelsY(r.height()));
    control->setGeometry(x, y, w, h);
}
}  // namespace

namespace twips {
double perPixelX() { return perPixel(true); }
double perPixelY() { return perPixel(false); }
int pixelX() { return static_cast<int>(std::lround(perPixelX())); }
int pixelY() { return static_cast<int>(std::lround(perPixelY())); }

// At 15 twips a pixel, 1000 twips is 66.67, which rounds to 67 pixels. Converting back gives 1005,
// which is why the exact twips are stored.
int toPixelsX(double value) { return static_cast<int>(std::lround(value / perPixelX())); }
int toPixelsY(double value) { return static_cast<int>(std::lround(value / perPixelY())); }
int fromPixelsX(int pixels) { return static_cast<int>(std::lround(pixels * perPixelX())); }
int fromPixelsY(int pixels) { return static_cast<int>(std::lround(pixels * perPixelY())); }

QRect rect(const QWidget* control) {
    const QVariant stored = control->property(kProperty);
    // A stored rectangle wins even if the geometry was later changed other than through apply.
    if (stored.isValid()) return stored.toRect();
    const QRect g = control->geometry();
    return {fromPixelsX(g.x()), fromPixelsY(g.y()), fromPixelsX(g.width()), fromPixelsY(g.height())};
}
void setRect(QWidget* control, const QRect& twipsRect) { apply(control, twipsRect); }

int left(const QWidget* c) { return rect(c).x(); }
int top(const QWidget* c) { return rect(c).y(); }
int width(const QWidget* c) { return rect(c).width(); }
int height(const QWidget* c) { return rect(c).height(); }

namespace {
template <class F>
void change(QWidget* c, F&& edit) {
    // A control never set here starts from twips derived from its pixel geometry.
    QRect r = rect(c);
    edit(r);
    apply(c, r);
}
}  // namespace

void setLeft(QWidget* c, int v) { change(c, [v](QRect& r) { r.moveLeft(v); }); }
void setTop(QWidget* c, int v) { change(c, [v](QRect& r) { r.moveTop(v); }); }
void setWidth(QWidget* c, int v) { change(c, [v](QRect& r) { r.setWidth(v); }); }
void setHeight(QWidget* c, int v) { change(c, [v](QRect& r) { r.setHeight(v); }); }
}  // namespace twips
