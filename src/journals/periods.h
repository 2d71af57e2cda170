#pragma once
// The periods of the journal tabs' options: 0 the last 7 days, 1 last week
// (Monday to Sunday), 2 the last 30 days, 3 last month, 4 the last 365 days,
// 5 this year (hidden), 6 the two date pickers, 7 today, 8 yesterday.

#include <QDate>
#include <utility>

namespace journals {
// First and last day of the option's period as of `today`; option 6 takes
// the pickers' days. Any other option counts as option 0.
std::pair<QDate, QDate> periodDays(int option, const QDate& today, const QDate& pickerStart, const QDate& pickerEnd);
// The same as day numbers: the first day at 00:00:00, the last at 23:59:59.
std::pair<double, double> periodInstants(int option, const QDate& today, const QDate& pickerStart, const QDate& pickerEnd);
}  // namespace journals
