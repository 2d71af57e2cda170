// How a reported credit is read against a session's count: what the
// session used and how many pending sales its workstation took in.
#include "server/count_reading.h"

#include <gtest/gtest.h>

namespace {
const double kSecond = 1.0 / 86400, kMinute = 1.0 / 1440, kHour = 1.0 / 24;
}

TEST(CountReading, AReportIsReadAsTheFallOfTheCountAndTheSalesItTookIn) {
    const struct {
        const char* what;
        double count;
        QList<double> pending;
        double reported;
        double passed;  // since the count was taken
        int taken;
        double used;
    } cases[] = {
        {"a second played", 0.5, {}, 0.5 - kSecond, kSecond, 0, kSecond},
        {"paused: nothing played", 0.5, {}, 0.5, kHour, 0, 0},
        {"below 0 reads as 0", 0.01, {}, -3, kHour, 0, 0.01},
        {"a rise with nothing pending credits nothing", 0.5, {}, 0.9, kSecond, 0, 0},
        {"the sale not yet taken in", 0.5, {kHour}, 0.5 - kSecond, kSecond, 0, kSecond},
        {"the sale taken in", 0.5, {kHour}, 0.5 + kHour - kSecond, kSecond, 1, kSecond},
        {"the first of two sales taken in", 0.5, {kHour, 2 * kHour}, 0.5 + kHour - kSecond, kSecond, 1, kSecond},
        {"both taken in", 0.5, {kHour, 2 * kHour}, 0.5 + 3 * kHour - kSecond, kSecond, 2, kSecond},
        {"a rise beyond every sale: all taken in, nothing used", 0.5, {kHour}, 0.5 + 2 * kHour, kSecond, 1, 0},
        // A break: the time passed tells whether the sale reached it.
        {"taken in, 72 minutes played", 0.25, {kHour}, 0.25 - 12 * kMinute, 72 * kMinute, 1, 72 * kMinute},
        {"never got it, 72 minutes played", 0.25, {kHour}, 0.25 - 72 * kMinute, 72 * kMinute, 0, 72 * kMinute},
        {"never got it, 20 minutes played", 0.25, {kHour}, 0.25 - 20 * kMinute, 20 * kMinute, 0, 20 * kMinute},
        {"taken in, a few seconds more played than passed", 0.25, {kHour}, 0.25 - 12 * kMinute - 3 * kSecond,
         72 * kMinute, 1, 72 * kMinute + 3 * kSecond},
        {"more used than passed: the fewest sales", 0.25, {kHour}, 0.1, kSecond, 0, 0.15},
        // What the time passed cannot tell apart: paused through the break
        // without the sale reads as having played it.
        {"paused 72 minutes, never got it", 0.25, {kHour}, 0.25, 72 * kMinute, 1, kHour},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const double at = 46000.5;
        const countreading::Reading r = countreading::read(c.count, at, c.pending, c.reported, at + c.passed);
        EXPECT_EQ(r.salesTakenIn, c.taken);
        EXPECT_NEAR(r.used, c.used, 1e-12);
        // The count from then on is the report, up to the count and every
        // pending sale: a rise beyond them is never credited later either.
        double ceiling = c.count;
        for (const double t : c.pending) ceiling += t;
        EXPECT_DOUBLE_EQ(r.count, std::clamp(c.reported, 0.0, ceiling));
    }
}
