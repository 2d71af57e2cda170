// How a reported credit is read against a session's count: what the
// session used and which pending sales its workstation took in.
#include "server/count_reading.h"
#include "support/day_units.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {
using countreading::Sale;
}  // namespace

TEST(CountReading, AReportIsReadAsTheFallOfTheCountAndTheSalesItTookIn) {
    const struct {
        const char* what;
        double count;
        QList<Sale> pending;
        double reported;
        double passed;  // the time the workstation could count since the count was taken
        QList<int> taken;
        double used;
    } cases[] = {
        {"a second played", 0.5, {}, 0.5 - kSecond, kSecond, {}, kSecond},
        {"still: nothing played", 0.5, {}, 0.5, kHour, {}, 0},
        {"below 0 reads as 0", 0.01, {}, -3, kHour, {}, 0.01},
        {"a rise with nothing pending credits nothing", 0.5, {}, 0.9, kSecond, {}, 0},
        {"the sale not yet taken in", 0.5, {{kHour, 1}}, 0.5 - kSecond, kSecond, {}, kSecond},
        {"the sale taken in", 0.5, {{kHour, 1}}, 0.5 + kHour - kSecond, kSecond, {0}, kSecond},
        {"the first of two sales taken in", 0.5, {{kHour, 1}, {2 * kHour, 1}}, 0.5 + kHour - kSecond, kSecond, {0}, kSecond},
        {"both taken in", 0.5, {{kHour, 1}, {2 * kHour, 1}}, 0.5 + 3 * kHour - kSecond, kSecond, {0, 1}, kSecond},
        {"a rise beyond every sale: all taken in, nothing used", 0.5, {{kHour, 1}}, 0.5 + 2 * kHour, kSecond, {0}, 0},
        // A break: the time passed tells whether the sale reached it.
        {"taken in, 72 minutes played", 0.25, {{kHour, 1}}, 0.25 - 12 * kMinute, 72 * kMinute, {0}, 72 * kMinute},
        {"never got it, 72 minutes played", 0.25, {{kHour, 1}}, 0.25 - 72 * kMinute, 72 * kMinute, {}, 72 * kMinute},
        {"never got it, 20 minutes played", 0.25, {{kHour, 1}}, 0.25 - 20 * kMinute, 20 * kMinute, {}, 20 * kMinute},
        // A clock a little ahead of the program's still reads as what it counted.
        {"taken in, a few seconds more played than passed", 0.25, {{kHour, 1}}, 0.25 - 12 * kMinute - 3 * kSecond,
         72 * kMinute, {0}, 72 * kMinute + 3 * kSecond},
        {"counts 20 minutes apart, 0.5 % fast, a 15-minute sale taken in", 0.5, {{15 * kMinute, 1}},
         0.5 + 15 * kMinute - 20.1 * kMinute, 20 * kMinute, {0}, 20.1 * kMinute},
        {"an hour's break, the program 20 s short, the hour taken in", 0.25, {{kHour, 1}}, 0.25 - 20 * kSecond,
         kHour, {0}, kHour + 20 * kSecond},
        // Counted faster than time passed: what it books is held to the time
        // passed, 1 % and the report slack.
        {"more used than passed", 0.25, {{kHour, 1}}, 0.1, kSecond, {}, kSecond * 1.01 + 5 * kSecond},
        {"2 % ahead", 0.5, {}, 0.5 - 61.2 * kMinute, kHour, {}, kHour * 1.01 + 5 * kSecond},
        // The allowance compares as every credit does, within 1e-9 of a day:
        // a reading a rounding above it is still the nearest plausible one.
        {"at the allowance and a rounding more: the sale taken in", 0.5, {{kHour, 1}},
         0.5 + kHour - (2 * kHour * 1.01 + 5 * kSecond + 5e-10), 2 * kHour, {0}, 2 * kHour * 1.01 + 5 * kSecond + 5e-10},
        // What the time passed cannot tell apart: paused through a break
        // (its link lost) without the sale reads as having played it.
        {"paused 72 minutes, never got it", 0.25, {{kHour, 1}}, 0.25, 72 * kMinute, {0}, kHour},
        // Sales of different links, in any order: the earlier link's may
        // have been lost with it.
        {"an hour lost with link 1, 30 minutes taken in on link 2", 0.5, {{kHour, 1}, {30 * kMinute, 2}},
         0.5 + 25 * kMinute, 5 * kMinute, {1}, 5 * kMinute},
        {"an hour lost with link 1, 2 hours taken in on link 2", 0.5, {{kHour, 1}, {2 * kHour, 2}},
         0.5 + 2 * kHour - 5 * kMinute, 5 * kMinute, {1}, 5 * kMinute},
        {"both links' sales taken in", 0.5, {{kHour, 1}, {30 * kMinute, 2}}, 0.5 + 85 * kMinute, 5 * kMinute, {0, 1},
         5 * kMinute},
        {"as near either way: the later link's", 0.5, {{kHour, 1}, {kHour, 2}}, 0.5 + 55 * kMinute, 5 * kMinute, {1},
         5 * kMinute},
        // On one link sales arrive in the order sold.
        {"the later of two on one link cannot come first", 0.5, {{kHour, 1}, {30 * kMinute, 1}}, 0.5 + 25 * kMinute,
         35 * kMinute, {0}, 35 * kMinute},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const countreading::Reading r =
            countreading::read(c.count, c.passed, countreading::mostUsed(c.passed), c.pending, c.reported);
        EXPECT_EQ(r.takenIn, c.taken);
        EXPECT_NEAR(r.used, c.used, 1e-12);
        // The count from then on is the report, up to the count and every
        // pending sale: a rise beyond them is never credited later either.
        double ceiling = c.count;
        for (const Sale& s : c.pending) ceiling += s.time;
        EXPECT_DOUBLE_EQ(r.count, std::clamp(c.reported, 0.0, ceiling));
    }
}

// A stored count that is not a credit never reaches the reading as one
// (the tables are checked as they are read), but the reading itself stays
// defined on any figures: a count below 0 counts from 0.
TEST(CountReading, AnyFiguresGiveADefinedReading) {
    const countreading::Reading r = countreading::read(-0.5, kHour, countreading::mostUsed(kHour), {{kHour, 1}}, 0.3);
    EXPECT_EQ(r.takenIn, QList<int>{0});
    EXPECT_NEAR(r.count, kHour, 1e-12);  // a rise beyond the sale credits nothing
    EXPECT_GE(r.used, 0);
}
