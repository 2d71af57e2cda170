#pragma once
// Lets pending window events run during a long pass (a list's refill, a
// journal's fill, an export), at most a few milliseconds apart rather than
// after every row: the window repaints, the timers and the sockets are served
// and a Stop or a set-up is heard, without paying for the event loop on each
// of a million rows.

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <functional>

class EventPump {
public:
    explicit EventPump(bool enabled = true);
    // `beforeTurn` runs before every turn: what must not stay open while
    // events run (a statement under way) is ended there.
    explicit EventPump(std::function<void()> beforeTurn);
    // Runs pending events when the interval since the last turn is over; true
    // when it did. Cheap enough to call after every row: the clock is read
    // every 16th call only.
    bool step() {
        if (!enabled_ || ((++calls_ & 15u) != 0 && interval_ > 0)) return false;
        return stepNow();
    }
    // The same, reading the clock at every call: for steps that are a good
    // many rows (or a whole day of a journal) apart.
    bool stepNow();
    // For work that watches a deadline itself: when the next turn is due.
    QDeadlineTimer due() const;
    // Runs pending events now.
    bool turn();

    // The longest time between two turns, in milliseconds (8). 0: a turn at
    // every step (tests that act from inside a pass).
    static int& intervalMs() { return interval_; }

private:
    static inline int interval_ = 8;
    bool enabled_;
    std::function<void()> beforeTurn_;
    unsigned calls_ = 0;
    QElapsedTimer since_;
};
