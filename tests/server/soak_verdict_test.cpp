// The soak's verdict: every figure it measures can fail the run; the memory
// and open-file goals only once the load ran long enough to tell.
#include "support/soak_verdict.h"

#include "beat_clock.h"

#include <gtest/gtest.h>
#include <functional>

namespace {
// A run that meets every goal: the figures of the hour's soak.
soak::Figures passing(int loadMinutes) {
    soak::Figures f;
    f.loadMinutes = loadMinutes;
    f.sessions = 67786;
    f.growthMb = 0.3;
    f.peakMb = 88.3;
    f.afterRestMb = 78.1;
    f.openFilesBefore = 18;
    f.openFilesAfter = 12;
    return f;
}
}  // namespace

TEST(SoakVerdict, EachFigureFailsTheRunAndTheLongRunGoalsOnlyALongRun) {
    struct Case {
        const char* what;
        std::function<void(soak::Figures&)> change;
        bool failsShort, failsLong;  // a run of 5 minutes, of 20 and of an hour
        const char* says;
        bool growth = false;  // judged from an hour on only
    };
    const Case cases[] = {
        {"every goal met", [](soak::Figures&) {}, false, false, ""},
        {"a link dropped by the server", [](soak::Figures& f) { f.droppedLinks = 1; }, true, true, "dropped"},
        {"a reconnect refused before it connected", [](soak::Figures& f) { f.failedConnects = 2; }, true, true,
         "could not be made"},
        {"a session refused", [](soak::Figures& f) { f.refusedSessions = 1; }, true, true, "refused"},
        {"no session at all", [](soak::Figures& f) { f.sessions = 0; }, true, true, "no session"},
        {"a session not in the journal", [](soak::Figures& f) { f.missingRows = 1; }, true, true, "missing"},
        {"a session left open", [](soak::Figures& f) { f.openRows = 1; }, true, true, "not closed"},
        {"a row nobody was told of", [](soak::Figures& f) { f.untoldRows = 1; }, true, true, "not told"},
        {"a wrong income row", [](soak::Figures& f) { f.wrongIncome = 1; }, true, true, "income"},
        {"a failed integrity check", [](soak::Figures& f) { f.integrityOk = false; }, true, true, "integrity"},
        {"a session booked without its time", [](soak::Figures& f) { f.emptySessions = 1; }, true, true,
         "without their time"},
        {"a row without a workstation name", [](soak::Figures& f) { f.namelessRows = 2; }, true, true,
         "2 session rows without"},
        {"a session booked under another workstation", [](soak::Figures& f) { f.elsewhereRows = 1; }, true, true,
         "under another workstation"},
        {"one session id told to two workstations", [](soak::Figures& f) { f.sharedSessionIds = 1; }, true, true,
         "more than one workstation"},
        {"a workstation that never finished", [](soak::Figures& f) { f.unfinishedStations = 3; }, true, true,
         "3 workstations never finished"},
        {"a simulator that died", [](soak::Figures& f) { f.deadSimulators = 1; }, true, true, "simulators died"},
        {"a gap of 1.87 s between two ticks", [](soak::Figures& f) { f.tickGaps = {1, 1.87}; }, true, true,
         "as the program sent them (longest 1.87 s)"},
        {"gaps that came under the goal", [](soak::Figures& f) { f.tickGaps = {0, 0.74}; }, false, false, ""},
        {"gaps over the goal as read, not as sent", [](soak::Figures& f) { f.tickGaps = {0, 0.70, 3, 1.1, 0.6}; },
         false, false, ""},
        {"an unclean end", [](soak::Figures& f) { f.endFault = QStringLiteral("it ended with code 3"); }, true, true,
         "SIGTERM: it ended with code 3"},
        {"growth of 2 MB", [](soak::Figures& f) { f.growthMb = 2.0; }, false, true, "RSS grew 2.00 MB", true},
        {"growth of 5 MB, as while the database's cache fills", [](soak::Figures& f) { f.growthMb = 5.0; }, false,
         true, "RSS grew 5.00 MB", true},
        {"growth just under 2 MB", [](soak::Figures& f) { f.growthMb = 1.99; }, false, false, ""},
        {"no growth figure", [](soak::Figures& f) { f.growthMb.reset(); }, false, true, "RSS grew ?", true},
        {"0.2 MB below the peak after the rest", [](soak::Figures& f) { f.afterRestMb = f.peakMb - 0.2; }, false,
         true, "0.2 MB below the peak"},
        {"8 MB below the peak", [](soak::Figures& f) { f.afterRestMb = f.peakMb - 8; }, false, false, ""},
        {"one open file more than before", [](soak::Figures& f) { f.openFilesAfter = f.openFilesBefore + 1; }, false,
         true, "19 open files"},
        {"as many open files as before", [](soak::Figures& f) { f.openFilesAfter = f.openFilesBefore; }, false, false,
         ""},
    };
    for (const Case& c : cases) {
        for (const int minutes : {5, soak::kLongRunMinutes, soak::kGrowthRunMinutes}) {
            SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(minutes) + " minutes");
            soak::Figures f = passing(minutes);
            c.change(f);
            const QStringList missed = soak::missed(f);
            const bool fails = minutes < soak::kLongRunMinutes                 ? c.failsShort
                               : c.growth && minutes < soak::kGrowthRunMinutes ? false
                                                                                : c.failsLong;
            EXPECT_EQ(!missed.isEmpty(), fails) << missed.join(u'|').toStdString();
            if (fails && !missed.isEmpty()) {
                EXPECT_EQ(missed.size(), 1) << missed.join(u'|').toStdString();
                EXPECT_TRUE(missed.first().contains(QLatin1String(c.says))) << missed.first().toStdString();
            }
        }
    }
}

