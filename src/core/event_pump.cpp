/*
 * Runs pending events during a long pass: stepNow turns only once the interval since the last turn
 * has passed, and turn runs the hook, processes events, then restarts the clock.
 */
#include "core/event_pump.h"

#include <QCoreApplication>
#include <utility>

EventPump::EventPump(bool enabled) : enabled_(enabled) { since_.start(); }

EventPump::EventPump(std::function<void()> beforeTurn) : enabled_(true), beforeTurn_(std::move(beforeTurn)) { since_.start(); }

bool EventPump::stepNow() {
    if (!enabled_ || since_.elapsed() < intervalMs()) return false;
    return turn();
}

// Time left until a turn is due, clamped at zero: with the 8 ms interval, 5 ms elapsed gives 3 ms,
// 10 ms elapsed gives 0.
QDeadlineTimer EventPump::due() const { return QDeadlineTimer(std::max<qint64>(0, intervalMs() - since_.elapsed())); }

bool EventPump::turn() {
    if (!enabled_) return false;
    if (beforeTurn_) beforeTurn_();
    QCoreApplication::processEvents();
    since_.restart();
    return true;
}
