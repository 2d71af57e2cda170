#pragma once
// The statistics of the session journal tab: the per-day records that the
// computations write and the fills read, the run's stop flag, and the
// computations and fills of the five result views. Every computation and
// fill lets the event loop run at most a few milliseconds apart (checked
// after each day or row) and then reads blnStatsStop; a failure is logged
// and raised to the run.

#include <QVector>
#include <array>
#include <optional>
#include <vector>

class EventPump;
class FlexGrid;
class SessionChart;

// The highest occupancy level a record counts (the most workstation places).
inline constexpr int kMaxOccupancyLevel = 150;

struct typOccupancy {
    double Since = 0;  // working mark
    double Time = 0;
};

struct typDayStats {
    double Day = 0;
    double RunSince = 0;
    double RunTime = 0;
    double InternetSince = 0;
    double InternetTime = 0;
    std::array<typOccupancy, kMaxOccupancyLevel + 1> Occupancy{};
    double OccupancyTime = 0;
    qint32 SessionCount = 0;
    double SessionTime = 0;
};

struct typDaySessionTimes {
    double Day = 0;
    qint32 SessionCount = 0;
    qint32 IntervalTotal = 0;
    QVector<qint32> IntervalCounts;  // 0 to k + 1
};

extern bool blnStatsStop;
// Day i of the period (1 to D) is element i - 1; no value: never computed.
extern std::optional<std::vector<typDayStats>> arrDayStats;
extern std::optional<std::vector<typDaySessionTimes>> arrDaySessionTimes;

namespace modStats {
// Per-day statistics of the period [first, last] (day numbers).
void subProcessSessionStats(const double& first, const double& last);
void subFillSessionStats();
// Attendance per time interval.
void subProcessSessionTimes(const double& first, const double& last);
void subFillSessionTimes();
// The session list and the chart read the run's session query, the URL list
// the run's URL query (openSessionQuery / openUrlQuery).
void subFillSessionList();
void subFillURLList();
void subFillSessionLines();
}  // namespace modStats

namespace journals {
// The grids the fills write (the session tab sets them; nullptr: no tab).
struct ResultGrids {
    FlexGrid* perDay = nullptr;      // fxgSession(1)
    FlexGrid* attendance = nullptr;  // fxgSession(2)
    FlexGrid* sessions = nullptr;    // fxgSession(3)
    FlexGrid* urls = nullptr;        // fxgSession(4)
    SessionChart* chart = nullptr;   // fxgSession(5)
};
ResultGrids& resultGrids();

// The days of the period that the session journal covers (the later of the
// period's start and the oldest session, to the earlier of its end and the
// newest one, identifier order; at least one day). False: the journal is empty.
bool journalDays(double first, double last, double& firstDay, int& days);

// The run's session and URL queries over whole days.
void openSessionQuery(double first, double last);
void openUrlQuery(double first, double last);
void closeQueries();

// Sizes a grid for a long fill in steps, letting the event loop run between
// them: a million rows laid out at once would hold the timers for a third
// of a second. With a stop flag that a turn of the event loop sets (the tab
// was set up afresh meanwhile), it stops at once and returns false, leaving
// the grid as the set-up laid it out.
bool growRows(FlexGrid* grid, int rows, const bool* stop = nullptr);

// Let the event loop run when its turn is due (EventPump: the progress
// window's Stop, timers, sockets, a set-up of the tab) and tell whether the
// run was asked to stop: after each row of a fill, after each day of a
// computation (a day is worth reading the clock).
bool stoppedAfterRow(EventPump& pump);
bool stoppedAfterDay(EventPump& pump);
// The progress window's bars: the view's bar as a share of 0..1, the run's as a share of 0..1.
void setProgress(double view, double run);
// The bars after `row` of the `rows` of a list view that starts at `runFrom`
// of the run's bar (a fifth of it), set every 64th row and at the last: the
// bars have a few hundred steps.
inline void setRowProgress(qint64 row, qint64 rows, double runFrom) {
    if ((row & 63) == 0 || row == rows) setProgress(1.0 / rows * row, 0.2 / rows * row + runFrom);
}
}  // namespace journals