namespace {
std::vector<soak::BeatGap> said(const QStringList& lines) {
    std::vector<soak::BeatGap> gaps;
    for (const QString& line : lines)
        if (const auto gap = soak::beatGapSaid(line)) gaps.push_back(*gap);
    return gaps;
}
}  // namespace

TEST(SoakVerdict, AStallOfTheProgramIsCountedOnceHoweverManyWorkstationsSawIt) {
    const soak::TickGaps g = soak::tickGaps(said({
        QStringLiteral("SIM-101: heartbeat gap 1870 ms at 1700000010000"),
        QStringLiteral("SIM-102: heartbeat gap 1860 ms at 1700000010120"),
        QStringLiteral("SIM-130: heartbeat gap 1850 ms at 1700000010390"),
        QStringLiteral("SIM-101: session id 12"),
        QStringLiteral("SIM-104: heartbeat gap 640 ms at 1700000020000"),   // a near miss
        QStringLiteral("SIM-105: heartbeat gap 900 ms at 1700000030000"),   // a stall of its own
    }));
    EXPECT_EQ(g.over, 2);
    EXPECT_DOUBLE_EQ(g.longestS, 1.87);
}

TEST(SoakVerdict, MemoryGrowthIsTakenOverTheLastTwentyMinutesOrTheLastHalfOfAShorterLoad) {
    const auto climbing = [](int minutes, double perMinute) {
        std::vector<double> rss;
        for (int m = 1; m <= minutes; ++m) rss.push_back(60 + perMinute * m);
        return rss;
    };
    const auto hour = soak::growthOfLoad(climbing(60, 0.05));
    ASSERT_TRUE(hour);
    EXPECT_EQ(hour->minutes, 20);
    EXPECT_NEAR(hour->mb, 1.0, 1e-9);
    const auto shortLoad = soak::growthOfLoad(climbing(5, 0.1));
    ASSERT_TRUE(shortLoad);
    EXPECT_EQ(shortLoad->minutes, 2);
    EXPECT_NEAR(shortLoad->mb, 0.2, 1e-9);
    EXPECT_FALSE(soak::growthOfLoad(climbing(1, 0.1)));
}

