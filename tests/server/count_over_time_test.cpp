// A count read against the time its workstation could count: still time
// (at 0 out of credit, paused) is no time passed while the link is up, a
// clock a little ahead still reads as what it counted, sales handed on a
// link that died may never have arrived, and a session from before the
// counts keeps a sale made before its resume. Each figure exact.
#include "resume_accounts_fixture.h"

#include "core/settings.h"
#include "database/session_counts.h"

#include <QScopeGuard>

// Out of credit (state 8, count 0) for 70 minutes; the counter sells an
// hour into a link that dies a second later; the workstation resumes and
// reports 0: it never took the hour in, and the account keeps it. Alike
// when the program is killed during those 70 minutes, once a pass has
// written the still stretch.
TEST_F(ResumeAccounts, AnHourSoldToAWorkstationIdleAtZeroIsKeptWhenItNeverArrives) {
    for (const bool member : {false, true}) {
        for (const bool killed : {false, true}) {
            SCOPED_TRACE(testing::Message() << (member ? "member" : "card") << (killed ? ", killed while idle" : ""));
            auto [a, w, id] = start(member, 0.01, 0.01);
            play(*w, 0.01 / kMinute, 0);
            ASSERT_NEAR(a.credit(), 0, 1e-12);
            play(*w, 35, 0, true, QStringLiteral("8"));
            if (killed) {
                restart(false);  // the workstation's link goes with the program
                w.reset();
            }
            appclock::advance(35 * 60000);
            sellAnHour(a);
            if (w) drop(w);
            appclock::advance(1000);
            auto again = station(1);
            send(*again, resume(QStringLiteral("8#1#%1#%2#").arg(id).arg(a.kind())));
            play(*again, 0, 0, true, QStringLiteral("8"));
            EXPECT_NEAR(a.credit(), kHour, 1e-12);
            // Nothing of it stays pending: the workstation never had it.
            EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM session_sales WHERE session_id = ?"), id).toInt(), 0);
            closeAll({again.get()});
        }
    }
}

// A workstation whose clock runs a little ahead of the program's reads as
// what it counted: counts 20 minutes apart, 0.5 % fast, around a 15-minute
// sale; an hour handed before a break of the hour's length, the program's
// time 20 s short of what the workstation counted.
TEST_F(ResumeAccounts, AClockALittleAheadReadsAsWhatItCounted) {
    for (const bool member : {false, true}) {
        SCOPED_TRACE(member ? "member" : "card");
        auto [a, w, id] = start(member, 0.5, 0.5);
        const double fast = 20.1 * kMinute;
        play(*w, 20, 0.5 - fast);
        sell(123456, member ? QStringLiteral("ann") : QString(), 15 * kMinute);
        play(*w, 20, 0.5 - 2 * fast + 15 * kMinute);
        play(*w, 20, 0.5 - 3 * fast + 15 * kMinute);
        EXPECT_NEAR(a.credit(), 0.5 - 3 * fast + 15 * kMinute, 1e-9);
        closeAll({w.get()});

        auto [a2, w2, id2] = start(member, 0.25, 0.25);
        w = std::move(w2);
        id = id2;
        sellAnHour(a);
        EXPECT_TRUE(w->waitForReceived(out::RechargeCard));
        drop(w);
        appclock::advance(60 * 60000);
        auto again = station(1);
        resumeRunning(*again, id, a);
        play(*again, 0, 0.25 + kHour - (kHour + 20.0 / 86400));
        EXPECT_NEAR(a.credit(), 0.25 - 20.0 / 86400, 1e-9);
        closeAll({again.get()});
    }
}

