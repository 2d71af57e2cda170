// The model's pace of look-ups against what the throttle documents, for one
// address: which look-ups wait, when their turns come and in which order.
#include "model_pace.h"

#include <gtest/gtest.h>

using fuzzlink::Lookup;
using fuzzlink::LookupPace;

namespace {
constexpr qint64 kT = 1'000'000;

Lookup card(qint32 n) { return {Lookup::Enquiry, 2, n, {}, {}}; }

// Asks on `connection` (of a workstation the café does not know, or of the
// regular `regular`) and, when it is made at once, says it failed.
bool failsAtOnce(LookupPace& pace, int connection, qint64 at, const QString& regular = {}) {
    const auto now = pace.ask(connection, card(1), at, regular);
    if (now) pace.answered(connection, at, now->regular, true, true);
    return now.has_value();
}

// The moments the turns come, each made and failing, up to `until`.
std::vector<qint64> turns(LookupPace& pace, qint64 until, std::vector<int>* order = nullptr) {
    std::vector<qint64> at;
    for (qint64 now = kT; now <= until; now += 1000)
        while (const auto t = pace.next(now)) {
            at.push_back(t->at - kT);
            if (order) order->push_back(t->connection);
            pace.made(*t, true, true);
        }
    return at;
}
}  // namespace

TEST(ModelPace, TenFailuresAMinuteAreMadeAtOnceThenEachWaitsASecondPerFailureBeyondFromFiveToTen) {
    LookupPace pace;
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(failsAtOnce(pace, 0, kT)) << i;
    for (int i = 0; i < 8; ++i) EXPECT_FALSE(failsAtOnce(pace, 0, kT)) << i;
    EXPECT_EQ(pace.waiting(), 8);
    // Failures in the window before each turn: 10, 11, ... 17.
    EXPECT_EQ(turns(pace, kT + 120'000), (std::vector<qint64>{5'000, 10'000, 15'000, 20'000, 25'000, 31'000, 38'000, 46'000}));
    // Slowed until ten quiet minutes pass.
    EXPECT_FALSE(failsAtOnce(pace, 0, kT + 120'000));
    EXPECT_EQ(turns(pace, kT + 200'000).size(), 1u);
    EXPECT_TRUE(failsAtOnce(pace, 0, kT + 125'000 + LookupPace::kQuietMs));
}

TEST(ModelPace, ARegularIsLookedUpAtOnceUntilItsNamesAndAdapterFailedFourTimesInTenMinutes) {
    LookupPace pace;
    const QString regular = QStringLiteral("pc-1\npc1\n020000000001");
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(failsAtOnce(pace, 1, kT)) << "another connection " << i;
    EXPECT_FALSE(failsAtOnce(pace, 1, kT));           // slowed
    EXPECT_TRUE(failsAtOnce(pace, 0, kT, regular));   // a regular whatever waits
    LookupPace fresh;
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(failsAtOnce(fresh, 0, kT, regular)) << i;
    // No longer trusted, on any connection; its failures were its own, not
    // the address's.
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(failsAtOnce(fresh, 2, kT, regular)) << "free " << i;
    EXPECT_FALSE(failsAtOnce(fresh, 2, kT, regular));
}

// The connection that failed least goes first among those that hold few,
// and the one in turn longest goes once three turns went past it.
TEST(ModelPace, ConnectionsTakeTurnsThoseHoldingFewFirstAndAClosedOnesLookUpsAreNeverMade) {
    LookupPace pace;
    for (int i = 0; i < 10; ++i) failsAtOnce(pace, 9, kT);
    for (int i = 0; i < 4; ++i) failsAtOnce(pace, 0, kT);  // holds many
    failsAtOnce(pace, 9, kT);                                // holds one, failed ten times
    failsAtOnce(pace, 1, kT);                                // holds one
    for (int i = 0; i < 2; ++i) failsAtOnce(pace, 2, kT);
    failsAtOnce(pace, 3, kT);
    pace.drop(3);
    std::vector<int> order;
    turns(pace, kT + 600'000, &order);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 2, 0, 9, 0, 0, 0}));
    EXPECT_EQ(pace.waiting(), 0);
}
