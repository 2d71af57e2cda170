// A peer on the café's LAN that names itself as a workstation's computer:
// what its resumes may take, and what it may not. A resume proves only a
// computer's name and adapter, and session numbers are sequential: a peer
// that has them resumes no session its workstation would not, from no
// adapter but the session's, and no waiting resume takes over what the
// workstation plays since. The tests move the program's clock.
#include "support/session_fixture.h"

#include "core/clock.h"
#include "core/resources.h"
#include "core/settings.h"
#include "core/statusbar.h"
#include "database/db_main.h"
#include "database/row_writers.h"
#include "database/session_counts.h"
#include "server/lookup_throttle.h"
#include "server/server_hooks.h"

using namespace protocol;

namespace {
}  // namespace

class ResumeAttacks : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        appclock::freezeMonotonic(1000000);
        lngWorkstationCount = 20;
    }
    // A peer from `address` that names itself as computer "pc1" with the
    // adapter `mac` ("-": none a workstation could have, kept as none) and
    // reports itself playing.
    std::unique_ptr<FakeWorkstation> impostor(const char* address, const QString& mac) {
        auto p = connectFrom(address);
        EXPECT_TRUE(p);
        if (!p) return p;
        send(*p, msg(in::WorkstationName, {"PC-1"}) + msg(in::ComputerName, {"pc1", "user", "0", mac}) +
                     msg(in::WorkstationState, {"6"}));
        return p;
    }
    // Card 123456 alone, played on pc1, whose adapter is reported as it
    // names itself (`adapterAtTheOpen`) or only after the open; its
    // session's number.
    std::pair<std::unique_ptr<FakeWorkstation>, qint32> pc1PlayingCard(bool adapterAtTheOpen) {
        dbMain.run(QStringLiteral("DELETE FROM cards"));
        addCard({123456, 0.5});
        std::unique_ptr<FakeWorkstation> pc1;
        if (adapterAtTheOpen) {
            pc1 = station(1);
        } else {
            pc1 = connectWorkstation();
            send(*pc1, msg(in::WorkstationName, {"PC-1"}) + msg(in::ComputerName, {"pc1", "user", "0", "-"}));
        }
        const qint32 id = openCardSession(*pc1, 123456);
        send(*pc1, msg(in::ComputerName, {"pc1", "user", "0", "020000000001"}) + msg(in::WorkstationState, {"6"}));
        server->tmrStateUpdade_Timer();
        return {std::move(pc1), id};
    }
    void waitClosed(int left) { EXPECT_TRUE(FakeWorkstation::waitUntil([&] { return colWorkstations.count() == left; })); }
    // Cards 111111 and 222222; the first customer plays card 111111 on `pc1`
    // down to 0.45, in use (its session's number is returned).
    qint32 firstCustomerPlaying(FakeWorkstation& pc1) {
        addCard({111111, 0.5});
        addCard({222222, 0.5});
        const qint32 id = openCardSession(pc1, 111111);
        playTo(pc1, 0.45);
        send(pc1, msg(in::WorkstationState, {"6"}));
        server->tmrStateUpdade_Timer();
        return id;
    }
};

