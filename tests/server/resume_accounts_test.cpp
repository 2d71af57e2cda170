// A resumed card or member session and the account it books: what each
// session used is taken off the account as it stands, whatever happened to
// the account while the session was away (another workstation played it, a
// later session, a sale, a deletion, a restart of the program).
#include "resume_accounts_fixture.h"

#include "server/lookup_throttle.h"

// Workstation 1 runs a session and its link drops; workstation 2 opens a
// session on the same account (nobody holds it then) and goes on running or
// ends; workstation 1 comes back and resumes, running or ended. Each session
// books what it used, off the account as it stands: 1.0, workstation 1 plays
// to 0.9, workstation 2 from 0.9 to 0.75, workstation 1 from 0.9 to 0.6
// (or reports 0.3 used while away): 0.45 in every order, and workstation 2
// playing on to 0.7 takes 0.05 more.
TEST_F(ResumeAccounts, EachOfTwoWorkstationsOnOneAccountBooksWhatItUsed) {
    for (const bool member : {false, true}) {
        for (const bool resumesRunning : {true, false}) {
            for (const bool otherStillRunning : {true, false}) {
                SCOPED_TRACE(testing::Message() << (member ? "member" : "card") << (resumesRunning ? ", running" : ", ended")
                                                << " resume, other session " << (otherStillRunning ? "running" : "ended"));
                freshAccounts(1.0);
                const Account a{member};
                auto first = station(1);
                const qint32 id = running(*first, a, 0.9);
                drop(first);
                auto second = station(2);
                ASSERT_NE(running(*second, a, 0.75), id);
                if (!otherStillRunning) {
                    send(*second, msg(in::WorkstationState, {"2"}));
                    server->tmrStateUpdade_Timer();
                }
                ASSERT_NEAR(a.credit(), 0.75, 1e-12);

                auto again = station(1);
                events.clear();
                if (resumesRunning) {
                    resumeRunning(*again, id, a);
                    EXPECT_EQ(newest()->SessionID, id);
                    report(*again, 0.6);
                } else {
                    resumeEnded(*again, id, a, 0.3);
                }
                EXPECT_EQ(eventTypes(), QList<qint32>{19});
                EXPECT_EQ(again->count(msg(out::SessionClose)), 0);
                EXPECT_NEAR(a.credit(), 0.45, 1e-12);
                if (otherStillRunning) {
                    report(*second, 0.7);
                    EXPECT_NEAR(a.credit(), 0.40, 1e-12);
                }
                closeAll({again.get(), second.get()});
            }
        }
    }
}

