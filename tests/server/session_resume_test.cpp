// A reconnected workstation reports its session: re-attached while running,
// finished once when it ended offline, and never taken over from another
// workstation or onto the wrong account.
#include "support/session_fixture.h"

#include "core/clock.h"
#include "core/constants.h"
#include "core/settings.h"
#include "database/db_main.h"
#include "server/lookup_throttle.h"
#include "server/session_payment.h"

using namespace protocol;
using modGlobalFunctions::funDblToStr;
using Resume = SessionTest;

namespace {
// "state#running#id#type#x#connected#offpeak#disconnected#end#account#used"
}  // namespace

class ResumeAfterBreak : public Resume {
protected:
    // A session opened on workstation 1, seen running, whose connection broke.
    qint32 brokenSession(const std::function<qint32(FakeWorkstation&)>& open) {
        auto w = station(1);
        const qint32 id = open(*w);
        send(*w, msg(in::WorkstationState, {"6"}));
        server->tmrStateUpdade_Timer();
        w->close();
        FakeWorkstation::waitUntil([] { return colWorkstations.isEmpty(); });
        return id;
    }
    // The record of the reconnected workstation.
    std::shared_ptr<clsWorkstation> newest() const { return colWorkstations.at(colWorkstations.count()); }
    // The reconnected workstation (a session opened at once makes it no
    // regular of the café), past its address's free failures, asks for card
    // 654321 (its look-up waits its turn), then resumes session `id` of card
    // 123456.
    void resumeWhileARequestWaits(FakeWorkstation& w, qint32 id) {
        QByteArray guesses = msg(in::SessionType, {"2"});
        for (int i = 0; i < lookupthrottle::kFreeFailures; ++i)
            guesses += msg(in::CheckCardBalance, {QString::number(200000 + i)});
        send(w, guesses);
        send(w, msg(in::SessionOpen, {"2", "", "654321", "2"}));
        ASSERT_EQ(lookupthrottle::waiting(), 1);
        send(w, resume(QStringLiteral("6#1#%1#2##0#0#0#0#123456#0#").arg(id)));
    }
    // The throttle's turns, until every look-up waiting has had its own.
    static void requestsTurn() {
        for (int s = 0; s < 60 && lookupthrottle::waiting() > 0; ++s) {
            appclock::advance(1000);
            lookupthrottle::releaseDue();
            FakeWorkstation::settle(20);
        }
        EXPECT_EQ(lookupthrottle::waiting(), 0);
    }
};

TEST_F(ResumeAfterBreak, ARunningCardSessionIsAttachedAgainWithItsStoredCredit) {
    appclock::setNow(fromDayNumber(46000.5));
    addCard({123456, 0.5, true, 50000.5, false});
    const qint32 id = brokenSession([&](FakeWorkstation& w) { return openCardSession(w, 123456); });
    auto w = station(1);
    const auto rec = newest();
    events.clear();
    send(*w, resume(QStringLiteral("6#1#%1#2##0#0#0#0#123456#0#").arg(id)));
    EXPECT_EQ(rec->SessionID, id);
    EXPECT_EQ(rec->StickySessionID, id);
    EXPECT_EQ(rec->SessionType, 2);
    EXPECT_EQ(rec->State, 6);
    EXPECT_EQ(rec->CurrentCard->ID, 123456);
    EXPECT_DOUBLE_EQ(rec->CurrentCard->DateExpiry, 50000.5);
    EXPECT_DOUBLE_EQ(rec->CurrentCard->TimeCredit, 0.5);
    EXPECT_TRUE(w->received().isEmpty() || !w->received().contains(out::SessionID));
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].type, 19);
    EXPECT_EQ(events[0].session, id);
    EXPECT_EQ(events[0].card, 123456);
    EXPECT_EQ(events[0].label, QStringLiteral("Resume session on PC-1"));

    // A tick before the workstation's next report keeps the card's credit.
    server->tmrStateUpdade_Timer();
    EXPECT_DOUBLE_EQ(cardCredit(123456), 0.5);
    appclock::advance(qint64(0.1 * 86400000));  // it played on
    send(*w, msg(in::RemainingTime, {"0.4"}));
    server->tmrStateUpdade_Timer();
    EXPECT_NEAR(cardCredit(123456), 0.4, 1e-12);
}

