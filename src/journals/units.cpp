/*
 * Converts between twips and pixels of the primary screen, using that screen's logical DPI on each
 * axis.
 */
#include "journals/units.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace journals::units {
namespace {
double perPixel(bool horizontal) {
    // Without a QGuiApplication there is no screen, and 96 DPI is assumed.
    const QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen() : nullptr;
    const double dpi = screen ? (horizontal ? screen->logicalDotsPerInchX() : screen->logicalDotsPerInchY()) : 96.0;
    // At 96 DPI, 1440 / 96 gives 15 twips per pixel; a non-positive DPI also falls back to 15.
    return dpi > 0 ? 1440.0 / dpi : 15.0;
}
}  // namespace

double perPixelX() { return perPixel(true); }
double perPixelY() { return perPixel(false); }
// Rounds to the nearest pixel: 100 twips at 15 per pixel is 6.67, which gives 7.
int toPixelsX(double twips) { return static_cast<int>(std::lround(twips / perPixelX())); }
int toPixelsY(double twips) { return static_cast<int>(std::lround(twips / perPixelY())); }
int fromPixelsX(int pixels) { return static_cast<int>(std::lround(pixels * perPixelX())); }
int fromPixelsY(int pixels) { return static_cast<int>(std::lround(pixels * perPixelY())); }
}  // namespace journals::units