// An hour sold into a link not yet seen dead never reached the workstation;
// a later sale of another size that it does take in is read as that sale,
// whether its first report after the resume comes before or after it: the
// hour stays in the account, and only what was played comes off.
TEST_F(ResumeAccounts, ASaleLostWithItsLinkIsNotReadAsALaterOne) {
    const struct {
        const char* what;
        bool member;
        double later;
        bool reportBetween;
    } cases[] = {
        {"card, then 30 minutes, a report between", false, 30 * kMinute, true},
        {"card, then 30 minutes, no report between", false, 30 * kMinute, false},
        {"member, then 2 hours, a report between", true, 2 * kHour, true},
        {"member, then 2 hours, no report between", true, 2 * kHour, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto [a, w, id] = start(c.member, 0.25, 0.25);
        sellAnHour(a);  // its link is dead, the server does not know it yet
        fallSilent(*w);
        auto again = station(1);
        resumeRunning(*again, id, a);  // the old connection is dropped
        if (c.reportBetween) play(*again, 1, 0.25 - kMinute);
        else appclock::advance(60000);
        sell(123456, c.member ? QStringLiteral("ann") : QString(), c.later);
        EXPECT_TRUE(again->waitForReceived(out::RechargeCard));
        play(*again, 1, 0.25 - 2 * kMinute + c.later);
        EXPECT_NEAR(a.credit(), 0.25 + kHour + c.later - 2 * kMinute, 1e-9);
        closeAll({w.get(), again.get()});
    }
}

// A session away when this version first opens the database has no count
// of its own: it is counted from its account as the database opens, so an
// hour sold before its workstation resumes stays in the account.
TEST_F(ResumeAccounts, ASessionFromBeforeTheCountsKeepsASaleMadeBeforeItsResume) {
    for (const bool member : {false, true}) {
        SCOPED_TRACE(member ? "member" : "card");
        auto [a, w, id] = start(member, 0.25, 0.25);
        drop(w);
        dbMain.run(QStringLiteral("DELETE FROM session_counts"));  // as the version before kept none
        server.reset();
        colWorkstations.clear();
        db->close();
        ASSERT_TRUE(db->open());
        startServer();
        ASSERT_TRUE(sessioncounts::endOf(id));
        sellAnHour(a);
        auto again = station(1);
        resumeRunning(*again, id, a);
        play(*again, 1, 0.25 - kMinute);
        EXPECT_NEAR(a.credit(), 0.25 + kHour - kMinute, 1e-9);
        closeAll({again.get()});
    }
}

// A session its workstation ends while paused books what it counted between
// its last running report and the pause (its paused reports are not read):
// a second here.
TEST_F(ResumeAccounts, ASessionEndedFromAPauseBooksTheUseBeforeThePause) {
    for (const bool member : {false, true}) {
        SCOPED_TRACE(member ? "member" : "card");
        auto [a, w, id] = start(member, 0.5, 0.5);
        play(*w, 10, 0.5 - 10 * kMinute);
        appclock::advance(1000);
        send(*w, msg(in::WorkstationState, {"9"}) + msg(in::RemainingTime, {day(0.5 - 10 * kMinute - 1.0 / 86400)}));
        server->tmrStateUpdade_Timer();
        appclock::advance(5 * 60000);
        send(*w, msg(in::WorkstationState, {"2"}));
        server->tmrStateUpdade_Timer();
        EXPECT_NEAR(a.credit(), 0.5 - 10 * kMinute - 1.0 / 86400, 1e-9);
        closeAll({w.get()});
    }
}

// A report of the count already taken is no new count: its moment stays
// that of the first. A workstation that reports its credit in whole
// minutes, every 30 s, repeats each count once before it falls: each fall is
// read against the minute that passed since the count was taken, and every
// minute of ten is booked.
TEST_F(ResumeAccounts, TheSameCountReportedAgainKeepsItsMoment) {
    for (const bool member : {false, true}) {
        SCOPED_TRACE(member ? "member" : "card");
        auto [a, w, id] = start(member, 0.5, 0.5);
        for (int half = 1; half <= 20; ++half) play(*w, 0.5, 0.5 - (half / 2) * kMinute);
        EXPECT_NEAR(a.credit(), 0.5 - 10 * kMinute, 1e-9);
        closeAll({w.get()});
    }
}

// A workstation at 0 with nothing handed to it has nothing to count, seen or
// not: its still time goes on across a lost link. At 0 for a break of 17
// minutes, back at 0, then a 15-minute sale into a link that dies a second
// later: its resume at 0 reads the sale as never taken in, and the account
// keeps it.
TEST_F(ResumeAccounts, AWorkstationAtZeroHasNothingToCountAcrossABreak) {
    for (const bool member : {false, true}) {
        SCOPED_TRACE(member ? "member" : "card");
        auto [a, w, id] = start(member, kMinute, kMinute);
        play(*w, 1, 0);
        play(*w, 1, 0, true, QStringLiteral("8"));
        drop(w);
        appclock::advance(17 * 60000);
        auto back = station(1);
        send(*back, resume(QStringLiteral("8#1#%1#%2#").arg(id).arg(a.kind())));
        play(*back, 0.5, 0, true, QStringLiteral("8"));
        sell(123456, member ? QStringLiteral("ann") : QString(), 15 * kMinute);
        drop(back);
        appclock::advance(2000);
        auto again = station(1);
        send(*again, resume(QStringLiteral("8#1#%1#%2#").arg(id).arg(a.kind())));
        play(*again, 0, 0, true, QStringLiteral("8"));
        EXPECT_NEAR(a.credit(), 15 * kMinute, 1e-9);
        closeAll({again.get()});
    }
}

// A sale a reading leaves pending is read again over the time since the
// count it was handed against: one count 30 s past what the time allows (a
// clock that stepped) cannot take in a 15-minute sale as a reading of its
// own, but the time since shows it taken in, and its time is booked within
// the allowance (16 minutes, 1 % and 5 s: what the step counted beyond,
// 15.4 s, is not taken off the account); the counts after it book as
// counted.
TEST_F(ResumeAccounts, ASaleACountPastTheAllowanceLeftPendingIsTakenIn) {
    for (const bool member : {false, true}) {
        SCOPED_TRACE(member ? "member" : "card");
        auto [a, w, id] = start(member, 0.5, 0.5);
        sell(123456, member ? QStringLiteral("ann") : QString(), 15 * kMinute);
        double count = 0.5 + 15 * kMinute - 16.5 * kMinute;  // taken in, and a 30 s step
        play(*w, 16, count);
        for (int i = 0; i < 4; ++i) play(*w, 16, count -= 16 * kMinute);
        EXPECT_NEAR(a.credit(), count + (30 - 960 * 0.01 - 5) / 86400, 1e-9);
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM session_sales WHERE session_id = ? AND taken_in = 0"), id).toInt(),
                  0);
        closeAll({w.get()});
    }
}

