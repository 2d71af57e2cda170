#pragma once
// The one clock of the program. Every "now" comes from here so that tests can
// set it. Instants and durations are day numbers: days since 30 December 1899,
// the fraction being the time of day.

#include <QDateTime>

namespace appclock {
QDateTime now();      // local time
QDateTime nowUtc();
double nowDay();      // now() as a day number
double today();       // today's date at midnight as a day number
qint64 monotonicMs(); // for liveness: never jumps with the wall clock

// Test control. setNow fixes the wall clock (the monotonic clock keeps running
// unless frozen); advance moves both the fixed wall clock and a frozen
// monotonic clock; reset returns to the system clocks.
void setNow(const QDateTime& local);
void freezeMonotonic(qint64 ms);
void advance(qint64 ms);
void reset();
}  // namespace appclock

double toDayNumber(const QDateTime& local);
QDateTime fromDayNumber(double day);
// The calendar day and the time of day of a day number, as fromDayNumber
// gives them but without the time zone's look-up that a local date-time
// makes (each one reads the zone's settings: too slow for a million rows).
struct DayNumberParts {
    QDate date;
    QTime time;
};
DayNumberParts dayNumberParts(double day);
