#pragma once
// The pure parts of the attendance per time interval.

#include <QStringList>
#include <QVector>
#include <vector>

namespace journals {
// The boundary table: 00:00:00, the boundaries in their stored order (a text
// that is no number reads as 00:00:00), 23:59:59.
std::vector<double> intervalBounds(const QStringList& boundaries);
// Adds one to every interval a session from `start` to `end` touches, by the
// times of day only (to the second): the one holding its start, the one
// holding its end and every one it spans; both ends of an interval belong to it.
void countIntervals(const std::vector<double>& bounds, double start, double end, QVector<qint32>& counts, qint32& total);
}  // namespace journals
