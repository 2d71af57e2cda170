#pragma once
// How a credit that a workstation reports for its card or member session
// is read against the session's count: what the session used since the
// count was taken, and which of the sales pending for it the workstation
// has taken in (docs/sessions.md, "The count of a session").

#include <QList>

namespace countreading {

// Report timing: a report may reach the server this much after its count.
inline constexpr double kReportSlack = 5.0 / 86400;
// A workstation's clock may run this much ahead of the program's: a reading
// that uses this much more than the time passed is still what it says.
inline constexpr double kClockAhead = 0.01;
// Beyond this many readings, the sales of the oldest links are read as one
// link (in the order sold): a count of readings no café reaches.
inline constexpr long kMostReadings = 1L << 20;

struct Sale {
    double time = 0;
    int link = 1;  // the link it was handed on
};

struct Reading {
    QList<int> takenIn;  // positions in the pending sales, in the order sold
    double used = 0;     // never below 0
    // The count from then on: the report, but never above the count and
    // every pending sale (a rise beyond them credits nothing, now or later).
    double count = 0;
};

// What readings may take `since` a moment: the time since, up to 1 % more,
// and the report slack.
double mostUsed(double since);

// `count` as last taken, `passed` the time the workstation could count since
// (its still time left out), `allowance` the most this reading may use,
// `pending` the sales handed to the session that no count has shown taken
// in, in the order sold; `reported` (below 0: 0). Day numbers.
Reading read(double count, double passed, double allowance, const QList<Sale>& pending, double reported);

}  // namespace countreading
