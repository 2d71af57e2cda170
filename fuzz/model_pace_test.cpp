// The model's pace of look-ups against what docs/link/lookups.md says the
// throttle does: which look-ups wait, when their turns come and in which
// order, for one address and between addresses.
#include "model_pace.h"

#include <gtest/gtest.h>

using fuzzlink::Lookup;
using fuzzlink::LookupPace;

namespace {
constexpr qint64 kT = 1'000'000;
const QString kHome = QStringLiteral("127.0.0.1");

Lookup card(qint32 n) { return {Lookup::Enquiry, 2, n, {}, {}}; }

QString address(int n) { return QStringLiteral("127.0.0.%1").arg(n); }

// Asks on `connection` from `from` (for a workstation the café does not
// know, or for the regular `regular`) and, when it is made at once, says it
// failed.
bool failsAtOnce(LookupPace& pace, int connection, qint64 at, const QString& regular = {}, const QString& from = kHome) {
    const auto now = pace.ask(connection, from, card(1), at, regular);
    if (now) pace.answered(connection, from, at, now->regular, true, true);
    return now.has_value();
}

// The moments the turns come, each made and failing, up to `until`, every
// half second.
std::vector<qint64> turns(LookupPace& pace, qint64 until, std::vector<int>* order = nullptr) {
    std::vector<qint64> at;
    for (qint64 now = kT; now <= until; now += 500)
        while (const auto t = pace.next(now)) {
            at.push_back(t->at - kT);
            if (order) order->push_back(t->connection);
            pace.made(*t, true, true);
        }
    return at;
}
}  // namespace

TEST(ModelPace, TenFailuresAMinuteAreMadeAtOnceThenEachWaitsASecondAFailureFromTheTenthFromFiveToTen) {
    LookupPace pace;
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(failsAtOnce(pace, 0, kT)) << i;
    for (int i = 0; i < 8; ++i) EXPECT_FALSE(failsAtOnce(pace, 0, kT)) << i;
    EXPECT_EQ(pace.waiting(), 8);
    // Failures in the last minute before each turn: 10, 11, ... 17.
    EXPECT_EQ(turns(pace, kT + 120'000), (std::vector<qint64>{5'000, 10'000, 15'000, 20'000, 25'000, 31'000, 38'000, 46'000}));
    // Slowed until ten quiet minutes pass.
    EXPECT_FALSE(failsAtOnce(pace, 0, kT + 120'000));
    EXPECT_EQ(turns(pace, kT + 200'000).size(), 1u);
    EXPECT_TRUE(failsAtOnce(pace, 0, kT + 125'000 + 600'000));
}

// A regular is looked up at once whatever waits, until its names and adapter
// failed four times in ten minutes; its failures count against its
// address's pace too, and its address's regulars fail seven ahead of the
// pace, then one every 20 s.
TEST(ModelPace, ARegularGoesAheadOfThePaceOnItsFewAndItsAddresssRegulars) {
    const QString regular = QStringLiteral("pc-1\npc1\n020000000001");
    {
        LookupPace pace;
        for (int i = 0; i < 10; ++i) EXPECT_TRUE(failsAtOnce(pace, 1, kT)) << "another connection " << i;
        EXPECT_FALSE(failsAtOnce(pace, 1, kT));          // slowed
        EXPECT_TRUE(failsAtOnce(pace, 0, kT, regular));  // a regular whatever waits
    }
    {
        LookupPace pace;
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(failsAtOnce(pace, 0, kT, regular)) << i;
        // No longer trusted, on any connection: any other look-up, on an
        // address that failed four times already.
        for (int i = 0; i < 6; ++i) EXPECT_TRUE(failsAtOnce(pace, 2, kT, regular)) << "free " << i;
        EXPECT_FALSE(failsAtOnce(pace, 2, kT, regular));
    }
    {
        LookupPace pace;
        int atOnce = 0;
        for (int r = 0; r < 4; ++r)
            for (int i = 0; i < 3; ++i) atOnce += failsAtOnce(pace, r, kT, regular + QString::number(r)) ? 1 : 0;
        // Seven ahead of the pace, three more of its free ten, then slowed.
        EXPECT_EQ(atOnce, 10);
        EXPECT_FALSE(failsAtOnce(pace, 9, kT + 19'999, QStringLiteral("another")));
        EXPECT_TRUE(failsAtOnce(pace, 8, kT + 20'000, QStringLiteral("another")));
    }
}

// The café's shares: the others' 40 at once, then one every 1.5 s, to the
// addresses in turn; the regulars' 20, from their own share only.
TEST(ModelPace, TheCafesSharesBoundEveryAddressTogether) {
    LookupPace pace;
    int atOnce = 0;
    for (int a = 1; a <= 5; ++a)
        for (int i = 0; i < 10; ++i) atOnce += failsAtOnce(pace, a, kT, {}, address(a)) ? 1 : 0;
    EXPECT_EQ(atOnce, 40);
    EXPECT_EQ(pace.waiting(), 10);
    const std::vector<qint64> at = turns(pace, kT + 14'000);
    ASSERT_GE(at.size(), 8u);
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(at[i], static_cast<qint64>(1'500 * (i + 1))) << i;
    // The regulars of three addresses: twenty at once in all.
    int regularsAtOnce = 0;
    for (int a = 6; a <= 8; ++a)
        for (int r = 0; r < 3; ++r)
            for (int i = 0; i < 3; ++i)
                regularsAtOnce += failsAtOnce(pace, 10 * a + r, kT + 14'000, QStringLiteral("r%1-%2").arg(a).arg(r), address(a)) ? 1 : 0;
    EXPECT_EQ(regularsAtOnce, 20);
}

// The connections of an address take turns: the one that failed least goes
// first among those that hold few, the one in turn longest once three turns
// went past it, and a closed one's look-ups are never made.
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

// The café's turns go by rank and by age in turn: with the others' share
// spent, a newcomer's address goes before those that failed, and the one
// that waited longest gets every other turn.
TEST(ModelPace, TheCafesTurnsGoByRankAndByAgeInTurn) {
    LookupPace pace;
    for (int a = 1; a <= 4; ++a)
        for (int i = 0; i < 10; ++i) failsAtOnce(pace, a, kT, {}, address(a));
    // Slowed addresses 1 and 2 wait their delay; the newcomer 5 waits for
    // the café only.
    EXPECT_FALSE(failsAtOnce(pace, 1, kT, {}, address(1)));
    EXPECT_FALSE(failsAtOnce(pace, 2, kT, {}, address(2)));
    EXPECT_FALSE(failsAtOnce(pace, 5, kT, {}, address(5)));
    std::vector<int> order;
    turns(pace, kT + 20'000, &order);
    EXPECT_EQ(order, (std::vector<int>{5, 1, 2}));
}