// A request whose look-up waits its turn (its address past its free
// failures) and a resume sent after it: the resume is a look-up too, and
// waits behind the request, in the order the workstation sent them. The
// request is decided at its turn (no such card), then the resume takes the
// session back; from then on the session holds its card (another
// workstation is refused it as in use).
TEST_F(ResumeAfterBreak, AResumeAfterARequestThatWaitsIsDecidedAfterIt) {
    addCard({123456, 0.5});
    appclock::freezeMonotonic(1000000);
    const qint32 id = brokenSession([&](FakeWorkstation& w) { return openCardSession(w, 123456); });
    auto w = station(1);
    const auto rec = newest();
    resumeWhileARequestWaits(*w, id);
    EXPECT_EQ(lookupthrottle::waiting(), 2);
    EXPECT_NE(rec->SessionID, id);

    requestsTurn();
    EXPECT_TRUE(w->waitForReceived(refusal(1)));
    EXPECT_FALSE(rec->AuthenticationInProgress);
    EXPECT_EQ(rec->SessionID, id);
    EXPECT_EQ(rec->CurrentCard->ID, 123456);
    EXPECT_EQ(count(QStringLiteral("journ_sessions")), 1);
    auto other = connectFrom("127.0.9.1");
    ASSERT_TRUE(other);
    send(*other, msg(in::SessionOpen, {"2", "", "123456", "2"}));
    EXPECT_TRUE(other->received().contains(refusal(4))) << other->received().constData();
}

// Four hours after the break: what the sessions report used, their times
// (3.6 hours together) and their end could have passed.
TEST_F(ResumeAfterBreak, AnEndedCardOrMemberSessionIsDebitedOnceNotBelowZero) {
    appclock::setNow(fromDayNumber(46000.5));
    addCard({111111, 0.05});
    addCard({222222, 0.05, true, 50000.0, true});
    addMember({"Ann", "pw", 0.5});
    const struct {
        const char* kind;
        std::function<qint32(FakeWorkstation&)> open;
        const char* account;
        std::function<double()> credit;
        double expected;
    } cases[] = {
        {"2", [&](FakeWorkstation& w) { return openCardSession(w, 111111); }, "111111", [] { return cardCredit(111111); }, 0},
        {"2", [&](FakeWorkstation& w) { return openCardSession(w, 222222); }, "222222", [] { return cardCredit(222222); }, 0.05},
        {"4", [&](FakeWorkstation& w) { return openMemberSession(w, "ann"); }, "ann", [] { return memberCredit("Ann"); }, 0.42},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.account);
        const qint32 id = brokenSession(c.open);
        appclock::advance(4 * 3600000);
        const double end = appclock::nowDay() - 0.01;
        auto w = station(1);
        events.clear();
        const QString report =
            QStringLiteral("2#0#%1#%2##0.1#0.02#0.03#%3#%4#0.08#").arg(id).arg(c.kind, funDblToStr(end), c.account);
        send(*w, resume(report));
        send(*w, resume(report));  // repeated: applied once
        EXPECT_NEAR(c.credit(), c.expected, 1e-12);
        const auto row = dbMain.query(QStringLiteral("SELECT time_connected, time_connected_offpeak, time_disconnected, date_end "
                                                     "FROM journ_sessions WHERE ID = ?"), id);
        EXPECT_DOUBLE_EQ(row.value(0, 0).toDouble(), 0.1);
        EXPECT_DOUBLE_EQ(row.value(0, 3).toDouble(), end);
        EXPECT_EQ(newest()->SessionID, -1);
        ASSERT_EQ(events.size(), 1);
        EXPECT_EQ(events[0].type, 19);
        EXPECT_EQ(events[0].card, c.kind == QLatin1String("2") ? QString::fromLatin1(c.account).toInt() : 0);
        EXPECT_EQ(events[0].login, c.kind == QLatin1String("4") ? QStringLiteral("Ann") : QString());
        w->close();
        FakeWorkstation::waitUntil([] { return colWorkstations.isEmpty(); });
    }
}

// Five hours after the break: the times reported could have passed. The
// record is attached for the payment only: no report of its workstation
// changes what was booked.
TEST_F(ResumeAfterBreak, AnEndedPostPaidSessionGetsItsAmountUnlessItWasPaid) {
    appclock::setNow(fromDayNumber(46000.5));
    intRatioOffPeak = 50;
    const qint32 id = brokenSession([&](FakeWorkstation& w) { return openPostPaidSession(w); });
    appclock::advance(5 * 3600000);
    auto w = station(1);
    send(*w, resume(QStringLiteral("2#0#%1#1##0.1#0.05#0.02#46000.7#42.5#").arg(id)));
    const auto income = dbMain.query(QStringLiteral("SELECT income, Time FROM journ_income WHERE session_id = ?"), id);
    EXPECT_DOUBLE_EQ(income.value(0, 0).toDouble(), 42.5);
    EXPECT_NEAR(income.value(0, 1).toDouble(), 0.145, 1e-15);
    EXPECT_EQ(newest()->SessionID, -1);
    EXPECT_EQ(newest()->StickySessionID, id);
    EXPECT_FLOAT_EQ(newest()->UserBalance, 42.5f);

    // The same report again changes nothing: the session stays attached for
    // its payment, neither reopened nor resumed a second time, and what the
    // workstation reports after is not its amount.
    events.clear();
    send(*w, resume(QStringLiteral("2#0#%1#1##0.1#0.05#0.02#46000.7#42.5#").arg(id)) + msg(in::UserBalance, {"0.5"}));
    server->tmrStateUpdade_Timer();
    EXPECT_EQ(newest()->StickySessionID, id);
    EXPECT_DOUBLE_EQ(value("SELECT income FROM journ_income WHERE session_id = ?", id).toDouble(), 42.5);
    EXPECT_TRUE(events.isEmpty());

    // Paid meanwhile: a later report changes nothing.
    dbMain.run(QStringLiteral("UPDATE journ_income SET paid = -1"));
    newest()->SessionID = newest()->StickySessionID = -1;
    events.clear();
    send(*w, resume(QStringLiteral("2#0#%1#1##0.2#0#0#45000.7#99#").arg(id)));
    EXPECT_DOUBLE_EQ(value("SELECT income FROM journ_income WHERE session_id = ?", id).toDouble(), 42.5);
    EXPECT_DOUBLE_EQ(sessionEnd(id).toDouble(), 46000.7);
    EXPECT_EQ(newest()->SessionID, -1);
    EXPECT_TRUE(events.isEmpty());
}

