// Payment and cancelled payment of the last post-paid session of a
// workstation.
#include "support/session_fixture.h"

#include "core/clock.h"
#include "core/conversions.h"
#include "core/settings.h"
#include "core/user.h"
#include "database/db_main.h"
#include "server/session_payment.h"

using namespace protocol;
using Payment = SessionTest;

class PaidSession : public Payment {
protected:
    // A post-paid session closed with 35 reported.
    void SetUp() override {
        Payment::SetUp();
        w = station(1);
        id = openPostPaidSession(*w);
        send(*w, msg(in::WorkstationState, {"6"}) + msg(in::UserBalance, {"35"}));
        server->tmrStateUpdade_Timer();
        send(*w, msg(in::WorkstationState, {"2"}));
        server->tmrStateUpdade_Timer();
        ASSERT_EQ(record(1)->SessionID, -1);
        objCurrentUser.login = QStringLiteral("nok");
        appclock::setNow(fromDayNumber(45500.25));
        events.clear();
    }
    void TearDown() override {
        objCurrentUser = clsUser{};
        Payment::TearDown();
    }
    sqlite::QueryResult income() const {
        return dbMain.query(QStringLiteral("SELECT income, paid, Label, login, date_stamp, ID FROM journ_income WHERE session_id = ?"), id);
    }
    std::unique_ptr<FakeWorkstation> w;
    qint32 id = 0;
};

TEST_F(PaidSession, PaymentMarksTheRowPaidOnce) {
    modFunctions::subSessionPay(*record(1));
    modFunctions::subSessionPay(*record(1));
    const auto row = income();
    EXPECT_DOUBLE_EQ(row.value(0, 0).toDouble(), 35);
    EXPECT_EQ(row.value(0, 1).toInt(), -1);
    EXPECT_EQ(row.value(0, 2).toString(), QStringLiteral("Post-Paid (เล่นก่อนจ่าย)"));
    EXPECT_EQ(row.value(0, 3).toString(), QStringLiteral("nok"));
    EXPECT_DOUBLE_EQ(row.value(0, 4).toDouble(), 45500.25);
    EXPECT_EQ(record(1)->StickySessionID, -1);
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].type, 12);
    EXPECT_EQ(events[0].level, 5);
    EXPECT_EQ(events[0].session, id);
    EXPECT_EQ(events[0].income, row.value(0, 5).toInt());
    EXPECT_EQ(events[0].label, QStringLiteral("Session payment"));
}

TEST_F(PaidSession, CancellationClearsTheAmount) {
    modFunctions::subSessionCancelPay(*record(1));
    const auto row = income();
    EXPECT_DOUBLE_EQ(row.value(0, 0).toDouble(), 0);
    EXPECT_EQ(row.value(0, 1).toInt(), 0);
    EXPECT_EQ(row.value(0, 2).toString(), QStringLiteral("Canceled - Post-Paid (เล่นก่อนจ่าย)"));
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].label, QStringLiteral("Canceled - Session payment"));
    EXPECT_EQ(record(1)->StickySessionID, -1);
}

// The unpaid post-paid sessions: the one a workstation holds for its payment
// is listed, and settled from the list as its tile settles it (the record
// let go, the workstation told); a running session, however much it owes,
// is not listed nor settled; a row settled already is settled no more, and a
// charge beyond the grace time is not cancelled. Nothing else is sent.
TEST_F(PaidSession, TheUnpaidSessionsAreSettledOnceAndTheirOwnWorkstationIsTold) {
    auto other = station(2);
    const qint32 running = openPostPaidSession(*other);
    send(*other, msg(in::WorkstationState, {"6"}) + msg(in::UserBalance, {"12"}));
    server->tmrStateUpdade_Timer();
    ASSERT_EQ(recordOf(*other)->SessionID, running);
    const auto listed = [] {
        QList<qint32> sessions;
        for (const auto& u : sessionpayment::unpaid(100)) sessions << u.session;
        return sessions;
    };
    EXPECT_EQ(listed(), QList<qint32>{id});
    EXPECT_DOUBLE_EQ(sessionpayment::unpaid(100).at(0).amount, 35);
    EXPECT_FALSE(sessionpayment::settleSession(running, true));

    dblPostPaidGraceTime = 0;
    EXPECT_FALSE(sessionpayment::settleSession(id, false));
    w->clearReceived();
    other->clearReceived();
    EXPECT_TRUE(sessionpayment::settleSession(id, true));
    EXPECT_EQ(income().value(0, 1).toInt(), -1);
    EXPECT_EQ(record(1)->StickySessionID, -1);
    EXPECT_TRUE(w->waitForReceived(out::EmptySerialzdUsr));
    EXPECT_FALSE(sessionpayment::settleSession(id, false));
    EXPECT_DOUBLE_EQ(income().value(0, 0).toDouble(), 35);
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_EQ(std::count_if(events.begin(), events.end(), [](const auto& e) { return e.type == 12; }), 1);
    FakeWorkstation::settle(30);
    EXPECT_EQ(other->count(out::EmptySerialzdUsr), 0);
}

