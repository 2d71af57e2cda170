#pragma once
// The reserves of the log (core/logger.h): each named connection's share of
// one pool, filling at its rate from its naming, and the texts of its boxes
// that wait for it. Used by the logger only.

#include "core/logger.h"

#include <QHash>

namespace logbudget::reserves {
// A line of `source` (its reserve set, a connection's customer's text):
// true when the caller writes it now. Otherwise it waits for its
// connection's share, or is left out past the bound and counted; what the
// connection owed before is written first.
bool admit(const Source& source, const QString& text, qint64 bytes);
// The orderly end: every text that waits, as the program's own lines, then
// the minute's line on those left out.
void flush();
void reset();
}  // namespace logbudget::reserves

namespace logbudget {
// Who lost lines to a minute: a count for each of the first kCountedApart,
// the rest together.
struct LeftOutBy {
    QHash<QString, qint64> of;
    qint64 elsewhere = 0;
    void add(const QString& who);
    // "; most by A (40), B (30), … and 16 by 248 other <others>": the
    // kNamedInMinuteLine that lost most, and the rest.
    QString most(const QString& others) const;
};
// The address's and the workstations' share (logger.cpp), for a line of
// the reserves that its share has no room for: true when they take it. A
// refusal is not counted: the line waits.
bool takenBySharesQuietly(const Source& source, qint64 bytes);
}  // namespace logbudget