// The same ended post-paid report every 2 s, a pass between (the record is
// attached for the payment only: no pass closes the row again): one resume
// event, no close event, the figures as first written. On a new connection
// the report attaches that record for the payment only, and the payment is
// taken.
TEST_F(ResumeAfterBreak, AnEndedPostPaidReportSentAgainWritesNothingMore) {
    appclock::setNow(fromDayNumber(46000.5));
    const qint32 id = brokenSession([&](FakeWorkstation& w) { return openPostPaidSession(w); });
    appclock::advance(3 * 3600000);
    auto w = station(1);
    events.clear();
    const QByteArray ended = resume(QStringLiteral("2#0#%1#1##0.1#0#0#45000.5#42.5#").arg(id));
    for (int i = 0; i < 5; ++i) {
        send(*w, msg(in::WorkstationState, {"2"}) + ended);
        server->tmrStateUpdade_Timer();
        appclock::advance(2000);
    }
    const auto times = [&](qint32 type) { return eventTypes().count(type); };
    EXPECT_EQ(times(19), 1);
    EXPECT_EQ(times(11), 0);
    EXPECT_DOUBLE_EQ(value("SELECT income FROM journ_income WHERE session_id = ?", id).toDouble(), 42.5);
    w->close();
    FakeWorkstation::waitUntil([] { return colWorkstations.isEmpty(); });

    auto again = station(1);
    events.clear();
    send(*again, msg(in::WorkstationState, {"2"}) + ended);
    server->tmrStateUpdade_Timer();
    EXPECT_EQ(times(19) + times(11), 0);
    EXPECT_EQ(newest()->SessionID, -1);
    EXPECT_EQ(newest()->StickySessionID, id);
    EXPECT_FLOAT_EQ(newest()->UserBalance, 42.5f);
    modFunctions::subSessionPay(*newest());
    EXPECT_EQ(value("SELECT paid FROM journ_income WHERE session_id = ?", id).toInt(), -1);
    EXPECT_DOUBLE_EQ(value("SELECT income FROM journ_income WHERE session_id = ?", id).toDouble(), 42.5);
}

TEST_F(ResumeAfterBreak, AnEndedPostPaidSessionAttachedToABusyRecordClosesItsSessionFirst) {
    addCard({123456, 0.5});
    const qint32 postPaid = brokenSession([&](FakeWorkstation& w) { return openPostPaidSession(w); });
    auto w = station(1);
    const qint32 card = openCardSession(*w, 123456);
    send(*w, resume(QStringLiteral("2#0#%1#1##0.1#0#0#45000.5#12#").arg(postPaid)));
    EXPECT_EQ(newest()->SessionID, -1);
    EXPECT_EQ(newest()->StickySessionID, postPaid);
    EXPECT_FALSE(sessionEnd(card).isNull());  // no journal row is left open
}

