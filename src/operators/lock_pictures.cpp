/*
 * Draws the lock pictures as a 32×32 padlock icon: picture 2 is open and green, and any other
 * number is closed and amber.
 */
#include "operators/lock_pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace lockpictures {
QIcon picture(int number) {
    const bool open = number == 2;
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The shackle; lifted out of the body on one side when open.
    p.setPen(QPen(QColor(90, 90, 90), 3));
    QPainterPath shackle;
    const qreal top = open ? 1.5 : 3;
    // Open, the left leg of the shackle starts at y 11, above the body top at 15, while closed it
    // starts at 16 inside the body. The arc runs clockwise from the left through the top to the
    // right.
    shackle.moveTo(10, open ? 11 : 16);
    shackle.lineTo(10, top + 6);
    shackle.arcTo(QRectF(10, top, 12, 12), 180, -180);
    shackle.lineTo(22, 16);
    p.drawPath(shackle);
    // The body.
    p.setPen(Qt::NoPen);
    p.setBrush(open ? QColor(60, 160, 60) : QColor(200, 150, 30));
    p.drawRoundedRect(QRectF(6, 15, 20, 14), 3, 3);
    p.setBrush(QColor(40, 40, 40));
    p.drawEllipse(QPointF(16, 21), 2.5, 2.5);
    return QIcon(pixmap);
}
}  // namespace lockpictures