TEST_F(Payment, NothingToSettleReachesNoOtherIncomeRow) {
    addCard({123456});
    dbMain.run(QStringLiteral("INSERT INTO journ_income (Type, session_id, income, paid) VALUES (2, 0, 20, -1)"));
    auto w = station(1);
    modFunctions::subSessionCancelPay(*record(1));  // a fresh record
    const qint32 card = openCardSession(*w, 123456);
    modFunctions::subSessionCancelPay(*record(1));  // the last session was a card session
    EXPECT_EQ(record(1)->StickySessionID, card);
    EXPECT_DOUBLE_EQ(value("SELECT SUM(income) FROM journ_income WHERE paid = ?", -1).toDouble(), 20);
    EXPECT_FALSE(eventTypes().contains(12));
}

// The record carries, for the counter to show, the amount the session's row
// holds, however it was booked: by a pass (not by a report alone), by a
// running resume on a new connection (the amount stored, until a pass books
// its next report), by an ended resume on another that reports less (the row
// keeps its amount, and the log says so once); a cancelled charge leaves 0.
TEST_F(Payment, TheRecordCarriesTheAmountTheRowHoldsHoweverItWasBooked) {
    const auto gone = [] { return FakeWorkstation::waitUntil([] { return colWorkstations.isEmpty(); }); };
    auto w = station(1);
    const qint32 id = openPostPaidSession(*w);
    const auto row = [id] { return value("SELECT income FROM journ_income WHERE session_id = ?", id).toFloat(); };
    appclock::advance(10 * 60000);
    send(*w, msg(in::WorkstationState, {"6"}) + msg(in::ConnectedTime, {modGlobalFunctions::funDblToStr(10.0 / 1440)}) +
                 msg(in::UserBalance, {"5.00"}));
    EXPECT_EQ(record(1)->BookedBalance, 0.0f);
    server->tmrStateUpdade_Timer();
    EXPECT_EQ(record(1)->BookedBalance, 5.0f);
    w->close();
    ASSERT_TRUE(gone());

    auto running = station(1);
    send(*running, QByteArray(in::SessionResume) + QStringLiteral("6#1#%1#1#").arg(id).toLatin1() + E);
    EXPECT_EQ(recordOf(*running)->BookedBalance, 5.0f);
    appclock::advance(1000);
    send(*running, msg(in::UserBalance, {"5.50"}));
    EXPECT_EQ(recordOf(*running)->BookedBalance, 5.0f);
    server->tmrStateUpdade_Timer();
    EXPECT_EQ(recordOf(*running)->BookedBalance, row());
    EXPECT_EQ(row(), 5.5f);
    running->close();
    ASSERT_TRUE(gone());

    appclock::advance(60000);
    auto ended = station(1);
    send(*ended, QByteArray(in::SessionResume) +
                     QStringLiteral("2#0#%1#1##%2#0#0#%3#0.01#")
                         .arg(id)
                         .arg(modGlobalFunctions::funDblToStr(11.0 / 1440), modGlobalFunctions::funDblToStr(appclock::nowDay()))
                         .toLatin1() +
                     E);
    EXPECT_EQ(row(), 5.5f);
    EXPECT_EQ(recordOf(*ended)->StickySessionID, id);
    EXPECT_EQ(recordOf(*ended)->BookedBalance, 5.5f);
    EXPECT_EQ(env.logText().count(QStringLiteral(" reported an amount due of 0.01; its income row holds 5.50 (an amount booked is "
                                                 "never lowered)")),
              1);
    modFunctions::subSessionCancelPay(*recordOf(*ended));
    EXPECT_EQ(recordOf(*ended)->BookedBalance, 0.0f);
}