TEST_F(Resume, ForeignOrUnknownRowsAreLeftAlone) {
    addCard({111111, 0.5});
    addCard({222222, 0.5});
    auto a = station(1), b = station(2);
    const qint32 held = openCardSession(*a, 111111);
    send(*a, msg(in::WorkstationState, {"6"}));
    server->tmrStateUpdade_Timer();  // the row now names computer pc1
    const struct {
        const char* what;
        QString report;
    } cases[] = {
        {"no such row", QStringLiteral("6#1#9999#2##0#0#0#0#111111#0#")},
        {"held by another workstation", QStringLiteral("6#1#%1#2##0#0#0#0#111111#0#").arg(held)},
        {"ended, held by another workstation", QStringLiteral("2#0#%1#2##0#0#0#45000#111111#0.2#").arg(held)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        events.clear();
        send(*b, resume(c.report));
        EXPECT_EQ(record(2)->SessionID, -1);
        EXPECT_TRUE(events.isEmpty());
    }
    EXPECT_EQ(record(1)->SessionID, held);
    EXPECT_DOUBLE_EQ(cardCredit(111111), 0.5);

    // Once a has gone, the row may be resumed, but only from its own computer
    // and for its own account.
    a->close();
    FakeWorkstation::waitUntil([] { return colWorkstations.count() == 1; });
    send(*b, resume(QStringLiteral("6#1#%1#2##0#0#0#0#111111#0#").arg(held)));
    EXPECT_EQ(record(2)->SessionID, -1);  // b is pc2
    auto c = station(1);
    send(*c, resume(QStringLiteral("2#0#%1#2##0#0#0#45000#222222#0.2#").arg(held)));
    EXPECT_DOUBLE_EQ(cardCredit(222222), 0.5);
    EXPECT_DOUBLE_EQ(cardCredit(111111), 0.5);
    send(*c, resume(QStringLiteral("6#1#%1#2##0#0#0#0#111111#0#").arg(held)));
    EXPECT_EQ(record(3)->SessionID, held);
}

TEST_F(Resume, OtherBranchesOnlyJournalAndBadReportsDisableTheWorkstation) {
    auto w = station(1);
    const qint32 id = openPostPaidSession(*w);
    send(*w, msg(in::WorkstationState, {"6"}));
    server->tmrStateUpdade_Timer();  // the row names computer pc1
    record(1)->SessionID = -1;
    record(1)->StickySessionID = -1;
    events.clear();
    send(*w, resume(QStringLiteral("6#7#%1#1#").arg(id)));
    EXPECT_EQ(eventTypes(), QList<qint32>({19}));
    EXPECT_EQ(events[0].card, 0);
    EXPECT_EQ(record(1)->SessionID, -1);

    w->clearReceived();
    w->sendRaw(resume(QStringLiteral("2#0#%1#1##0.1#0#").arg(id)));  // fields missing
    EXPECT_TRUE(w->waitForReceived(msg(out::DisableWksn, {"1"})));
    flushBoxes();
    EXPECT_TRUE(sessionEnd(id).isNull());
}

// The link broke and the workstation came back, reporting its running
// session, before the server noticed that the old connection was dead (both
// sides wait for the heartbeat limit), or a peer with its name and adapter
// address says it is that workstation. The old record is the same
// workstation's (its MAC address; its computer name where the MAC address is
// not known). While it still reports it is a live workstation and keeps its
// session: the resume waits, nothing is sent, and once it has waited the
// liveness limit with the old connection still reporting it is refused (told
// to close). An old connection that stopped reporting is dropped once silent
// past the limit, as the liveness check drops it, and the session goes on on
// the new connection at most that limit after the break, billed from its
// reports and held against every other workstation; one that closes lets
// the resume go on at the next tick. A holder that is another computer (its
// own MAC address) keeps the session at once.
TEST_F(Resume, ALiveWorkstationKeepsItsSessionAndABrokenLinkResumesOnceTheOldOneIsSilent) {
    appclock::freezeMonotonic(1000000);
    const qint64 limit = qint64(conConstRecord.srvHeartBeatCheck) * 1000;
    enum Old { Reports, FallsSilent, Closes };
    const QStringList sameMac{"pc1", "user", "0", "020000000001"};
    const struct {
        const char* what;
        QStringList identity;  // computer name, user, -, MAC of the new connection
        bool oldMacKnown;
        bool sameWorkstation;
        Old old;
    } cases[] = {
        {"same MAC address, the old connection still reports", sameMac, true, true, Reports},
        {"same MAC address, the old connection silent", sameMac, true, true, FallsSilent},
        {"MAC unknown, same computer name, the old connection silent", {"PC1", "user", "0", "020000000007"}, false, true,
         FallsSilent},
        {"same MAC address, the old connection closes", sameMac, true, true, Closes},
        {"another MAC, same computer name", {"pc1", "user", "0", "020000000009"}, true, false, Reports},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dbMain.run(QStringLiteral("DELETE FROM cards"));
        addCard({123456, 0.5});
        std::unique_ptr<FakeWorkstation> old;
        if (c.oldMacKnown) {
            old = station(1);
        } else {  // its report carries none
            old = connectWorkstation();
            send(*old, msg(in::WorkstationName, {"PC-1"}) + msg(in::ComputerName, {"pc1", "user", "0", "-"}));
        }
        const qint32 id = openCardSession(*old, 123456);
        playTo(*old, 0.45);
        send(*old, msg(in::WorkstationState, {"6"}));
        server->tmrStateUpdade_Timer();
        const auto oldRecord = colWorkstations.at(colWorkstations.count());

        auto again = connectWorkstation();
        const auto rec = colWorkstations.at(colWorkstations.count());
        send(*again, msg(in::WorkstationName, {"PC-1"}) + msg(in::ComputerName, c.identity) +
                         msg(in::WorkstationState, {"6"}));
        events.clear();
        send(*again, resume(QStringLiteral("6#1#%1#2##0#0#0#0#123456#0#").arg(id)));
        EXPECT_NE(rec->SessionID, id);
        EXPECT_EQ(oldRecord->SessionID, id);
        EXPECT_TRUE(old->isConnected());
        EXPECT_TRUE(events.isEmpty());
        if (!c.sameWorkstation) {
            EXPECT_EQ(again->count(msg(out::SessionClose)), 1);
            again->close();
            old->close();
            FakeWorkstation::waitUntil([] { return colWorkstations.isEmpty(); });
            continue;
        }
        EXPECT_EQ(again->count(msg(out::SessionClose)), 0);
        EXPECT_TRUE(env.logText().contains(QStringLiteral("waits: the same workstation's earlier connection")));

        // Five seconds at a time, the new connection reporting (and the old
        // one while it lives), until the resume is decided.
        qint64 waited = 0;
        const auto step = [&] {
            sendAndWait(*again, msg(in::WorkstationState, {"6"}));
            if (c.old == Reports) sendAndWait(*old, msg(in::WorkstationState, {"6"}));
            appclock::advance(5000);
            waited += 5000;
            server->tmrStateUpdade_Timer();
        };
        const auto toldToClose = [&](int ms) { return again->waitForReceived(msg(out::SessionClose), ms); };
        if (c.old == Closes) {
            step();
            EXPECT_NE(rec->SessionID, id);
            old->close();
            ASSERT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.count() == 1; }));
            server->tmrStateUpdade_Timer();
        } else {
            while (waited <= limit && rec->SessionID != id && !toldToClose(20)) step();
            EXPECT_EQ(waited, limit + 5000);  // the first tick past the limit
        }
        if (c.old == Reports) {
            // A live workstation: it keeps its session, the resume is refused.
            EXPECT_TRUE(toldToClose(5000));
            EXPECT_NE(rec->SessionID, id);
            EXPECT_EQ(oldRecord->SessionID, id);
            EXPECT_TRUE(old->isConnected());
            EXPECT_TRUE(env.logText().contains(QStringLiteral("holds the session and still reports")));
            EXPECT_TRUE(events.isEmpty());
            again->close();
            old->close();
            FakeWorkstation::waitUntil([] { return colWorkstations.isEmpty(); });
            continue;
        }
        EXPECT_TRUE(old->waitForDisconnected());
        EXPECT_EQ(colWorkstations.count(), 1);
        EXPECT_EQ(colWorkstations.item(oldRecord->Key), nullptr);
        EXPECT_EQ(eventTypes(), QList<qint32>({11, 50, 19}));
        EXPECT_EQ(rec->SessionID, id);
        EXPECT_FALSE(toldToClose(20));
        const auto known = colKnownWorkstations.item(c.identity.at(3));
        ASSERT_TRUE(known);
        EXPECT_TRUE(known->CurrentlyConnected);

        // The credit follows the new connection's reports.
        playTo(*again, 0.4);
        send(*again, msg(in::WorkstationState, {"6"}));  // alive after the time played
        server->tmrStateUpdade_Timer();
        EXPECT_NEAR(cardCredit(123456), 0.4, 1e-12);

        // The card is in use: another workstation is refused with 4.
        auto other = station(2);
        request(*other, QStringLiteral("2"), QString(), QStringLiteral("123456"));
        EXPECT_TRUE(other->received().contains(refusal(4))) << other->received().constData();

        // The session ends on the new connection.
        send(*again, msg(in::WorkstationState, {"2"}));
        server->tmrStateUpdade_Timer();
        EXPECT_EQ(rec->SessionID, -1);
        EXPECT_FALSE(sessionEnd(id).isNull());
        again->close();
        other->close();
        FakeWorkstation::waitUntil([] { return colWorkstations.isEmpty(); });
    }
}

