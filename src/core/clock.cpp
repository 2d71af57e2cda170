/*
 * Gives one wall clock and one monotonic clock that tests can fix, and converts local date-times
 * to and from day numbers counted from 30 December 1899.
 */
#include "core/clock.h"

#include <QElapsedTimer>
#include <cmath>
#include <optional>

namespace {
std::optional<QDateTime> fixedNow;
std::optional<qint64> frozenMonotonic;
const QDate kDayZero(1899, 12, 30);

QElapsedTimer& monotonic() {
    // The timer starts on its first use, so monotonicMs counts from the first call.
    static QElapsedTimer timer = [] { QElapsedTimer t; t.start(); return t; }();
    return timer;
}
}  // namespace

namespace appclock {
QDateTime now() { return fixedNow ? *fixedNow : QDateTime::currentDateTime(); }
QDateTime nowUtc() { return now().toUTC(); }
double nowDay() { return toDayNumber(now()); }
double today() { return std::floor(nowDay()); }
qint64 monotonicMs() { return frozenMonotonic ? *frozenMonotonic : monotonic().elapsed(); }

void setNow(const QDateTime& local) { fixedNow = local.toLocalTime(); }
void freezeMonotonic(qint64 ms) { frozenMonotonic = ms; }
void advance(qint64 ms) {
    // Advancing an unfixed clock fixes it at the current time first; the monotonic clock moves
    // only when it is frozen.
    if (!fixedNow) fixedNow = QDateTime::currentDateTime();
    *fixedNow = fixedNow->addMSecs(ms);
    if (frozenMonotonic) *frozenMonotonic += ms;
}
void reset() {
    fixedNow.reset();
    frozenMonotonic.reset();
}
}  // namespace appclock

double toDayNumber(const QDateTime& local) {
    const QDateTime t = local.toLocalTime();
    // Midday on 1 January 1900 is 2 days plus 0.5, giving 2.5.
    const double days = static_cast<double>(kDayZero.daysTo(t.date()));
    const double frac = t.time().msecsSinceStartOfDay() / 86400000.0;
    // Day numbers before day zero keep a positive time of day: -1.25 is
    // 29 December 1899 06:00.
    return days >= 0 ? days + frac : days - frac;
}

DayNumberParts dayNumberParts(double day) {
    const double whole = std::trunc(day);
    const double frac = std::fabs(day - whole);
    qint64 ms = std::llround(frac * 86400000.0);
    QDate date = kDayZero.addDays(static_cast<qint64>(whole));
    // Rounding can reach a full day, for example 2.9999999999 rounds to 86400000 ms, so the carry
    // gives 2 January 00:00; the extra day moves away from day zero.
    if (ms >= 86400000) { ms -= 86400000; date = date.addDays(day >= 0 ? 1 : -1); }
    return {date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms))};
}

QDateTime fromDayNumber(double day) {
    const DayNumberParts parts = dayNumberParts(day);
    return QDateTime(parts.date, parts.time);
}
