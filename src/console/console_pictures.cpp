// The pictures are drawn, not loaded. The three tile layers share one 32 x 32
// square: the computer fills it, the session mark sits in the upper right
// and the badge in the lower left, so that the layers combine.
#include "console/console_pictures.h"

#include "core/app_error.h"

#include <QPainter>
#include <QPainterPath>
#include <array>

namespace {
// The side, in pixels, of the square that the computer, the session mark and the badge layers
// share.
constexpr int kTile = 32;

// Error 35600, raised by every lookup here for an index outside its list.
[[noreturn]] void raiseIndex() { throw AppError(35600, QStringLiteral("Index out of bounds")); }

// Transparent, so the layers stacked on a tile show through one another.
QPixmap blank(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// The computer: a screen on a stand, a cable from its foot.
QPixmap computer(int kind) {
    // Kind 1 gets a dark screen and the cable. Kind 3 gets the globe on a lit screen. Any other
    // kind, 2 through the lookup, gets a plain lit screen.
    QPixmap pixmap = blank(kTile);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(70, 70, 70), 1));
    p.setBrush(QColor(200, 200, 200));
    // The half-pixel offsets put each one-pixel outline on pixel centres, so the edges stay sharp
    // under antialiasing.
    p.drawRoundedRect(QRectF(4.5, 4.5, 22, 16), 2, 2);
    p.setBrush(kind == 1 ? QColor(40, 40, 48) : QColor(110, 180, 240));
    p.drawRect(QRectF(6.5, 6.5, 18, 12));
    p.setBrush(QColor(170, 170, 170));
    p.drawRect(QRectF(13.5, 20.5, 5, 3));
    p.drawRect(QRectF(9.5, 23.5, 13, 2));
    if (kind == 1) {  // the network cable
        p.setPen(QPen(QColor(60, 110, 60), 2));
        p.drawLine(QPointF(16, 26), QPointF(16, 30));
        p.drawLine(QPointF(16, 30), QPointF(30, 30));
    }
    if (kind == 3) {  // the globe on the lit screen
        p.setPen(QPen(QColor(20, 90, 40), 1));
        p.setBrush(QColor(90, 190, 110));
        const QRectF globe(10.5, 7.5, 10, 10);
        p.drawEllipse(globe);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(13.5, 7.5, 4, 10));
        p.drawLine(QPointF(10.5, 12.5), QPointF(20.5, 12.5));
    }
    return pixmap;
}

// A mark in the upper right quarter.
QPixmap sessionMark(int kind) {
    // Kind 1 is a fully transparent layer, so a tile with that session type shows no mark.
    QPixmap pixmap = blank(kTile);
    if (kind == 1) return pixmap;
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // A 14 x 14 square covering x 17 to 31 and y 1 to 15 of the 32 x 32 tile: the upper right
    // quarter.
    const QRectF r(17, 1, 14, 14);
    switch (kind) {
    case 2:
    case 3:  // a card, with a warning triangle for a card of a type
        p.setPen(QColor(120, 80, 0));
        p.setBrush(QColor(250, 200, 60));
        p.drawRoundedRect(r.adjusted(0, 3, 0, -2), 2, 2);
        p.setPen(QPen(QColor(120, 80, 0), 2));
        p.drawLine(QPointF(r.left() + 1, r.top() + 6), QPointF(r.right() - 1, r.top() + 6));
        if (kind == 3) {
            QPainterPath t;
            t.moveTo(r.right() - 4, r.top());
            t.lineTo(r.right() + 1, r.top() + 8);
            t.lineTo(r.right() - 9, r.top() + 8);
            t.closeSubpath();
            p.setPen(QColor(150, 100, 0));
            p.setBrush(QColor(255, 220, 0));
            p.drawPath(t);
        }
        break;
    case 4:  // a screen with a green arrow: the free service
    case 5:  // a screen with a chain link: following the server's screen
        p.setPen(QColor(40, 40, 40));
        p.setBrush(Qt::white);
        p.drawRect(r.adjusted(0.5, 1.5, -0.5, -2.5));
        if (kind == 4) {
            p.setPen(QPen(QColor(20, 150, 40), 2));
            p.drawLine(QPointF(r.left() + 3, r.center().y()), QPointF(r.right() - 3, r.center().y()));
            p.drawLine(QPointF(r.right() - 6, r.center().y() - 3), QPointF(r.right() - 3, r.center().y()));
            p.drawLine(QPointF(r.right() - 6, r.center().y() + 3), QPointF(r.right() - 3, r.center().y()));
        } else {
            p.setPen(QPen(QColor(60, 60, 160), 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QRectF(r.left() + 2.5, r.center().y() - 2, 6, 4));
            p.drawEllipse(QRectF(r.left() + 6.5, r.center().y() - 2, 6, 4));
        }
        break;
    case 6: {  // a person
        p.setPen(QColor(40, 60, 110));
        p.setBrush(QColor(90, 120, 190));
        p.drawEllipse(QRectF(r.left() + 4, r.top(), 6, 6));
        QPainterPath body;
        body.addRoundedRect(QRectF(r.left() + 1, r.top() + 7, 12, 7), 3, 3);
        p.drawPath(body);
        break;
    }
    default: break;
    }
    return pixmap;
}

// A disc with a sign in the lower left quarter.
QPixmap badge(int kind) {
    // Kind 1 is empty. Kind 3 is a yellow triangle, kind 2 a blue "i" disc, and every other kind a
    // red "!" disc.
    QPixmap pixmap = blank(kTile);
    if (kind == 1) return pixmap;
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The lower left quarter, x 1 to 15 and y 17 to 31, clear of the session mark's square.
    const QRectF r(1, 17, 14, 14);
    QFont font = p.font();
    font.setBold(true);
    font.setPixelSize(11);
    p.setFont(font);
    if (kind == 3) {
        QPainterPath t;
        t.moveTo(r.center().x(), r.top());
        t.lineTo(r.right(), r.bottom());
        t.lineTo(r.left(), r.bottom());
        t.closeSubpath();
        p.setPen(QColor(150, 110, 0));
        p.setBrush(QColor(255, 210, 0));
        p.drawPath(t);
        p.setPen(Qt::black);
        p.drawText(r.adjusted(0, 3, 0, 0), Qt::AlignCenter, QStringLiteral("!"));
        return pixmap;
    }
    // Any kind that is not 2 gets the red fill and the "!" sign.
    const QColor fill = kind == 2 ? QColor(30, 100, 210) : QColor(210, 30, 30);
    p.setPen(fill.darker(140));
    p.setBrush(fill);
    p.drawEllipse(r);
    p.setPen(Qt::white);
    p.drawText(r, Qt::AlignCenter, kind == 2 ? QStringLiteral("i") : QStringLiteral("!"));
    return pixmap;
}

// A 16 x 16 picture for the recharge and disable buttons: a coloured plate with a sign, and
// optionally a red diagonal stroke across it.
QPixmap small(const QColor& fill, const QString& sign, bool crossed) {
    QPixmap pixmap = blank(16);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(fill.darker(150));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(1.5, 3.5, 13, 9), 2, 2);
    QFont font = p.font();
    font.setBold(true);
    font.setPixelSize(9);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 2, 16, 12), Qt::AlignCenter, sign);
    if (crossed) {
        p.setPen(QPen(QColor(200, 0, 0), 2));
        p.drawLine(QPointF(2, 2), QPointF(14, 14));
    }
    return pixmap;
}