// A member's password is changed only on the connection where he gave it:
// a resume of his dropped session (by his computer's name and adapter, all
// that a resume proves) takes the session but changes no password, and says
// so in the log; the connection of his next log-on does.
TEST_F(ResumeAfterBreak, OnlyTheConnectionOfTheMembersLogOnChangesHisPassword) {
    addMember({"ann", "pw", 0.5});
    const qint32 id = brokenSession([&](FakeWorkstation& w) { return openMemberSession(w, "ann"); });
    auto w = station(1);
    send(*w, resume(QStringLiteral("6#1#%1#4#").arg(id)));
    ASSERT_EQ(newest()->SessionID, id);
    send(*w, msg(in::PasswordChange, {"owned123"}));
    EXPECT_TRUE(clientRowWrites.isEmpty());
    EXPECT_TRUE(env.logText().contains(QStringLiteral("sent a new member password without a member's log-on")));

    send(*w, msg(in::WorkstationState, {"2"}));  // the session ends
    server->tmrStateUpdade_Timer();
    auto own = station(2);
    openMemberSession(*own, "ann");
    send(*own, msg(in::PasswordChange, {"new1"}));
    EXPECT_EQ(clientRowWrites, QList<QString>{QStringLiteral("ann/new1")});
}

TEST_F(ResumeAfterBreak, TheCloseOfAResumedSessionKeepsItsFigures) {
    // Ended while away (five hours later): the record is attached for the
    // payment only, and the next pass writes nothing; the figures are the
    // resume's.
    appclock::setNow(fromDayNumber(46000.5));
    const qint32 ended = brokenSession([&](FakeWorkstation& w) { return openPostPaidSession(w); });
    appclock::advance(5 * 3600000);
    auto w = station(1);
    send(*w, resume(QStringLiteral("2#0#%1#1##0.1#0.05#0.02#45000.5#42.5#").arg(ended)));
    send(*w, msg(in::WorkstationState, {"2"}));
    server->tmrStateUpdade_Timer();
    EXPECT_EQ(newest()->SessionID, -1);
    EXPECT_DOUBLE_EQ(value("SELECT income FROM journ_income WHERE session_id = ?", ended).toDouble(), 42.5);
    EXPECT_NEAR(value("SELECT Time FROM journ_income WHERE session_id = ?", ended).toDouble(), 0.17, 1e-15);
    EXPECT_DOUBLE_EQ(value("SELECT time_connected FROM journ_sessions WHERE ID = ?", ended).toDouble(), 0.1);
    w->close();
    FakeWorkstation::waitUntil([] { return colWorkstations.isEmpty(); });

    // Still running: the link breaks again before the workstation reported
    // anything on its new connection.
    auto first = station(1);
    const qint32 running = openPostPaidSession(*first);
    appclock::advance(7 * 3600000);
    send(*first, msg(in::WorkstationState, {"6"}) + msg(in::ConnectedTime, {"0.25"}) + msg(in::UserBalance, {"30"}));
    server->tmrStateUpdade_Timer();
    first->close();
    FakeWorkstation::waitUntil([] { return colWorkstations.isEmpty(); });
    auto again = station(1);
    send(*again, resume(QStringLiteral("6#1#%1#1#").arg(running)));
    EXPECT_EQ(newest()->SessionID, running);
    again->close();
    FakeWorkstation::waitUntil([] { return colWorkstations.isEmpty(); });
    EXPECT_DOUBLE_EQ(value("SELECT time_connected FROM journ_sessions WHERE ID = ?", running).toDouble(), 0.25);
    EXPECT_DOUBLE_EQ(value("SELECT income FROM journ_income WHERE session_id = ?", running).toDouble(), 30);
}

