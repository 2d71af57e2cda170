#pragma once
// The model's reading of a credit a workstation reports against its
// session's count, and of the sales a reading leaves pending, written from
// the steps docs/sessions.md gives ("Reading a report"), not from the
// program's code.

#include <QList>

namespace fuzzlink {

// A sale handed to the session that no count has shown taken in: its time
// and the link it was handed on.
struct PendingSale {
    double time = 0;
    qint64 link = 1;
};

// A credit c reported on link `link`, read against the count C, the time
// passed P, the allowance and the sales pending (in the order sold).
// `taken` and `dropped` say of each pending sale whether the reading took it
// in, or dropped it (an earlier link's that it did not take in); `used` is
// what the reading books, `count` the count from then on; `same` a report
// that takes nothing in, drops nothing and reads the count already taken:
// no new count.
struct CountReading {
    QList<bool> taken, dropped;
    double used = 0;
    double count = 0;
    bool same = false;
};
CountReading countReading(double count, double passed, double allowance, const QList<PendingSale>& pending,
                          qint64 link, double reported);

// Of the sales still pending (in the order sold), how many the reading
// again takes in: `booked` is the use read since the count the oldest was
// handed against (B), `passed` the time passed since it (PA); taking in the
// first j means the session used B and their time, and the j whose use is
// nearest PA is taken, the fewest of those as near.
int readAgain(double booked, double passed, const QList<double>& pending);

}  // namespace fuzzlink