TEST(SoakVerdict, AGapIsTheProgramsOnlyWhenItSentTheTicksThatFarApart) {
    const soak::TickGaps g = soak::tickGaps(said({
        // Read 0.752 s apart, sent 0.70 s apart: the workstation's delay.
        QStringLiteral("SIM-101: heartbeat gap 752 ms at 1700000010000, sent 700 ms apart"),
        // A simulator held for a second read two heartbeats together.
        QStringLiteral("SIM-141: heartbeat gap 1100 ms at 1700000020000, sent at least 500 ms apart (the longest of 2 gaps)"),
        // The program held: every workstation sees it as sent.
        QStringLiteral("SIM-102: heartbeat gap 1010 ms at 1700000030000, sent 1000 ms apart"),
        QStringLiteral("SIM-103: heartbeat gap 1003 ms at 1700000030002, sent 1000 ms apart"),
    }));
    EXPECT_EQ(g.over, 1);
    EXPECT_DOUBLE_EQ(g.longestS, 1.0);
    EXPECT_EQ(g.lateReads, 2);
    EXPECT_DOUBLE_EQ(g.longestReadS, 1.1);
    EXPECT_DOUBLE_EQ(g.mostAddedS, 0.6);
}

// Heartbeats read together, as the simulator times and says them: the
// program held 1.4 s, the heartbeats after it read each with other bytes
// behind it, fails the run; a simulator held as long, reading three at once,
// does not.
TEST(SoakVerdict, HeartbeatsReadTogetherFailTheRunOnlyWhenTheProgramHeldThem) {
    const auto lineOf = [](int station, std::initializer_list<std::pair<qint64, Arrival>> beats) {
        BeatClock clock;
        std::optional<BeatClock::Gap> gap;
        for (const auto& [readMs, arrival] : beats) gap = clock.beat(readMs, arrival);
        EXPECT_TRUE(gap);
        return QStringLiteral("SIM-%1: ").arg(station) + gapSaid(gap.value_or(BeatClock::Gap{}), 1700000000000);
    };
    // Looks between the reads bound each arrival: not before the look that
    // found it not yet there (one a second, as the workstation reports).
    const QString programHeld = lineOf(
        101, {{1, {0, 0}}, {1401, {1000, 1400}}, {1901, {1401, 1900}}, {2401, {2000, 2400}}, {2901, {2900, 2900}}});
    const QString simulatorHeld = lineOf(141, {{0, {0, 0}}, {1552, {0, 1500}}, {1552, {0, 1500}}, {1552, {1500, 1500}}});
    EXPECT_TRUE(programHeld.contains(QLatin1String("sent at least 1000 ms apart (the longest of 4 gaps)"))) << programHeld.toStdString();

    const soak::TickGaps held = soak::tickGaps(said({programHeld}));
    EXPECT_EQ(held.over, 1);
    EXPECT_DOUBLE_EQ(held.longestS, 1.0);
    const soak::TickGaps late = soak::tickGaps(said({simulatorHeld}));
    EXPECT_EQ(late.over, 0);
    EXPECT_EQ(late.lateReads, 1);
    EXPECT_DOUBLE_EQ(late.longestS, 0.5);
}

TEST(SoakVerdict, MemoryGrowthIsTheSlopeThroughEverySampleNotTheDifferenceOfTwo) {
    const auto hour = [](double perMinute, double lastOff) {
        std::vector<double> rss;
        for (int m = 1; m <= 60; ++m) rss.push_back(88 + perMinute * m);
        rss.back() += lastOff;
        return rss;
    };
    // Flat, the last sample taken in a burst: the two ends differed by 2.5 MB.
    const auto burst = soak::growthOfLoad(hour(0, 2.5));
    ASSERT_TRUE(burst);
    EXPECT_LT(burst->mb, soak::kMaxGrowthMb);
    // 3 MB in 20 minutes, the last sample taken just after a hand-back: the
    // two ends differed by 1 MB.
    const auto climb = soak::growthOfLoad(hour(0.15, -2));
    ASSERT_TRUE(climb);
    EXPECT_GE(climb->mb, soak::kMaxGrowthMb);
}