// Paused when its link broke, paused when it came back, and ended from the
// pause: it played nothing across the break, and nothing of the break is
// booked (the count it ended with was taken before the break).
TEST_F(ResumeAccounts, APauseAcrossABreakBooksNothingOfTheBreak) {
    for (const bool member : {false, true}) {
        SCOPED_TRACE(member ? "member" : "card");
        auto [a, w, id] = start(member, 0.5, 0.5);
        play(*w, 10, 0.5 - 10 * kMinute);
        send(*w, msg(in::WorkstationState, {"9"}));
        drop(w);
        appclock::advance(60000);
        auto again = station(1);
        send(*again, resume(QStringLiteral("9#1#%1#%2#").arg(id).arg(a.kind())));
        appclock::advance(30000);
        send(*again, msg(in::WorkstationState, {"2"}));
        server->tmrStateUpdade_Timer();
        EXPECT_NEAR(a.credit(), 0.5 - 10 * kMinute, 1e-9);
        closeAll({again.get()});
    }
}

// The program stalls (a busy counter, SIGSTOP) while a paused workstation
// plays on: its state and counts reach the program late and all at once.
// What it counted is booked, within the time since the session was taken.
TEST_F(ResumeAccounts, CountsThatReachAStalledProgramLateAreBookedAsCounted) {
    for (const bool member : {false, true}) {
        SCOPED_TRACE(member ? "member" : "card");
        auto [a, w, id] = start(member, 0.5, 0.5);
        play(*w, 1, 0.5 - kMinute);
        send(*w, msg(in::WorkstationState, {"9"}));
        appclock::advance(60000);  // stalled: it unpaused 5 s in and played 55 s
        send(*w, msg(in::WorkstationState, {"6"}) + msg(in::RemainingTime, {day(0.5 - kMinute - 55.0 / 86400)}));
        server->tmrStateUpdade_Timer();
        EXPECT_NEAR(a.credit(), 0.5 - kMinute - 55.0 / 86400, 1e-9);
        closeAll({w.get()});
    }
}

// A report's slack (5 s) is for its timing, once: a workstation that
// reports its count falling 5 s a report, a thousand reports in one second,
// takes no more than that second, 1 % and 5 s off its account.
TEST_F(ResumeAccounts, AFloodOfFallingReportsTakesNoMoreThanTheTimeAndOneSlack) {
    auto [a, w, id] = start(false, 0.5, 0.5);
    QByteArray flood = msg(in::WorkstationState, {"6"});
    for (int i = 1; i <= 1000; ++i) flood += msg(in::RemainingTime, {day(0.5 - i * 5.0 / 86400)});
    appclock::advance(1000);
    send(*w, flood);
    server->tmrStateUpdade_Timer();
    EXPECT_NEAR(a.credit(), 0.5 - (1.01 + 5) / 86400, 1e-9);
    closeAll({w.get()});
}

