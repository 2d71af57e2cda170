#include "core/event_pump.h"

#include <QCoreApplication>

EventPump::EventPump(bool enabled) : enabled_(enabled) { since_.start(); }

int& EventPump::intervalMs() {
    static int ms = 8;
    return ms;
}

bool EventPump::step() {
    if (!enabled_) return false;
    const int interval = intervalMs();
    // The clock is read every 16th call only: a step costs less than a row.
    if (interval > 0 && ((++calls_ & 15u) != 0 || since_.elapsed() < interval)) return false;
    return turn();
}

bool EventPump::stepNow() {
    if (!enabled_ || since_.elapsed() < intervalMs()) return false;
    return turn();
}

QDeadlineTimer EventPump::due() const { return QDeadlineTimer(std::max<qint64>(0, intervalMs() - since_.elapsed())); }

bool EventPump::turn() {
    if (!enabled_) return false;
    QCoreApplication::processEvents();
    since_.restart();
    return true;
}
