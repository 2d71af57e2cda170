#pragma once
// The walk behind the per-day statistics: the event journal read once, in
// time order, as a small state machine (server running or stopped, Internet
// up or down, the number of sessions running) that carries its state from
// one day to the next and books running, Internet and occupancy time on the
// day it falls in. Pure: events, session figures and "now" come in, the
// records go out.

#include "journals/stats.h"

#include <functional>

namespace journals {

// Event types the walk reacts to.
namespace statsevent {
inline constexpr qint32 StartUp = 0, Shutdown = 1, LogOn = 4, SessionOpened = 10, SessionClosed = 11, SessionResumed = 19,
                        InternetUp = 40, InternetDown = 41;
}

struct StatsEvent {
    qint32 type = 0;
    double stamp = 0;
    bool carriesIds = false;  // session, income or card identifier not 0
};

// The events from the first computed day on, in time order.
class EventStream {
public:
    virtual ~EventStream() = default;
    virtual bool peek(StatsEvent& event) = 0;  // false at the end
    virtual void pop() = 0;
};

struct DaySessions {
    qint32 count = 0;
    double time = 0;  // connected + off-peak + disconnected
};

// Fills days.size() records from firstDay (midnight) on. occupancySum: the
// levels 0..occupancySum make OccupancyTime. afterDay(i) runs after day i
// (1-based) and returns false to stop: the later days stay zeroed and the
// walk returns false.
bool walkDayStats(std::vector<typDayStats>& days, double firstDay, EventStream& events,
                  const std::function<DaySessions(double day)>& sessions, double now, int occupancySum,
                  const std::function<bool(int day)>& afterDay);

// An event stream over a list (tests, small periods).
class EventList : public EventStream {
public:
    explicit EventList(std::vector<StatsEvent> events) : events_(std::move(events)) {}
    bool peek(StatsEvent& event) override {
        if (next_ >= events_.size()) return false;
        event = events_[next_];
        return true;
    }
    void pop() override { ++next_; }

private:
    std::vector<StatsEvent> events_;
    size_t next_ = 0;
};

}  // namespace journals
