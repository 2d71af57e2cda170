#include "journals/day_stats_walk.h"

#include <cmath>

namespace journals {

namespace {
constexpr double kLastSecond = 86399.0 / 86400.0;  // 23:59:59

// Sessions running at once beyond the last level are counted at the last
// level: the walk goes on (a café may fill every place and more may be
// journalled), the day's figures stay whole.
int levelIndex(int level) { return std::clamp(level, 0, kMaxOccupancyLevel); }

struct WalkState {
    bool stopped = true;
    bool internetUp = false;
    int level = 0;
    double lastEvent = 0;

    void closeRun(typDayStats& r, double at) const { r.RunTime += at - r.RunSince; }
    void closeLevel(typDayStats& r, double at) const {
        typOccupancy& o = r.Occupancy[levelIndex(level)];
        o.Time += at - o.Since;
    }
    void closeInternet(typDayStats& r, double at) const { r.InternetTime += at - r.InternetSince; }
    void closeAll(typDayStats& r, double at) const {
        closeRun(r, at);
        closeLevel(r, at);
        if (internetUp) closeInternet(r, at);
    }
    // The server shows itself running from this instant with nothing open.
    void start(typDayStats& r, double at) {
        level = 0;
        r.RunSince = at;
        r.Occupancy[0].Since = at;
        internetUp = false;
        stopped = false;
    }

    void handle(typDayStats& r, const StatsEvent& e) {
        using namespace statsevent;
        const double t = e.stamp;
        switch (e.type) {
        case StartUp:
            if (e.carriesIds) break;
            // An earlier run that ended without its shutdown event ends at its last trace.
            if (!stopped) closeAll(r, lastEvent);
            start(r, t);
            break;
        case Shutdown:
            closeAll(r, t);
            internetUp = false;
            stopped = true;
            break;
        case LogOn:
            if (!stopped) break;
            r.RunSince = t;
            r.Occupancy[levelIndex(level)].Since = t;
            stopped = false;
            break;
        case InternetUp:
            if (internetUp) break;
            r.InternetSince = t;
            internetUp = true;
            break;
        case InternetDown:
            if (!internetUp) break;
            closeInternet(r, t);
            internetUp = false;
            break;
        case SessionOpened:
        case SessionResumed:
            if (stopped) start(r, t);
            closeLevel(r, t);
            ++level;
            r.Occupancy[levelIndex(level)].Since = t;
            break;
        case SessionClosed:
            if (level <= 0) break;
            closeLevel(r, t);
            --level;
            r.Occupancy[levelIndex(level)].Since = t;
            break;
        default: break;
        }
    }
};
}  // namespace

bool walkDayStats(std::vector<typDayStats>& days, double firstDay, EventStream& events,
                  const std::function<DaySessions(double day)>& sessions, double now, int occupancySum,
                  const std::function<bool(int day)>& afterDay) {
    const double today = std::floor(now);
    const int sumTo = std::clamp(occupancySum, 0, kMaxOccupancyLevel);
    WalkState state;
    StatsEvent event;
    if (events.peek(event)) state.lastEvent = event.stamp;

    double day = std::floor(firstDay);
    for (size_t i = 0; i < days.size(); ++i) {
        typDayStats& r = days[i];
        const DaySessions s = sessions(day);
        r.SessionCount = s.count;
        r.SessionTime = s.time;

        // Whatever is still open from the day before counts from midnight.
        r.Day = day;
        r.RunSince = day;
        if (state.internetUp) r.InternetSince = day;
        for (int n = 0; n <= levelIndex(state.level); ++n) r.Occupancy[n].Since = day;

        bool firstOfDay = true;
        while (events.peek(event)) {
            if (event.stamp >= day + 1) break;
            // A start-up that opens the day never closes what an earlier day left open.
            if (firstOfDay && event.type == statsevent::StartUp) {
                state.stopped = true;
                state.internetUp = false;
            }
            firstOfDay = false;
            state.handle(r, event);
            state.lastEvent = event.stamp;
            events.pop();
        }
        // A later event that is not a start-up: the server ran through midnight.
        if (events.peek(event) && event.type != statsevent::StartUp) state.closeAll(r, day + kLastSecond);
        if (!state.stopped && day == today) state.closeAll(r, now);

        r.OccupancyTime = 0;
        for (int n = 0; n <= sumTo; ++n) r.OccupancyTime += r.Occupancy[n].Time;

        day += 1;
        if (!afterDay(static_cast<int>(i) + 1)) return false;
    }
    return true;
}

}  // namespace journals