// The account of a session away from the server changed meanwhile: a later
// session on it that never ran, an earlier session's ended resume, a raise
// or a lowering at the counter. The workstation's count knows of none of
// them, and needs not: its running resume books what it used, 0.9 to 0.6,
// off the account as it stands.
TEST_F(ResumeAccounts, ARunningResumeBooksWhatItUsedWhateverHappenedToTheAccountMeanwhile) {
    enum Change { LaterRowNeverRan, EarlierSessionEnded, Lowered, Raised };
    const struct {
        const char* what;
        bool member;
        Change change;
        double expected;
    } cases[] = {
        {"card, a later session that never ran", false, LaterRowNeverRan, 0.6},
        {"member, a later session that never ran", true, LaterRowNeverRan, 0.6},
        {"card, an earlier session's ended resume", false, EarlierSessionEnded, 0.4},
        {"member, an earlier session's ended resume", true, EarlierSessionEnded, 0.4},
        {"card, lowered at the counter below what it used", false, Lowered, 0},
        {"member, raised at the counter", true, Raised, 1.2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        freshAccounts(1.0);
        const Account a{c.member};
        auto third = station(3);
        const qint32 earlier = running(*third, a, 1.0);
        drop(third);
        auto w = station(1);
        const qint32 id = running(*w, a, 0.9);
        drop(w);
        const QString table = c.member ? QStringLiteral("clients") : QStringLiteral("cards");
        switch (c.change) {
        case LaterRowNeverRan: {
            auto other = station(2);
            ASSERT_GT(c.member ? openMemberSession(*other, "ann") : openCardSession(*other, 123456), id);
            drop(other);
            break;
        }
        case EarlierSessionEnded: {
            auto other = station(3);
            resumeEnded(*other, earlier, a, 0.2);
            ASSERT_NEAR(a.credit(), 0.7, 1e-12);
            drop(other);
            break;
        }
        case Lowered: dbMain.run(QStringLiteral("UPDATE %1 SET time_credit = 0.1").arg(table)); break;
        case Raised: dbMain.run(QStringLiteral("UPDATE %1 SET time_credit = 1.5").arg(table)); break;
        }

        auto again = station(1);
        resumeRunning(*again, id, a);
        EXPECT_EQ(newest()->SessionID, id);
        EXPECT_EQ(again->count(msg(out::SessionClose)), 0);
        report(*again, 0.6);
        EXPECT_NEAR(a.credit(), c.expected, 1e-12);
        closeAll({again.get()});
    }
}

// The counter sold an hour to the session while its workstation's link was
// already dead (before the server noticed), or to the idle account after
// the drop: the workstation never took it in. The account keeps it however
// the session goes on: not resumed, or resumed ended or running with its
// figures below the sale, before or after a restart of the program. A
// workstation that did take it in before its link died reports it, and it is
// not counted twice. The counter cannot take the sale back while the
// session is away (its workstation may have it). Once the session has
// ended, nothing resumes it.
TEST_F(ResumeAccounts, TimeSoldThatTheWorkstationNeverTookInIsKeptThroughTheResume) {
    enum Resume { Never, Ended, Running };
    const struct {
        const char* what;
        bool member;
        bool soldAfterTheDrop;
        bool takenIn;  // the workstation took the sale in (reported before the drop, or after the resume)
        Resume resume;
        double expected;
        bool dropUnseen = false;  // back on a new connection before the server saw the old one dead
        bool deleted = false;     // the counter tries to delete the sale after the drop was seen
        bool killed = false;      // the program killed and started again before the workstation comes back
        bool soldAfterTheRestart = false;
    } cases[] = {
        {"card, dead link, no resume", false, false, false, Never, 0.25 + kHour},
        {"card, dead link, ended resume", false, false, false, Ended, 0.249 + kHour},
        {"card, dead link, running resume", false, false, false, Running, 0.249 + kHour},
        {"member, dead link, running resume", true, false, false, Running, 0.249 + kHour},
        {"card, sold after the drop, running resume", false, true, false, Running, 0.249 + kHour},
        {"member, sold after the drop, running resume", true, true, false, Running, 0.249 + kHour},
        {"card, taken in, running resume", false, false, true, Running, 0.249 + kHour},
        {"member, dead link, running resume before the drop is seen", true, false, false, Running, 0.249 + kHour, true},
        {"card, dead link, its deletion refused, running resume", false, false, false, Running, 0.249 + kHour, false, true},
        {"member, taken in after the resume, its deletion refused", true, false, true, Running, 0.249 + kHour, false, true},
        {"card, dead link, killed before the drop is seen, running resume", false, false, false, Running, 0.249 + kHour,
         true, false, true},
        {"member, dead link, killed before the drop is seen, running resume", true, false, false, Running, 0.249 + kHour,
         true, false, true},
        {"card, dead link, killed after the drop was seen, running resume", false, false, false, Running, 0.249 + kHour,
         false, false, true},
        {"member, taken in, killed before the drop is seen, running resume", true, false, true, Running, 0.249 + kHour,
         true, false, true},
        {"card, dead link, killed before the drop is seen, sold again after the restart, running resume", false, false,
         false, Running, 0.249 + 2 * kHour, true, false, true, true},
        {"card, dead link, killed before the drop is seen, ended resume", false, false, false, Ended, 0.249 + kHour, true,
         false, true},
        {"member, dead link, killed before the drop is seen, its deletion refused, running resume", true, false, false,
         Running, 0.249 + kHour, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        freshAccounts(0.5);
        // The resumes refused in a case are failed look-ups of the
        // workstation's address: each case starts from none.
        lookupthrottle::reset();
        const Account a{c.member};
        auto w = station(1);
        const qint32 id = running(*w, a, 0.25);
        qint32 sale = 0;
        if (!c.soldAfterTheDrop) sale = sellAnHour(a);  // to the session, whose link is dead
        if (c.takenIn && !c.deleted) report(*w, 0.25 + kHour);
        if (!c.dropUnseen) drop(w);
        if (c.killed) restart(false);
        if (c.soldAfterTheDrop) sellAnHour(a);
        EXPECT_NEAR(a.credit(), 0.25 + kHour, 1e-12);
        if (c.soldAfterTheRestart) sellAnHour(a);
        if (c.deleted) ASSERT_EQ(recharges::deleteSale(sale, "t").result, recharges::Deletion::Handed);

        if (c.dropUnseen) fallSilent(*w);
        auto again = station(1);  // an unseen drop: the resume drops the old connection
        const double reported = c.takenIn ? 0.249 + kHour : 0.249;
        if (c.resume == Ended) {
            resumeEnded(*again, id, a, 0.001);
        } else if (c.resume == Running) {
            resumeRunning(*again, id, a);
            EXPECT_EQ(newest()->SessionID, id);
            EXPECT_EQ(again->count(msg(out::SessionClose)), 0);
            play(*again, 0.001 / kMinute, reported);  // it played from 0.25 to 0.249
        }
        EXPECT_NEAR(a.credit(), c.expected, 1e-12);
        if (c.resume == Running) {
            // And once the session ends, on the account as it was booked.
            const double ended = c.expected - 0.049;
            play(*again, 0.049 / kMinute, reported - 0.049, false);
            send(*again, msg(in::WorkstationState, {"2"}));
            server->tmrStateUpdade_Timer();
            EXPECT_EQ(newest()->SessionID, -1);
            EXPECT_NEAR(a.credit(), ended, 1e-12);
            // Ended by its workstation while connected, whatever a later start
            // of the program sees: an ended resume books nothing more, and a
            // running one is told to close, what it reports booking nothing.
            if (c.killed) restart(false);
            fallSilent(*again);  // its link breaks
            auto third = station(1);
            resumeEnded(*third, id, a, 0.1);
            EXPECT_NEAR(a.credit(), ended, 1e-12);
            resumeRunning(*third, id, a);
            EXPECT_NE(newest()->SessionID, id);
            EXPECT_EQ(third->count(msg(out::SessionClose)), 1);
            report(*third, reported - 0.049 - 0.01);
            EXPECT_NEAR(a.credit(), ended, 1e-12);
            third->close();
        }
        closeAll({again.get()});
    }
}

// The card at 0.25, its workstation reports 0.25 and its link closes; the
// counter sells an hour (or two) to the idle account; the program stops
// (killed, or in order) before the workstation comes back; the workstation
// resumes running and reports 0.249: the card ends at 0.290667 (0.332333
// with two hours).
TEST_F(ResumeAccounts, ASaleWhileTheSessionIsAwaySurvivesARestartOfTheProgram) {
    for (const bool member : {false, true}) {
        for (const int sales : {1, 2}) {
            for (const bool inOrder : {false, true}) {
                SCOPED_TRACE(testing::Message() << (member ? "member, " : "card, ") << sales << " sale(s), "
                                                << (inOrder ? "shut down in order" : "killed"));
                freshAccounts(0.5);
                const Account a{member};
                auto w = station(1);
                const qint32 id = running(*w, a, 0.25);
                drop(w);
                for (int i = 0; i < sales; ++i) sellAnHour(a);
                restart(inOrder);
                auto again = station(1);
                resumeRunning(*again, id, a);
                report(*again, 0.249);
                EXPECT_NEAR(a.credit(), 0.249 + sales * kHour, 1e-12);
                closeAll({again.get()});
            }
        }
    }
}

// An hour handed to the workstation (it took it in) just before its link
// died, and a break in which it played on: its report after the resume is
// read by the time that passed. 72 minutes played, 12 below the count it had:
// the hour was taken in, and 0.25 + 1 h - 72 min = 0.241667 is booked. A
// workstation that never got the hour and played 20 or 72 minutes keeps it.
TEST_F(ResumeAccounts, ASaleHandedOverBeforeABreakIsReadByTheTimeThatPassed) {
    const struct {
        const char* what;
        bool member;
        double breakMinutes;
        bool tookItIn;
        double expected;
    } cases[] = {
        {"card, 72 minutes, taken in", false, 72, true, 0.25 + kHour - 72 * kMinute},
        {"member, 72 minutes, taken in", true, 72, true, 0.25 + kHour - 72 * kMinute},
        {"card, 20 minutes, taken in", false, 20, true, 0.25 + kHour - 20 * kMinute},
        {"card, 72 minutes, never got it", false, 72, false, 0.25 + kHour - 72 * kMinute},
        {"member, 20 minutes, never got it", true, 20, false, 0.25 + kHour - 20 * kMinute},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        freshAccounts(0.5);
        const Account a{c.member};
        auto w = station(1);
        const qint32 id = running(*w, a, 0.25);
        sellAnHour(a);
        EXPECT_TRUE(w->waitForReceived(out::RechargeCard));
        drop(w);
        appclock::advance(qint64(c.breakMinutes * 60000));
        auto again = station(1);
        resumeRunning(*again, id, a);
        play(*again, 0, 0.25 + (c.tookItIn ? kHour : 0) - c.breakMinutes * kMinute);  // the break was the time
        EXPECT_NEAR(a.credit(), c.expected, 1e-9);
        closeAll({again.get()});
    }
}

// The same ended resume sent again, with the very end it reported or one a
// hair later, books nothing more: 0.75, 0.05 used, 0.70 however often it
// comes; nor may the session then run on from a count that does not know
// that time (its running resume is told to close). An ended resume on the
// connection that holds that very session ends it there, booking what it
// reported on it, and adds nothing.
TEST_F(ResumeAccounts, AnEndedResumeIsBookedOnce) {
    for (const bool member : {false, true}) {
        SCOPED_TRACE(member ? "member" : "card");
        freshAccounts(1.0);
        const Account a{member};
        auto w = station(1);
        const qint32 id = running(*w, a, 0.75);
        drop(w);
        auto again = station(1);
        const double end = appclock::nowDay() + 0.02;  // after its last count, before the resume
        for (int i = 0; i < 5; ++i) resumeEnded(*again, id, a, 0.05, end + (i % 2) * 1e-9 * i);
        EXPECT_NEAR(a.credit(), 0.70, 1e-12);
        EXPECT_EQ(sessionEnd(id).toDouble(), end);
        resumeRunning(*again, id, a);
        EXPECT_EQ(record(1)->SessionID, -1);
        EXPECT_EQ(again->count(msg(out::SessionClose)), 1);
        report(*again, 0.5);
        EXPECT_NEAR(a.credit(), 0.70, 1e-12);

        const qint32 held = running(*again, a, 0.6);
        resumeEnded(*again, held, a, 0.3);
        EXPECT_EQ(record(1)->SessionID, -1);
        EXPECT_NEAR(a.credit(), 0.6, 1e-12);
        closeAll({again.get()});
    }
}

// A workstation runs a session on the account and reports, on the same
// connection, an earlier session of the account ended while away: both
// book what they used, 0.9, 0.2 used while away, and 0.05 played since.
TEST_F(ResumeAccounts, AnEndedResumeWhileItsWorkstationHoldsTheAccountBooksBoth) {
    for (const bool member : {false, true}) {
        SCOPED_TRACE(member ? "member" : "card");
        freshAccounts(1.0);
        const Account a{member};
        auto w = station(1);
        const qint32 earlier = running(*w, a, 0.95);
        drop(w);
        w = station(1);
        const qint32 held = running(*w, a, 0.9);
        resumeEnded(*w, earlier, a, 0.2);
        EXPECT_EQ(record(1)->SessionID, held);
        EXPECT_NEAR(a.credit(), 0.7, 1e-12);
        report(*w, 0.85);
        EXPECT_NEAR(a.credit(), 0.65, 1e-12);
        closeAll({w.get()});
    }
}

// The report that ends a session (its last count, then a state below 5) is
// booked as it comes, in a transaction of its own: 10 minutes booked by a
// pass, 3 more in the last count; a kill 5 ms after it, or a close of the
// connection before any pass, finds the 13 minutes booked and the session
// ended (a sale handed to it is then the account's like any other).
TEST_F(ResumeAccounts, AnEndIsBookedAsItIsReported) {
    for (const bool member : {false, true}) {
        for (const bool killed : {false, true}) {
            SCOPED_TRACE(testing::Message() << (member ? "member" : "card") << (killed ? ", killed" : ", closed"));
            auto [a, w, id] = start(member, 0.5, 0.5);
            const qint32 sale = sellAnHour(a);
            EXPECT_TRUE(w->waitForReceived(out::RechargeCard));
            play(*w, 10, 0.5 + kHour - 10 * kMinute);
            appclock::advance(3 * 60000);
            send(*w, msg(in::RemainingTime, {day(0.5 + kHour - 13 * kMinute)}) + msg(in::WorkstationState, {"2"}));
            appclock::advance(5);
            if (killed) {
                restart(false);
                w.reset();
            } else {
                drop(w);
            }
            EXPECT_NEAR(a.credit(), 0.5 + kHour - 13 * kMinute, 1e-9);
            EXPECT_EQ(value(QStringLiteral("SELECT ended FROM session_counts WHERE session_id = ?"), id).toInt(), 1);
            EXPECT_FALSE(sessionEnd(id).isNull());
            EXPECT_FALSE(recharges::handedTo(sale));
        }
    }
}

// A session's count and stored adapter stay while its workstation may
// resume it, across a restart, and go once it cannot: at the first state
// tick after its workstation ended it, its end kept, so that its resumes
// are refused as before and book nothing, also after a restart. Twenty
// sessions begun and ended on one workstation leave neither a count nor an
// adapter, and one run of ends; the session of another workstation that
// left keeps both, refused from another adapter and resumed from its own.
// The two tables once gained a row each per session (24,185 after a
// 25-minute soak with no session open).
TEST_F(ResumeAccounts, ACountAndItsAdapterGoOnceTheirSessionCanNoLongerBeResumed) {
    for (const bool member : {false, true}) {
        SCOPED_TRACE(member ? "member" : "card");
        freshAccounts(1.0);
        dbMain.run(QStringLiteral("DELETE FROM session_counts"));
        dbMain.run(QStringLiteral("DELETE FROM session_adapters"));
        dbMain.run(QStringLiteral("DELETE FROM sessions_over"));
        const Account a{member};
        auto left = station(2);
        const qint32 away = running(*left, a, 0.95);
        drop(left);
        auto w = station(1);
        QList<qint32> ended;
        for (int i = 0; i < 20; ++i) {
            ended << running(*w, a, 0.9 - i * 0.01);
            send(*w, msg(in::WorkstationState, {"2"}));
        }
        server->tmrStateUpdade_Timer();
        EXPECT_EQ(count(QStringLiteral("session_counts")), 1);
        EXPECT_EQ(count(QStringLiteral("session_adapters")), 1);
        EXPECT_EQ(count(QStringLiteral("sessions_over")), 1);

        // A restart: the database opened again.
        closeAll({w.get()});
        w.reset();
        server.reset();
        db->close();
        ASSERT_TRUE(db->open());
        startServer();
        const double credit = a.credit();
        w = station(1);
        resumeRunning(*w, ended.last(), a);
        EXPECT_EQ(w->count(msg(out::SessionClose)), 1);
        EXPECT_EQ(recordOf(*w)->SessionID, -1);
        resumeEnded(*w, ended.first(), a, 0.05);
        EXPECT_NEAR(a.credit(), credit, 1e-12);

        auto copy = connectWorkstation();
        send(*copy, msg(in::WorkstationName, {"PC-2"}) + msg(in::ComputerName, {"pc2", "user", "0", "020000000077"}));
        resumeRunning(*copy, away, a);
        EXPECT_EQ(copy->count(msg(out::SessionClose)), 1);
        auto back = station(2);
        resumeRunning(*back, away, a);
        EXPECT_EQ(recordOf(*back)->SessionID, away);
        closeAll({w.get(), copy.get(), back.get()});
    }
}
