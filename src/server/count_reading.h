#pragma once
// How a credit that a workstation reports for its card or member session
// is read against the session's count: what the session used since the
// count was taken, and how many of the sales pending for it the workstation
// has taken in (docs/sessions.md, "The count of a session").

#include <QList>

namespace countreading {

// Report timing: a workstation's count and the server's clock differ by
// this much at most between two readings.
inline constexpr double kReportSlack = 5.0 / 86400;

struct Reading {
    int salesTakenIn = 0;  // the first this many pending sales
    double used = 0;       // never below 0
    // The count from then on: the report, but never above the count and
    // every pending sale (a rise beyond them credits nothing, now or later).
    double count = 0;
};

// `count` taken at `countedAt`, `pending` the times of the sales pending,
// in the order sold; `reported` (below 0: 0) at `now`, day numbers.
Reading read(double count, double countedAt, const QList<double>& pending, double reported, double now);

}  // namespace countreading