// A customer played card 111111 on pc1 and logged off (his card keeps what
// is left); the next customer may play card 222222 there. A peer names
// itself "pc1" and reports a running resume of the first customer's session:
// no workstation would resume it (it is not pc1's latest, or its own
// workstation reported its end), and none from another adapter than pc1's.
// Refused, told to close, a failed look-up; two hours of the peer's play
// take nothing off the first customer's card.
TEST_F(ResumeAttacks, ASessionItsCustomerEndedIsNotTakenByAPeerNamingItsComputer) {
    const struct {
        const char* what;
        QString mac;        // the peer's adapter
        bool nextCustomer;  // the next customer plays card 222222 on pc1
        bool pc1Leaves;     // pc1 is switched off before the peer comes
    } cases[] = {
        {"pc1 connected, on the next customer's session; the peer reports no adapter", "-", true, false},
        {"pc1 switched off after the next customer's session; the peer reports pc1's adapter", "020000000001", true,
         true},
        {"pc1 switched off, the session its latest; the peer reports pc1's adapter", "020000000001", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dbMain.run(QStringLiteral("DELETE FROM cards"));
        addCard({111111, 0.5});
        addCard({222222, 0.5});
        auto pc1 = station(1);
        const qint32 first = openCardSession(*pc1, 111111);
        playTo(*pc1, 0.45);
        send(*pc1, msg(in::WorkstationState, {"6"}));
        server->tmrStateUpdade_Timer();
        send(*pc1, msg(in::WorkstationState, {"2"}));  // the customer logs off
        server->tmrStateUpdade_Timer();
        ASSERT_EQ(recordOf(*pc1)->SessionID, -1);
        ASSERT_NEAR(cardCredit(111111), 0.45, 1e-9);
        if (c.nextCustomer) {
            openCardSession(*pc1, 222222);
            send(*pc1, msg(in::WorkstationState, {"6"}));
            server->tmrStateUpdade_Timer();
        }
        if (c.pc1Leaves) {
            pc1->close();
            waitClosed(0);
        }

        auto peer = impostor("127.0.0.9", c.mac);
        ASSERT_TRUE(peer);
        const int failed = lookupthrottle::failedInAll();
        send(*peer, running(first, "2"));
        EXPECT_NE(recordOf(*peer)->SessionID, first);
        EXPECT_EQ(peer->count(msg(out::SessionClose)), 1);
        EXPECT_EQ(lookupthrottle::failedInAll(), failed + 1);
        for (int i = 1; i <= 12; ++i) {
            appclock::advance(600000);
            send(*peer, msg(in::WorkstationState, {"6"}) +
                            msg(in::RemainingTime, {modGlobalFunctions::funDblToStr(0.45 - i * 10.0 / 1440)}));
            if (pc1->isConnected()) send(*pc1, msg(in::WorkstationState, {"6"}));
            server->tmrStateUpdade_Timer();
        }
        EXPECT_NEAR(cardCredit(111111), 0.45, 1e-9);
        peer->close();
        pc1->close();
        waitClosed(0);
    }
}

// pc1 plays a card having reported its adapter, at the open or just after
// it (then its session's adapter is not known); its link breaks and its old
// connection is not yet dropped. A peer that names itself "pc1" and reports
// no adapter is not the same workstation as one that reported its own (the
// name is all it proves): it drops nothing and takes nothing. pc1, back with
// its adapter once the old connection is dropped, resumes its session.
TEST_F(ResumeAttacks, APeerThatReportsNoAdapterIsNotTakenForTheWorkstationThatReportedOne) {
    for (const bool adapterAtTheOpen : {true, false}) {
        SCOPED_TRACE(adapterAtTheOpen ? "adapter reported at the open" : "adapter reported after the open");
        auto [pc1, id] = pc1PlayingCard(adapterAtTheOpen);
        fallSilent(*pc1);  // its link broke

        auto peer = impostor("127.0.0.9", QStringLiteral("-"));
        ASSERT_TRUE(peer);
        send(*peer, running(id, "2"));
        EXPECT_NE(recordOf(*peer)->SessionID, id);
        EXPECT_EQ(peer->count(msg(out::SessionClose)), 1);

        server->tmrStateUpdade_Timer();  // the liveness tick drops pc1's old connection
        pc1->close();
        waitClosed(1);
        auto back = station(1);
        send(*back, running(id, "2"));
        EXPECT_EQ(recordOf(*back)->SessionID, id);
        EXPECT_EQ(back->count(msg(out::SessionClose)), 0);
        peer->close();
        back->close();
        waitClosed(0);
    }
}

// pc1 plays a card, its adapter reported at the open or only after it; its
// link breaks, and the program may restart meanwhile (killed: what it held
// in memory is gone). A peer that names itself "pc1" from another adapter,
// or from none, is not the session's workstation, before a restart as after
// it: its running resume is refused and told to close, and its ended resume,
// which says the card's whole credit was used, books nothing. pc1, back
// with its own adapter, resumes its session.
TEST_F(ResumeAttacks, ASessionKeepsItsWorkstationsAdapterAcrossARestart) {
    struct Case {
        const char* what;
        bool adapterAtTheOpen;
        bool restart;
        QString peerMac;
    };
    const Case cases[] = {
        {"adapter at the open, restart, peer from another adapter", true, true, "0200000000AB"},
        {"adapter at the open, restart, peer from none", true, true, "-"},
        {"adapter after the open, restart, peer from another adapter", false, true, "0200000000AB"},
        {"adapter after the open, no restart, peer from another adapter", false, false, "0200000000AB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto [pc1, id] = pc1PlayingCard(c.adapterAtTheOpen);
        pc1->close();  // its link broke
        waitClosed(0);
        if (c.restart) {
            server.reset();
            colWorkstations.clear();
            startServer();
        }
        const double credit = cardCredit(123456);

        auto peer = impostor("127.0.0.9", c.peerMac);
        ASSERT_TRUE(peer);
        const int failed = lookupthrottle::failedInAll();
        send(*peer, running(id, "2"));
        EXPECT_NE(recordOf(*peer)->SessionID, id);
        EXPECT_EQ(peer->count(msg(out::SessionClose)), 1);
        send(*peer, resume(QStringLiteral("2#0#%1#2##0.2#0#0#%2#123456#0.5#").arg(id).arg(appclock::nowDay(), 0, 'f', 6)));
        EXPECT_DOUBLE_EQ(cardCredit(123456), credit);
        EXPECT_EQ(lookupthrottle::failedInAll(), failed + 2);
        peer->close();
        waitClosed(0);

        auto back = station(1);
        send(*back, running(id, "2"));
        EXPECT_EQ(recordOf(*back)->SessionID, id);
        EXPECT_EQ(back->count(msg(out::SessionClose)), 0);
        back->close();
        waitClosed(0);
    }
}

// pc1's session keeps its adapter, which pc1 may write any way: back from a
// broken link writing it with "-", pc1 resumes its session, after a restart
// whose stored row an earlier version wrote as pc1 wrote it then (with ":"),
// and without a restart (the row in the one form). It was once refused as
// another adapter, its customer's session left behind.
TEST_F(ResumeAttacks, ASessionsWorkstationWritingItsAdapterAnotherWayResumesIt) {
    for (const bool restart : {true, false}) {
        SCOPED_TRACE(restart ? "an earlier version's row, restart" : "no restart");
        auto [pc1, id] = pc1PlayingCard(true);
        pc1->close();  // its link broke
        waitClosed(0);
        if (restart) {
            sessioncounts::noteAdapter(id, QStringLiteral("02:00:00:00:00:01"), true);
            server.reset();
            colWorkstations.clear();
            startServer();
        }
        auto back = connectWorkstation();
        send(*back, msg(in::WorkstationName, {"PC-1"}) + msg(in::ComputerName, {"pc1", "user", "0", "02-00-00-00-00-01"}));
        send(*back, running(id, "2"));
        EXPECT_EQ(recordOf(*back)->SessionID, id);
        EXPECT_EQ(back->count(msg(out::SessionClose)), 0);
        back->close();
        waitClosed(0);
    }
}

// A peer names itself "pc1" with an adapter of its own and stays connected,
// reporting. pc1's link breaks and its old connection closes; pc1 comes
// back at once with the adapter its session was opened from and resumes it:
// the peer connected first keeps it from nothing, and its own resume, from
// another adapter, is refused as a failed look-up.
TEST_F(ResumeAttacks, AnImpostorConnectedFirstKeepsNoWorkstationFromItsSession) {
    addCard({123456, 0.5});
    auto pc1 = station(1);
    const qint32 id = openCardSession(*pc1, 123456);
    send(*pc1, msg(in::WorkstationState, {"6"}));
    server->tmrStateUpdade_Timer();
    auto peer = impostor("127.0.0.9", QStringLiteral("0200000000AB"));
    ASSERT_TRUE(peer);

    pc1->close();  // its link broke; it comes back at once
    waitClosed(1);
    auto back = station(1);
    send(*back, running(id, "2"));
    EXPECT_EQ(recordOf(*back)->SessionID, id);
    EXPECT_EQ(back->count(msg(out::SessionClose)), 0);

    back->close();  // and again; the peer tries first this time
    waitClosed(1);
    const int failed = lookupthrottle::failedInAll();
    send(*peer, running(id, "2"));
    EXPECT_NE(recordOf(*peer)->SessionID, id);
    EXPECT_EQ(peer->count(msg(out::SessionClose)), 1);
    EXPECT_EQ(lookupthrottle::failedInAll(), failed + 1);
}

// A member logs on at pc1; while he plays, the operator deactivates him and
// corrects his name, or deletes him and gives his login to someone else. He
// then changes his password from the workstation: only the password is
// stored, on his row as it stands, and only while that row is still his.
TEST_F(ResumeAttacks, AMembersPasswordChangeKeepsWhatTheCounterChangedOfHim) {
    serverHooks().updateClientPassword = &modFunctionsDB::funDBUpdateClientPassword;
    const auto column = [](const char* name) {
        return value(QStringLiteral("SELECT %1 FROM clients WHERE login = ?").arg(QLatin1String(name)), "ann");
    };
    for (const bool givenAgain : {false, true}) {
        SCOPED_TRACE(givenAgain ? "the login given to someone else" : "the member changed at the counter");
        dbMain.run(QStringLiteral("DELETE FROM clients"));
        addMember({"ann", "pw", 0.5});
        dbMain.run(QStringLiteral("UPDATE clients SET full_name = 'Ann A', comment = 'regular', date_creation = 46000"));
        auto pc1 = station(1);
        openMemberSession(*pc1, "ann");
        send(*pc1, msg(in::WorkstationState, {"6"}));
        if (givenAgain)
            dbMain.run(QStringLiteral("UPDATE clients SET passwd = 'hers', full_name = 'Ann B', comment = 'new', "
                                      "date_creation = 46001"));
        else
            dbMain.run(QStringLiteral("UPDATE clients SET active = 0, full_name = 'Ann B', comment = 'banned'"));

        send(*pc1, msg(in::PasswordChange, {"new1"}));
        EXPECT_EQ(column("passwd").toString(), givenAgain ? QStringLiteral("hers") : QStringLiteral("new1"));
        EXPECT_EQ(column("active").toInt(), givenAgain ? -1 : 0);
        EXPECT_EQ(column("full_name").toString(), QStringLiteral("Ann B"));
        EXPECT_EQ(column("comment").toString(), givenAgain ? QStringLiteral("new") : QStringLiteral("banned"));
        EXPECT_EQ(env.logText().contains(QStringLiteral("who has no row of his own any more")), givenAgain);
        pc1->close();
        waitClosed(0);
    }
}

// pc1's link breaks; it comes back at once on a new connection and resumes
// card 111111's session, which waits (its old connection has not fallen
// silent yet). Meanwhile its customer logs off and the next one logs on
// with card 222222: the log-on waits with the resume. Once the old
// connection is silent the resume takes the session, the log-off ends it,
// and the next customer's session opens; nothing ends that one: card 222222
// pays for its play, card 111111 for none more.
TEST_F(ResumeAttacks, ALogOnBehindAHeldUpResumeWaitsForIt) {
    auto old = station(1);
    const qint32 first = firstCustomerPlaying(*old);
    ASSERT_NEAR(cardCredit(111111), 0.45, 1e-9);

    auto back = station(1);  // the same computer and adapter, its old link not yet dropped
    send(*back, running(first, "2") + msg(in::WorkstationState, {"6"}));
    ASSERT_NE(recordOf(*back)->SessionID, first);
    send(*back, msg(in::WorkstationState, {"2"}));  // the customer logs off
    send(*back, msg(in::SessionOpen, {"2", "", "222222", "2"}));
    EXPECT_FALSE(back->received().contains(out::SessionOK));
    fallSilent(*old);
    server->tmrStateUpdade_Timer();
    const qint32 next = value(QStringLiteral("SELECT MAX(ID) FROM journ_sessions WHERE card_id = ?"), 222222).toInt();
    ASSERT_GT(next, first);
    EXPECT_TRUE(back->waitForReceived(out::SessionOK));
    EXPECT_FALSE(value(QStringLiteral("SELECT date_end FROM journ_sessions WHERE ID = ?"), first).isNull());
    send(*back, msg(in::WorkstationState, {"6"}));
    ASSERT_EQ(recordOf(*back)->SessionID, next);

    // The next customer plays 20 minutes; the old connection says nothing.
    for (int m = 1; m <= 20; ++m) {
        appclock::advance(60000);
        send(*back, msg(in::WorkstationState, {"6"}) + msg(in::RemainingTime, {modGlobalFunctions::funDblToStr(0.5 - m / 1440.0)}));
        server->tmrStateUpdade_Timer();
    }
    EXPECT_EQ(recordOf(*back)->SessionID, next);
    EXPECT_EQ(back->count(msg(out::SessionClose)), 0);
    EXPECT_NEAR(cardCredit(222222), 0.5 - 20 / 1440.0, 1e-6);
    EXPECT_NEAR(cardCredit(111111), 0.45, 1e-6);
}

// The same, where the held-up resume has left its wait (the old connection
// fell silent) and waits its turn as a look-up, on an address whose
// look-ups are slowed (the place renamed, so that pc1 is no regular under
// its new names): the log-off and the new customer's log-on wait behind it.
// The resume's turn takes the session and the log-off ends it; the log-on's
// turn then opens card 222222's session, and nothing tells the workstation
// to close.
TEST_F(ResumeAttacks, ALogOnBehindAResumeThatWaitsItsTurnWaitsWithIt) {
    auto old = station(1);
    const qint32 first = firstCustomerPlaying(*old);

    auto back = connectWorkstation();
    send(*back, msg(in::WorkstationName, {"PC-1b"}) + msg(in::ComputerName, {"pc1", "user", "0", "020000000001"}) +
                    running(first, "2") + msg(in::WorkstationState, {"2"}));
    ASSERT_TRUE(recordOf(*back)->SessionID <= 0);
    auto guesser = connectWorkstation();  // the address spends its free failures
    QByteArray guesses = msg(in::SessionType, {"2"});
    for (int i = 0; i <= lookupthrottle::kFreeFailures; ++i) guesses += msg(in::CheckCardBalance, {QString::number(300000 + i)});
    send(*guesser, guesses);
    send(*back, msg(in::SessionOpen, {"2", "", "222222", "2"}));

    fallSilent(*old);
    server->tmrStateUpdade_Timer();  // the old connection is dropped; the resume waits its turn
    for (int s = 0; s < 120 && lookupthrottle::waiting() > 0; ++s) {
        appclock::advance(1000);
        sendAndWait(*back, msg(in::WorkstationState, {"2"}));
        lookupthrottle::releaseDue();
    }
    ASSERT_EQ(lookupthrottle::waiting(), 0);
    FakeWorkstation::settle(50);
    const auto rec = recordOf(*back);
    ASSERT_GT(rec->SessionID, first);
    EXPECT_EQ(rec->CurrentCard->ID, 222222);
    EXPECT_EQ(back->count(msg(out::SessionClose)), 0);
    EXPECT_FALSE(value(QStringLiteral("SELECT date_end FROM journ_sessions WHERE ID = ?"), first).isNull());
    EXPECT_NEAR(cardCredit(111111), 0.45, 1e-9);
}

// pc1's link breaks half-open while its customer plays card 111111. A copy
// on another address names pc1, its computer and adapter, and sends its
// running resume first, with a report of its own; pc1 itself, back from its
// own address, sends its resume half a second later. The old connection
// falls silent: pc1 takes its session, and the copy, which waits a further
// liveness limit for the workstation's own address, is then refused and
// told to close; nothing it reported is booked (its end among it). Before,
// the copy's resume came first and took the session: pc1 was told to close,
// and the copy played on the customer's card. An honest pc1 that comes back
// from a new address (given by DHCP), none coming from its old one, takes
// its session one liveness limit after the old connection fell silent,
// never refused, and the operator is told that the session moved.
TEST_F(ResumeAttacks, ACopysEarlierResumeDoesNotTakeTheCustomersSession) {
    const QString card = QStringLiteral("020000000001");
    const auto count = [](double left) { return msg(in::RemainingTime, {modGlobalFunctions::funDblToStr(left)}); };
    auto old = station(1);
    qint32 id = firstCustomerPlaying(*old);

    auto copy = impostor("127.0.0.9", card);
    ASSERT_TRUE(copy);
    send(*copy, running(id, "2") + count(0.30));
    appclock::advance(500);
    auto own = station(1);
    send(*own, running(id, "2") + msg(in::WorkstationState, {"6"}));
    fallSilent(*old);
    server->tmrStateUpdade_Timer();
    ASSERT_TRUE(recordOf(*own));
    EXPECT_EQ(recordOf(*own)->SessionID, id) << "the customer's own resume is not taken";
    EXPECT_NE(recordOf(*copy)->SessionID, id);
    send(*copy, count(0.30) + msg(in::WorkstationState, {"2"}));
    for (int s = 5; s <= 40; s += 5) {
        appclock::advance(5000);
        send(*own, count(0.45 - s / 86400.0) + msg(in::WorkstationState, {"6"}));
        copy->sendRaw(msg(in::WorkstationState, {"2"}));  // what it is told stays in received()
        FakeWorkstation::settle(20);
        server->tmrStateUpdade_Timer();
    }
    ASSERT_TRUE(recordOf(*own));
    ASSERT_TRUE(recordOf(*copy));
    EXPECT_EQ(recordOf(*own)->SessionID, id);
    EXPECT_EQ(own->count(msg(out::SessionClose)), 0) << "the customer is told to close";
    EXPECT_TRUE(copy->waitForReceived(msg(out::SessionClose))) << "the copy is not told to close";
    EXPECT_NE(recordOf(*copy)->SessionID, id);
    EXPECT_NEAR(cardCredit(111111), 0.45 - 40 / 86400.0, 1e-9);

    // pc1 given a new address: it alone comes back.
    own.reset();
    copy.reset();
    old.reset();
    waitClosed(0);
    dbMain.run(QStringLiteral("DELETE FROM cards"));
    old = station(1);
    id = firstCustomerPlaying(*old);
    auto moved = impostor("127.0.0.7", card);
    ASSERT_TRUE(moved);
    send(*moved, running(id, "2"));
    fallSilent(*old);
    server->tmrStateUpdade_Timer();
    EXPECT_NE(recordOf(*moved)->SessionID, id) << "taken before the further wait";
    for (int s = 0; s < 31; ++s) {
        appclock::advance(1000);
        send(*moved, msg(in::WorkstationState, {"6"}));
        server->tmrStateUpdade_Timer();
    }
    EXPECT_EQ(recordOf(*moved)->SessionID, id) << "the session is not taken after one liveness limit more";
    EXPECT_EQ(moved->count(msg(out::SessionClose)), 0);
    const auto notice = colStatusBarMessages.item(QStringLiteral("MOVED_") + QString::number(id));
    ASSERT_TRUE(notice) << "the operator is not told";
    EXPECT_EQ(notice->Text, modFunctions::funLoadResString(11193, QStringLiteral("PC-1"), QStringLiteral("127.0.0.1"),
                                                           QStringLiteral("127.0.0.7")));
}

// pc1's own resume waits for its half-open connection; that connection falls
// silent, and before the tick drops it a copy on another address sends its
// running resume, decided as it comes (no live holder to wait for). The
// workstation back from the old connection's address goes first all the
// same: the copy is refused and told to close, and pc1 takes its session at
// the tick. Before, the copy's resume dropped the silent connection and took
// the session, and pc1's own resume was refused, its customer told to close.
TEST_F(ResumeAttacks, ACopyResumingAsTheOldConnectionFallsSilentDoesNotTakeTheCustomersSession) {
    const QString card = QStringLiteral("020000000001");
    auto old = station(1);
    const qint32 id = firstCustomerPlaying(*old);
    auto own = station(1);
    send(*own, running(id, "2") + msg(in::WorkstationState, {"6"}));
    fallSilent(*old);
    auto copy = impostor("127.0.0.9", card);
    ASSERT_TRUE(copy);
    send(*copy, running(id, "2"));
    EXPECT_TRUE(copy->waitForReceived(msg(out::SessionClose))) << "the copy is not told to close";
    EXPECT_NE(recordOf(*copy)->SessionID, id) << "the copy took the customer's session";
    server->tmrStateUpdade_Timer();
    FakeWorkstation::settle(20);
    ASSERT_TRUE(recordOf(*own));
    EXPECT_EQ(recordOf(*own)->SessionID, id) << "the customer's own resume is not taken";
    EXPECT_EQ(own->count(msg(out::SessionClose)), 0) << "the customer is told to close";
}