// An hour handed to a workstation that plays it down to the count it had
// and reports that count again: no new count, but the sale is read again
// over the 50 minutes since it was handed and taken in, its time booked
// within the allowance (50 minutes, 1 % and 5 s: the workstation counted
// faster than that).
TEST_F(ResumeAccounts, ARepeatedCountReadsItsPendingSalesAgain) {
    for (const bool member : {false, true}) {
        SCOPED_TRACE(member ? "member" : "card");
        auto [a, w, id] = start(member, 0.5, 0.5);
        sellAnHour(a);
        EXPECT_TRUE(w->waitForReceived(out::RechargeCard));
        play(*w, 50, 0.5);
        EXPECT_NEAR(a.credit(), 0.5 + kHour - (50 * 60 * 1.01 + 5) / 86400, 1e-9);
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM session_sales WHERE session_id = ? AND taken_in = 0"), id).toInt(),
                  0);
        closeAll({w.get()});
    }
}

// The café's ratios are sent to the workstations, which may count pre-paid
// credit by them: a count may fall faster than time by the largest ratio
// above 100 %. A count that falls 20 minutes in 10: booked as counted where
// a ratio of 200 % allows it, within 10 minutes × 1.5 × 1.01 and 5 s at
// 150 %, within 10 minutes × 1.01 and 5 s at 100 % (and below).
TEST_F(ResumeAccounts, ACountFallsAsFastAsTheLargestRatioAllows) {
    const struct {
        qint16 offPeak, disconnected;
        double booked;  // seconds
    } cases[] = {
        {100, 100, 600 * 1.01 + 5},
        {50, 0, 600 * 1.01 + 5},
        {150, 100, 600 * 1.5 * 1.01 + 5},
        {100, 200, 1200},
        {200, 150, 1200},
    };
    const auto restore = qScopeGuard([offPeak = intRatioOffPeak, disconnected = intRatioDisconnected] {
        intRatioOffPeak = offPeak;
        intRatioDisconnected = disconnected;
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "off peak " << c.offPeak << " %, disconnected " << c.disconnected << " %");
        intRatioOffPeak = c.offPeak;
        intRatioDisconnected = c.disconnected;
        auto [a, w, id] = start(false, 0.5, 0.5);
        play(*w, 10, 0.5 - 20 * kMinute);
        EXPECT_NEAR(a.credit(), 0.5 - c.booked / 86400, 1e-9);
        closeAll({w.get()});
    }
}

// A workstation counts from the "SessionOK" it is sent: the state its
// request carried (2, waiting for a session) is not still time. A 50-second
// sale handed before its first report, which comes a minute after the open
// and shows the sale taken in and the minute played, is read so: the minute
// is booked and the sale is no longer pending (read as still, the minute was
// no time passed, the sale stayed pending for good and 50 s went unbooked).
TEST_F(ResumeAccounts, TheTimeBeforeTheFirstReportIsPlayedNotStill) {
    const double sale = 50.0 / 86400;
    for (const bool member : {false, true}) {
        SCOPED_TRACE(member ? "member" : "card");
        freshAccounts(0.5);
        Account a{member};
        auto w = station(1);
        const qint32 id = member ? openMemberSession(*w, "ann") : openCardSession(*w, 123456);
        appclock::advance(1000);
        sell(123456, member ? QStringLiteral("ann") : QString(), sale);
        EXPECT_TRUE(w->waitForReceived(out::RechargeCard));
        appclock::advance(59000);
        send(*w, msg(in::WorkstationState, {"6"}) + msg(in::RemainingTime, {day(0.5 + sale - kMinute)}));
        server->tmrStateUpdade_Timer();
        EXPECT_NEAR(a.credit(), 0.5 + sale - kMinute, 1e-9);
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM session_sales WHERE session_id = ? AND taken_in = 0"), id).toInt(), 0);
        EXPECT_NEAR(value(QStringLiteral("SELECT still_total FROM session_counts WHERE session_id = ?"), id).toDouble(), 0, 1e-12);
        closeAll({w.get()});
    }
}