// Paid while it ran, the session then closes: the amount shown stays the one
// paid (it once read as 0 once the record named no session to settle).
TEST_F(Payment, ASessionPaidWhileItRanShowsThePaidAmountAfterItsClose) {
    auto w = station(1);
    openPostPaidSession(*w);
    send(*w, msg(in::WorkstationState, {"6"}) + msg(in::UserBalance, {"2.00"}));
    server->tmrStateUpdade_Timer();
    modFunctions::subSessionPay(*record(1));
    send(*w, msg(in::UserBalance, {"2.50"}) + msg(in::WorkstationState, {"2"}));
    server->tmrStateUpdade_Timer();
    EXPECT_EQ(record(1)->SessionID, -1);
    EXPECT_EQ(record(1)->BookedBalance, 2.0f);
}

// What a later settlement needs of a post-paid session that is over is its
// own workstation back on it: the payment is attached, and a settlement
// told, to the workstation of the session's adapter, and only while the
// session is its computer's latest (a workstation resumes only the session
// it had). So the adapter stays while the session is its computer's latest,
// across a restart, and goes once its computer has gone on: twenty sessions
// on one workstation, paid or owed, leave the latest one's adapter alone,
// beside that of a workstation that left owing. The table once kept every
// post-paid session's adapter until the journal's purge.
TEST_F(Payment, APostPaidSessionOverKeepsItsAdapterWhileItsWorkstationMayComeBackToIt) {
    const auto endedSession = [this](FakeWorkstation& w) {
        const qint32 id = openPostPaidSession(w);
        appclock::advance(60000);
        send(w, msg(in::WorkstationState, {"6"}) + msg(in::UserBalance, {"3"}));
        server->tmrStateUpdade_Timer();
        send(w, msg(in::WorkstationState, {"2"}));
        server->tmrStateUpdade_Timer();  // the pass ends it
        return id;
    };
    const auto endedResume = [this](FakeWorkstation& w, qint32 id) {
        send(w, QByteArray(in::SessionResume) +
                    QStringLiteral("2#0#%1#1##0#0#0#%2#3#").arg(id).arg(modGlobalFunctions::funDblToStr(appclock::nowDay())).toLatin1() +
                    E);
    };
    const auto gone = [] { return FakeWorkstation::waitUntil([] { return colWorkstations.isEmpty(); }); };
    auto left = station(2);
    const qint32 owed = endedSession(*left);
    auto w = station(1);
    QList<qint32> sessions;
    for (int i = 0; i < 20; ++i) {
        sessions << endedSession(*w);
        if (i % 2) modFunctions::subSessionPay(*recordOf(*w));
    }
    server->tmrStateUpdade_Timer();  // the tick after the last end
    EXPECT_EQ(count(QStringLiteral("session_adapters")), 2);
    left->close();
    w->close();
    ASSERT_TRUE(gone());
    server.reset();
    db->close();
    ASSERT_TRUE(db->open());
    startServer();
    EXPECT_EQ(count(QStringLiteral("session_adapters")), 2);

    // The workstation that left owing comes back: attached for the payment,
    // from its own adapter only.
    auto copy = connectWorkstation();
    send(*copy, msg(in::WorkstationName, {"PC-2"}) + msg(in::ComputerName, {"pc2", "user", "0", "020000000077"}));
    endedResume(*copy, owed);
    EXPECT_NE(recordOf(*copy)->StickySessionID, owed);
    auto back = station(2);
    endedResume(*back, owed);
    EXPECT_EQ(recordOf(*back)->StickySessionID, owed);

    // The other, back on its earlier sessions, owed or paid: neither
    // attached nor told a settlement, as it has gone on since; on its
    // latest (paid), told the settlement.
    w = station(1);
    for (const qint32 earlier : {sessions.at(0), sessions.at(1)}) {
        endedResume(*w, earlier);
        EXPECT_EQ(recordOf(*w)->StickySessionID, -1);
        EXPECT_EQ(w->count(out::EmptySerialzdUsr), 0);
    }
    endedResume(*w, sessions.last());
    EXPECT_EQ(w->count(out::EmptySerialzdUsr), 1);
}
