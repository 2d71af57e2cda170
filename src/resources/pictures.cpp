// The pictures are drawn, not loaded: a coloured disc with a sign for each
// kind of notice, so that the kinds stay apart at 16 pixels.
#include "resources/pictures.h"

#include "core/app_error.h"

#include <QPainter>
#include <QPainterPath>

namespace {
// Side in pixels of each square picture. The helpers below place their shapes partly at fixed
// coordinates made for this size.
constexpr int kSize = 16;

// Always throws. It is not declared noreturn, so its callers still end with a return statement.
void raiseIndex() { throw AppError(35600, QStringLiteral("Index out of bounds")); }

// A transparent picture drawn, antialiased, by `paint`.
template <class F>
QPixmap drawn(int width, int height, F&& paint) {
    QPixmap pixmap(width, height);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p);
    return pixmap;
}

// A disc inset by one pixel with a rim 150% darker than its fill. The sign, when given, is bold
// white 11-pixel text centred in the whole square.
QPixmap disc(const QColor& fill, const QString& sign) {
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(fill.darker(150));
    p.setBrush(fill);
    p.drawEllipse(QRectF(1, 1, kSize - 2, kSize - 2));
    if (!sign.isEmpty()) {
        QFont font = p.font();
        font.setBold(true);
        font.setPixelSize(11);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRect(0, 0, kSize, kSize), Qt::AlignCenter, sign);
    }
    return pixmap;
}

// A head disc above a rounded body, both with the same dark blue outline.
QPixmap person() {
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(40, 60, 110));
    p.setBrush(QColor(90, 120, 190));
    p.drawEllipse(QRectF(5, 1, 6, 6));
    QPainterPath body;
    body.addRoundedRect(QRectF(2, 8, 12, 7), 3, 3);
    p.drawPath(body);
    return pixmap;
}

// A monitor: a 13 by 9 screen, a stand and a foot. It is drawn without antialiasing, so its
// one-pixel lines fall on whole pixels.
QPixmap screenPicture(const QColor& fill) {
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(Qt::black);
    p.setBrush(fill);
    p.drawRect(1, 2, 13, 9);
    p.drawLine(8, 11, 8, 13);
    p.drawLine(4, 14, 12, 14);
    return pixmap;
}
}  // namespace

namespace pictures {
// Index 1 is a plain green disc; 2 to 4 carry the signs i, ! and x on blue, amber and red. Any
// other index, 0 included, throws error 35600.
QPixmap statusBar(int index) {
    switch (index) {
    case 1: return disc(QColor(60, 160, 80), QString());
    case 2: return disc(QColor(40, 110, 200), QStringLiteral("i"));
    case 3: return disc(QColor(220, 160, 0), QStringLiteral("!"));
    case 4: return disc(QColor(200, 40, 40), QStringLiteral("x"));
    case 5: return person();
    default: raiseIndex();
    }
    return {};
}

// Only index 1 differs from the status-bar list: a green screen. Indexes 2 to 4 reuse those discs,
// and 5 throws here although the status bar holds it.
QIcon tray(int index) {
    switch (index) {
    case 1: return QIcon(screenPicture(QColor(60, 160, 80)));
    case 2: case 3: case 4: return QIcon(statusBar(index));
    default: raiseIndex();
    }
    return {};
}

QIcon tab(int index) {
    static const QColor colours[] = {QColor(60, 160, 80), QColor(200, 120, 40), QColor(90, 120, 190),
                                     QColor(150, 90, 160), QColor(40, 140, 160), QColor(160, 140, 40)};
    // Checked before the array is read, so 0 or 7 throws instead of reading outside the six
    // colours.
    if (index < 1 || index > 6) raiseIndex();
    // Index n takes colour n-1. Index 1 is drawn as a screen and the others as discs with no sign.
    return QIcon(index == 1 ? screenPicture(colours[0]) : disc(colours[index - 1], QString()));
}

// On and off share the green and red of the status bar's idle and error discs.
QPixmap stateOn() { return disc(QColor(60, 160, 80), QString()); }
QPixmap stateOff() { return disc(QColor(200, 40, 40), QString()); }
QPixmap console() { return screenPicture(QColor(40, 110, 200)); }

QPixmap find() {
    // A magnifier: a lens 55% of the side wide, with a round-capped handle from its lower right to
    // near the corner.
    return drawn(kSize, kSize, [](QPainter& p) {
        p.setPen(QPen(QColor(50, 50, 50), 2));
        p.setBrush(QColor(210, 230, 250));
        p.drawEllipse(QRectF(2, 2, kSize * 0.55, kSize * 0.55));
        p.setPen(QPen(QColor(50, 50, 50), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(kSize * 0.58, kSize * 0.58), QPointF(kSize - 2.5, kSize - 2.5));
    });
}

QPixmap accept() {
    // A tick through three points: left middle, low centre and upper right.
    return drawn(kSize, kSize, [](QPainter& p) {
        p.setPen(QPen(QColor(40, 140, 60), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(3, kSize * 0.55), QPointF(kSize * 0.4, kSize - 4), QPointF(kSize - 3, 4)}));
    });
}

QPixmap printer() {
    return drawn(kSize, kSize, [](QPainter& p) {
        p.setPen(QPen(QColor(60, 60, 60), 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 1.5, 7, 5));    // the sheet going in
        p.setBrush(QColor(150, 150, 160));
        p.drawRoundedRect(QRectF(1.5, 5.5, 13, 6), 1.5, 1.5);  // the body
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 9.5, 7, 5));    // the printed sheet
        p.setPen(QColor(120, 120, 120));
        p.drawLine(QPointF(6, 11.5), QPointF(10, 11.5));
        p.drawLine(QPointF(6, 13), QPointF(10, 13));
    });
}

QPixmap dropDownArrow() {
    // Nine by five, not square: a filled triangle whose apex sits at the middle of the bottom
    // edge.
    return drawn(9, 5, [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 40, 40));
        p.drawPolygon(QPolygonF({QPointF(0, 0), QPointF(9, 0), QPointF(4.5, 5)}));
    });
}
}  // namespace pictures
