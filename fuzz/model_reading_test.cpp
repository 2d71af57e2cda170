// The model's reading of a report against the documented steps
// (docs/sessions.md, "Reading a report"): a fault here would make the model
// agree with a wrong server, or accuse a right one.
#include "model_reading.h"

#include <gtest/gtest.h>

namespace fuzzlink {
namespace {

constexpr double kMinute = 1.0 / 1440;
constexpr double kHour = 1.0 / 24;
constexpr double kAmple = 1;  // an allowance no case reaches

struct Case {
    const char* what;
    double count, passed, allowance;
    QList<PendingSale> pending;
    qint64 link;
    double reported;
    // Expected: what is booked, the count from then on, each pending sale
    // taken in / dropped, and whether it is no new count.
    double used, newCount;
    QList<bool> taken, dropped;
    bool same;
};

TEST(ModelReading, ReportsAreReadAsTheDocumentedSteps) {
    const Case cases[] = {
        {"a fall, nothing pending", 0.5, 10 * kMinute, kAmple, {}, 1, 0.5 - 10 * kMinute,
         10 * kMinute, 0.5 - 10 * kMinute, {}, {}, false},
        {"the count already taken", 0.5, 10 * kMinute, kAmple, {}, 1, 0.5, 0, 0.5, {}, {}, true},
        {"below 0 is 0", 0.01, 20 * kMinute, kAmple, {}, 1, -3, 0.01, 0, {}, {}, false},
        {"a rise beyond the count and the sales credits nothing", 0.5, kMinute, kAmple, {{kHour, 1}}, 1, 2,
         0, 0.5 + kHour, {true}, {false}, false},
        {"a sale taken in: the reading nearest the time passed", 0.5, 10 * kMinute, kAmple, {{kHour, 1}}, 1,
         0.5 + kHour - 10 * kMinute, 10 * kMinute, 0.5 + kHour - 10 * kMinute, {true}, {false}, false},
        {"a sale not yet taken in", 0.5, 10 * kMinute, kAmple, {{kHour, 1}}, 1, 0.5 - 10 * kMinute,
         10 * kMinute, 0.5 - 10 * kMinute, {false}, {false}, false},
        {"an earlier link's sale not taken in is dropped", 0.5, 10 * kMinute, kAmple, {{kHour, 1}}, 2,
         0.5 - 10 * kMinute, 10 * kMinute, 0.5 - 10 * kMinute, {false}, {true}, false},
        {"the first of a link's sales in the order sold", 0.5, 10 * kMinute, kAmple,
         {{kHour, 1}, {15 * kMinute, 1}}, 1, 0.5 + kHour - 10 * kMinute, 10 * kMinute, 0.5 + kHour - 10 * kMinute,
         {true, false}, {false, false}, false},
        {"equal sums of two links: the later link's", 0.5, 10 * kMinute, kAmple, {{kHour, 1}, {kHour, 2}}, 2,
         0.5 + kHour - 10 * kMinute, 10 * kMinute, 0.5 + kHour - 10 * kMinute, {false, true}, {true, false}, false},
        {"as near either way: the fewer sales", 0.5, 30 * kMinute, kAmple, {{kHour, 1}}, 1, 0.5, 0, 0.5, {false},
         {false}, true},
        {"none plausible: the least use, held to the allowance", 0.5, 10 * kMinute, 10 * kMinute, {}, 1,
         0.5 - kHour, 10 * kMinute, 0.5 - kHour, {}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CountReading r = countReading(c.count, c.passed, c.allowance, c.pending, c.link, c.reported);
        EXPECT_NEAR(r.used, c.used, 1e-12);
        EXPECT_NEAR(r.count, c.newCount, 1e-12);
        EXPECT_EQ(r.taken, c.taken);
        EXPECT_EQ(r.dropped, c.dropped);
        EXPECT_EQ(r.same, c.same);
    }
}

// Sales read again: the first j whose use is nearest the time passed since,
// the fewest of those as near.
TEST(ModelReading, SalesReadAgainTakeInThoseNearestTheTimePassed) {
    const QList<double> quarterThenHour{15 * kMinute, kHour};
    EXPECT_EQ(readAgain(10 * kMinute, 10 * kMinute, quarterThenHour), 0);
    EXPECT_EQ(readAgain(10 * kMinute, 26 * kMinute, quarterThenHour), 1);
    EXPECT_EQ(readAgain(10 * kMinute, 90 * kMinute, quarterThenHour), 2);
    // Halfway between none and the quarter: the fewer.
    EXPECT_EQ(readAgain(0, 7.5 * kMinute, quarterThenHour), 0);
    EXPECT_EQ(readAgain(0, 0, {}), 0);
}

}  // namespace
}  // namespace fuzzlink