// An ended report of another kind than its row's is refused: a post-paid
// report on a card session's row would attach the record for a payment and
// write its kind and empty account into the row; a card report naming card 0
// on a member's row, a member report naming no login on a card's row, or a
// self-service report would write the row's times and end and debit no
// account.
TEST_F(ResumeAfterBreak, AnEndedReportOfAnotherKindThanItsRowChangesNothing) {
    addCard({123456, 0.5});
    addMember({"ann", "pw", 0.5});
    const struct {
        const char* what;
        bool memberRow;
        const char* report;
    } cases[] = {
        {"post-paid on a card row", false, "4#0#%1#1##0.1#0#0#45000.5#9.99#"},
        {"card 0 on a member row", true, "2#0#%1#2##0.1#0#0#45000.5#0#0.2#"},
        {"no login on a card row", false, "2#0#%1#4##0.1#0#0#45000.5##0.2#"},
        {"self-service on a card row", false, "2#0#%1#5##0.1#0#0#45000.5#"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const qint32 id = brokenSession([&](FakeWorkstation& w) {
            return c.memberRow ? openMemberSession(w, "ann") : openCardSession(w, 123456);
        });
        const QVariant end = sessionEnd(id);
        auto w = station(1);
        send(*w, resume(QString::fromLatin1(c.report).arg(id)) + msg(in::WorkstationState, {"6"}));
        server->tmrStateUpdade_Timer();
        EXPECT_EQ(newest()->SessionID, -1);
        const auto row =
            dbMain.query(QStringLiteral("SELECT type, card_id, client_login, time_connected, date_end FROM journ_sessions WHERE ID = ?"), id);
        EXPECT_EQ(row.value(0, 0).toInt(), c.memberRow ? 4 : 2);
        EXPECT_EQ(row.value(0, 1).toInt(), c.memberRow ? 0 : 123456);
        EXPECT_EQ(row.value(0, 2).toString(), c.memberRow ? QStringLiteral("ann") : QString());
        EXPECT_DOUBLE_EQ(row.value(0, 3).toDouble(), 0);
        EXPECT_DOUBLE_EQ(row.value(0, 4).toDouble(), end.toDouble());
        EXPECT_DOUBLE_EQ(cardCredit(123456), 0.5);
        EXPECT_DOUBLE_EQ(memberCredit("ann"), 0.5);
        w->close();
        FakeWorkstation::waitUntil([] { return colWorkstations.isEmpty(); });
    }
}

// A workstation may report the session it is running as resumed, on the
// same connection: what it reported since the last pass is still its
// session's, and a credit it has spent (or a time it has run) is not given
// back by the stored one.
TEST_F(Resume, AResumeOfTheSessionTheRecordHoldsKeepsTheCreditSpentSinceThePass) {
    addCard({123456, 1.0});
    addMember({"ann", "pw", 1.0});
    for (const char* kind : {"2", "4"}) {
        SCOPED_TRACE(kind);
        auto w = station(1);
        const bool card = QLatin1String(kind) == QLatin1String("2");
        const qint32 id = card ? openCardSession(*w, 123456) : openMemberSession(*w, "ann");
        playTo(*w, 0.9);
        send(*w, msg(in::ConnectedTime, {"0.1"}));
        server->tmrStateUpdade_Timer();
        appclock::advance(qint64(0.7 * 86400000));  // it plays down to 0.2
        send(*w, msg(in::RemainingTime, {"0.2"}) + msg(in::ConnectedTime, {"0.2"}) +
                     resume(QStringLiteral("6#1#%1#%2#").arg(id).arg(QLatin1String(kind))) +
                     msg(in::WorkstationState, {"6"}) + msg(in::RemainingTime, {"0.8"}));
        server->tmrStateUpdade_Timer();
        send(*w, msg(in::WorkstationState, {"2"}));
        server->tmrStateUpdade_Timer();
        EXPECT_FALSE(sessionEnd(id).isNull());
        EXPECT_NEAR(card ? cardCredit(123456) : memberCredit("ann"), 0.2, 1e-12);
        EXPECT_DOUBLE_EQ(value("SELECT time_connected FROM journ_sessions WHERE ID = ?", id).toDouble(), 0.2);
        w->close();
        FakeWorkstation::waitUntil([] { return colWorkstations.isEmpty(); });
    }
}

// A post-paid session its workstation ended (30.05 booked after an hour) is
// over: no resume changes its amount or times, neither an ended nor a
// running one, on its own connection or, after a restart of the program, on
// its workstation's next; only the counter settles it, at the amount booked.
TEST_F(ResumeAfterBreak, AnEndedPostPaidSessionStaysEnded) {
    appclock::setNow(fromDayNumber(46000.5));
    auto w = station(1);
    const qint32 id = openPostPaidSession(*w);
    send(*w, msg(in::WorkstationState, {"6"}));
    appclock::advance(3600000);
    send(*w, msg(in::ConnectedTime, {funDblToStr(1.0 / 24)}) + msg(in::UserBalance, {"30.05"}));
    server->tmrStateUpdade_Timer();
    send(*w, msg(in::WorkstationState, {"4"}));
    server->tmrStateUpdade_Timer();
    ASSERT_FALSE(sessionEnd(id).isNull());
    const auto figures = [&] {
        return std::pair(value("SELECT income FROM journ_income WHERE session_id = ?", id).toDouble(),
                         value("SELECT time_connected FROM journ_sessions WHERE ID = ?", id).toDouble());
    };
    const auto booked = figures();
    EXPECT_NEAR(booked.first, 30.05, 1e-5);

    const auto tryAll = [&](FakeWorkstation& on) {
        const QString end = funDblToStr(appclock::nowDay());
        send(on, resume(QStringLiteral("2#0#%1#1##0.5#0#0#%2#0.01#").arg(id).arg(end)));
        send(on, resume(QStringLiteral("2#0#%1#1##2000000#0#0#%2#10000000#").arg(id).arg(end)));
        send(on, resume(QStringLiteral("6#1#%1#1#").arg(id)) + msg(in::UserBalance, {"0.03"}) +
                     msg(in::ConnectedTime, {"0.5"}) + msg(in::WorkstationState, {"6"}));
        server->tmrStateUpdade_Timer();
        EXPECT_NE(recordOf(on)->SessionID, id);
        EXPECT_EQ(on.count(msg(out::SessionClose)), 1);
        EXPECT_EQ(figures(), booked);
    };
    {
        SCOPED_TRACE("on its own connection");
        tryAll(*w);
    }
    w->close();
    FakeWorkstation::waitUntil([] { return colWorkstations.isEmpty(); });
    server.reset();
    startServer();
    appclock::advance(60000);
    auto again = station(1);
    {
        SCOPED_TRACE("after a restart");
        tryAll(*again);
    }
    // The counter takes the payment of what was booked.
    const auto rec = recordOf(*again);
    rec->StickySessionID = id;
    rec->SessionType = 1;
    modFunctions::subSessionPay(*rec);
    EXPECT_EQ(value("SELECT paid FROM journ_income WHERE session_id = ?", id).toInt(), -1);
    EXPECT_EQ(figures(), booked);
}

// A resume books only what could have passed (the time, 1 % more for a
// clock ahead and 5 s once for a report's way): a card's ended resume that
// says five days were used ten minutes after its count takes ten minutes
// and 11 s; a post-paid session's times hold together no more than the time
// since its start, and its amount never falls below the one booked and never
// exceeds what the dearest post-paid tariff (2.00 an hour, a step of 2.00
// begun) charges for them, whether reported while it runs, on a running
// resume or on an ended one.
TEST_F(ResumeAfterBreak, AResumeBooksOnlyWhatCouldHavePassed) {
    constexpr double kMinute = 1.0 / 1440;
    constexpr double kSecond = 1.0 / 86400;
    const auto allowed = [](double since) { return since * 1.01 + 5 * kSecond; };
    appclock::setNow(fromDayNumber(46000.5));
    dbMain.run(QStringLiteral("INSERT INTO recharges (caption, time, price, type_postpaid_ss, usage_order) "
                              "VALUES ('1 h', ?, 2, -1, 1)"),
               1.0 / 24);
    addCard({111111, 0.5});
    const qint32 card = brokenSession([&](FakeWorkstation& w) { return openCardSession(w, 111111); });
    appclock::advance(600000);
    auto w = station(1);
    send(*w, resume(QStringLiteral("2#0#%1#2##5#0#0#%2#111111#5#").arg(card).arg(funDblToStr(appclock::nowDay()))));
    EXPECT_NEAR(cardCredit(111111), 0.5 - allowed(10 * kMinute), 1e-9);
    w->close();
    FakeWorkstation::waitUntil([] { return colWorkstations.isEmpty(); });

    // Post-paid, running: 10 minutes booked at 0.40.
    auto p = station(1);
    const qint32 id = openPostPaidSession(*p);
    const double start = appclock::nowDay();
    send(*p, msg(in::WorkstationState, {"6"}));
    appclock::advance(600000);
    send(*p, msg(in::ConnectedTime, {funDblToStr(10 * kMinute)}) + msg(in::UserBalance, {"0.40"}));
    server->tmrStateUpdade_Timer();
    const auto amount = [&] { return value("SELECT income FROM journ_income WHERE session_id = ?", id).toDouble(); };
    const auto connected = [&] { return value("SELECT time_connected FROM journ_sessions WHERE ID = ?", id).toDouble(); };
    EXPECT_NEAR(amount(), 0.40, 1e-6);
    // A lower amount, and a day connected a second later: the time since the
    // start.
    appclock::advance(1000);
    send(*p, msg(in::ConnectedTime, {"1"}) + msg(in::UserBalance, {"0.01"}));
    server->tmrStateUpdade_Timer();
    EXPECT_NEAR(amount(), 0.40, 1e-6);
    EXPECT_NEAR(connected(), allowed(appclock::nowDay() - start), 1e-9);
    // The link breaks; a running resume 5 minutes later, then a report of a
    // huge amount: what the whole time since the start could charge.
    p->close();
    FakeWorkstation::waitUntil([] { return colWorkstations.isEmpty(); });
    appclock::advance(300000);
    auto back = station(1);
    send(*back, resume(QStringLiteral("6#1#%1#1#").arg(id)) + msg(in::WorkstationState, {"6"}) +
                    msg(in::ConnectedTime, {funDblToStr(connected() + 0.5)}) + msg(in::UserBalance, {"1000"}));
    server->tmrStateUpdade_Timer();
    EXPECT_NEAR(connected(), allowed(appclock::nowDay() - start), 1e-9);
    EXPECT_NEAR(amount(), 2 * 24 * connected() + 2, 1e-3);
    // The link breaks again, and the session ends away: its ended resume an
    // hour later books at most the whole time since the start.
    back->close();
    FakeWorkstation::waitUntil([] { return colWorkstations.isEmpty(); });
    appclock::advance(3600000);
    auto ended = station(1);
    send(*ended, resume(QStringLiteral("2#0#%1#1##2000000#0#0#%2#10000000#").arg(id).arg(funDblToStr(appclock::nowDay()))));
    EXPECT_NEAR(connected(), allowed(appclock::nowDay() - start), 1e-9);
    EXPECT_NEAR(amount(), 2 * 24 * connected() + 2, 1e-2);
    EXPECT_NEAR(value("SELECT Time FROM journ_income WHERE session_id = ?", id).toDouble(), connected(), 1e-12);
}