// Indexes are 1-based. For example, state(3) checks 1 <= 3 <= 3, then builds computer(3) into
// list[2] once and returns the same pixmap from then on. state(0) or state(4) raise 35600. The
// reference stays valid because each list is static.
template <size_t N, class Make>
const QPixmap& cached(std::array<QPixmap, N>& list, int index, Make make) {
    if (index < 1 || index > static_cast<int>(N)) raiseIndex();
    QPixmap& slot = list[index - 1];
    if (slot.isNull()) slot = make(index);
    return slot;
}
}  // namespace

namespace consolepictures {
const QPixmap& state(int index) {
    static std::array<QPixmap, 3> list;
    return cached(list, index, computer);
}

const QPixmap& sessionType(int index) {
    static std::array<QPixmap, 6> list;
    return cached(list, index, sessionMark);
}

const QPixmap& status(int index) {
    static std::array<QPixmap, 4> list;
    return cached(list, index, badge);
}

const QPixmap& recharge(int index) {
    static std::array<QPixmap, 3> list;
    return cached(list, index, [](int i) {
        // Picture i takes colours[i - 1]; the lookup has already limited i to 1 to 3.
        const QColor colours[] = {QColor(200, 150, 20), QColor(60, 100, 190), QColor(40, 150, 90)};
        return small(colours[i - 1], QStringLiteral("+"), false);
    });
}

const QPixmap& disable(int index) {
    static std::array<QPixmap, 2> list;
    return cached(list, index, [](int i) {
        return small(i == 1 ? QColor(200, 150, 20) : QColor(60, 100, 190), QString(), true);
    });
}

// Unlike the lists, this draws a new pixmap on every call. Only 6, 8, 11, 12 and 13 are drawn; any
// other index raises 35600.
QPixmap toolButton(int index) {
    QPixmap pixmap = blank(16);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(40, 40, 40));
    p.setBrush(QColor(40, 40, 40));
    switch (index) {
    case 6: {  // a small arrow down
        QPainterPath arrow;
        arrow.moveTo(4, 6);
        arrow.lineTo(12, 6);
        arrow.lineTo(8, 11);
        arrow.closeSubpath();
        p.drawPath(arrow);
        break;
    }
    case 8:  // a list with ticks: the workstations chosen
        p.setBrush(Qt::white);
        p.drawRect(QRectF(1.5, 1.5, 13, 13));
        p.setPen(QPen(QColor(20, 130, 40), 1.5));
        // y takes 4, 8 and 12, so three ticks are drawn, each with a line beside it at the same
        // height.
        for (int y = 4; y <= 12; y += 4) {
            p.drawLine(QPointF(3.5, y), QPointF(5, y + 1.5));
            p.drawLine(QPointF(5, y + 1.5), QPointF(7.5, y - 1.5));
        }
        p.setPen(QColor(40, 40, 40));
        for (int y = 4; y <= 12; y += 4) p.drawLine(QPointF(9, y + 0.5), QPointF(13, y + 0.5));
        break;
    case 11:
    case 12:  // a list of lines
        p.setBrush(Qt::white);
        p.drawRect(QRectF(2.5, 1.5, 11, 13));
        // y takes 4, 7 and 10 (13 is past 12), so three lines fit inside the 13-pixel-high page.
        for (int y = 4; y <= 12; y += 3) p.drawLine(QPointF(4.5, y + 0.5), QPointF(11.5, y + 0.5));
        break;
    case 13: {  // a paper plane: send
        QPainterPath plane;
        plane.moveTo(1, 7);
        plane.lineTo(15, 2);
        plane.lineTo(10, 14);
        plane.lineTo(8, 9);
        plane.closeSubpath();
        p.setBrush(QColor(40, 110, 200));
        p.drawPath(plane);
        break;
    }
    default: raiseIndex();
    }
    return pixmap;
}
}  // namespace consolepictures
