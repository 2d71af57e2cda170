/*
 * Checks the conversion between local date-times and day numbers counted from 1899-12-30, with
 * whole days in the integer part and the time of day in the fraction, and checks the settable
 * clock that tests fix and advance.
 */
#include "core/clock.h"

#include <gtest/gtest.h>

TEST(DayNumbers, ConvertBothWaysIncludingDaysBeforeDayZero) {
    struct Case { QDateTime local; double day; };
    const Case cases[] = {
        {QDateTime(QDate(1899, 12, 30), QTime(0, 0)), 0.0},
        {QDateTime(QDate(2024, 1, 1), QTime(12, 0)), 45292.5},
        {QDateTime(QDate(1900, 1, 1), QTime(6, 0)), 2.25},
        {QDateTime(QDate(1899, 12, 29), QTime(6, 0)), -1.25},  // the time of day stays positive
        {QDateTime(QDate(100, 1, 1), QTime(0, 0)), -657434.0},
        {QDateTime(QDate(9999, 12, 31), QTime(0, 0)), 2958465.0},
    };
    // Each case is checked both ways, so 1899-12-29 06:00 must come back from -1.25: one day back,
    // with the quarter day still counted forward from midnight.
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(toDayNumber(c.local), c.day) << c.local.toString().toStdString();
        EXPECT_EQ(fromDayNumber(c.day), c.local) << c.day;
    }
    // A fraction that rounds up to a whole day moves to the next date.
    EXPECT_EQ(fromDayNumber(1.0 - 1e-10), QDateTime(QDate(1899, 12, 31), QTime(0, 0)));
}

TEST(Clock, FixedClockAdvancesWithTheFrozenMonotonicClock) {
    appclock::setNow(QDateTime(QDate(2024, 1, 1), QTime(12, 0)));
    appclock::freezeMonotonic(1000);
    // Advancing by 90,000 ms moves both clocks: the wall clock goes from 12:00 to 12:01:30, and
    // the monotonic count goes from 1000 to 91000.
    appclock::advance(90'000);
    EXPECT_EQ(appclock::now(), QDateTime(QDate(2024, 1, 1), QTime(12, 1, 30)));
    EXPECT_EQ(appclock::monotonicMs(), 91'000);
    EXPECT_DOUBLE_EQ(appclock::today(), 45292.0);
    appclock::reset();
    EXPECT_LE(std::abs(appclock::now().secsTo(QDateTime::currentDateTime())), 1);
}
