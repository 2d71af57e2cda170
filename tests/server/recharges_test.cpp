// Recharges of cards, members and self-service balances, in use or not: the
// income rows, the account rows, the "RechargeCard" message, and a sale for a
// workstation that can no longer be reached.
#include "support/session_fixture.h"

#include "core/clock.h"
#include "core/constants.h"
#include "core/user.h"
#include "database/db_main.h"
#include "server/account_lookup.h"
#include "server/recharges.h"
#include "support/day_units.h"

using namespace protocol;
using Recharge = SessionTest;

namespace {

clsCard cardAfterSale(qint32 id, double credit, double expiry, bool unlimited = false) {
    clsCard c;
    c.ID = id;
    c.TimeCredit = credit;
    c.DateExpiry = expiry;
    c.UnlimitedPlay = unlimited;
    return c;
}

// An hour sold to the session's account (card 123456, or its member) for the
// workstation the operator chose.
void sellAnHour(bool member, const std::shared_ptr<clsWorkstation>& target) {
    if (member) {
        clsClient after = *target->CurrentClient;
        after.TimeCredit += kHour;
        modFunctions::subClientRecharge(after, 20, kHour, "t", target);
    } else {
        modFunctions::subCardRecharge(cardAfterSale(123456, 0.25 + kHour, 45800), 20, kHour, "t", target);
    }
}
}  // namespace

TEST_F(Recharge, ACardNotInUseGetsItsNewValuesAndOneIncomeRow) {
    appclock::setNow(fromDayNumber(45500.5));
    objCurrentUser.login = QStringLiteral("nok");
    addCard({123456, 0.5, true, 45600.0});
    const QString label = QStringLiteral("เติมเวลา 1 ชั่วโมง ") + QString(60, u'x');
    modFunctions::subCardRecharge(cardAfterSale(123456, 0.5 + kHour, 45700.0), 20, kHour, label, nullptr);
    const auto income = dbMain.query(QStringLiteral(
        "SELECT ID, Type, card_id, client_login, income, date_stamp, Time, Label, paid, login, unlimited_play FROM journ_income"));
    ASSERT_EQ(income.count(), 1);
    EXPECT_EQ(income.value(0, 1).toInt(), 2);
    EXPECT_EQ(income.value(0, 2).toInt(), 123456);
    EXPECT_TRUE(income.value(0, 3).isNull());
    EXPECT_DOUBLE_EQ(income.value(0, 4).toDouble(), 20);
    EXPECT_DOUBLE_EQ(income.value(0, 5).toDouble(), 45500.5);
    EXPECT_DOUBLE_EQ(income.value(0, 6).toDouble(), kHour);
    EXPECT_EQ(income.value(0, 7).toString(), label.left(50));
    EXPECT_EQ(income.value(0, 8).toInt(), -1);
    EXPECT_EQ(income.value(0, 9).toString(), QStringLiteral("nok"));
    EXPECT_EQ(income.value(0, 10).toInt(), 0);
    EXPECT_DOUBLE_EQ(cardCredit(123456), 0.5 + kHour);
    EXPECT_DOUBLE_EQ(value("SELECT date_expiry FROM cards WHERE ID = ?", 123456).toDouble(), 45700.0);
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].type, 20);
    EXPECT_EQ(events[0].level, 10);
    EXPECT_EQ(events[0].card, 123456);
    EXPECT_EQ(events[0].income, income.value(0, 0).toInt());
    EXPECT_EQ(events[0].label, QStringLiteral("เพิ่มเวลาให้คูปอง"));
    objCurrentUser = clsUser{};
}

TEST_F(Recharge, AnAccountInUseGetsTheTimeThroughItsWorkstationAndReportsItBack) {
    addCard({123456, 0.5});
    addMember({"Ann", "pw", 0.5});
    auto a = station(1), b = station(2);
    openCardSession(*a, 123456);
    openMemberSession(*b, "ann");
    playTo(*a, 0.25);
    playTo(*b, 0);
    send(*b, msg(in::WorkstationState, {"8"}));
    server->tmrStateUpdade_Timer();

    // Three units of an unlimited tariff on the card, one on the member.
    clsCard card;
    card.ID = 123456;
    const qint16 cardAt = modFunctions::funCardInUse(card, true);
    for (int i = 1; i <= 3; ++i)
        modFunctions::subCardRecharge(cardAfterSale(123456, 0.25 + i * kHour, 45800.5, true), 20, kHour, "t",
                                      sessionengine::workstationAt(cardAt));
    clsClient member = *record(2)->CurrentClient;
    member.TimeCredit += kHour;
    member.DateExpiry = 45900;
    modFunctions::subClientRecharge(member, 20, kHour, "t",
                                    sessionengine::workstationAt(modFunctions::funClientInUse(member, true)));
    const QByteArray toCard = msg(out::RechargeCard, {"0.041666666666666664", "45800.5", "-1"});
    ASSERT_TRUE(a->waitUntil([&] { return a->count(toCard) == 3; }));
    ASSERT_TRUE(b->waitForReceived(msg(out::RechargeCard, {"0.041666666666666664", "45900", "0"})));
    EXPECT_EQ(count("journ_income"), 4);
    EXPECT_EQ(eventTypes().count(20), 3);
    EXPECT_EQ(eventTypes().count(60), 1);
    // The account holds the time sold at once, with the credit the session
    // last reported running, as the next pass would book it: a program
    // killed before that pass keeps the sale.
    EXPECT_DOUBLE_EQ(cardCredit(123456), 0.25 + 3 * kHour);
    EXPECT_DOUBLE_EQ(memberCredit("Ann"), kHour);
    EXPECT_EQ(value("SELECT unlimited_play FROM cards WHERE ID = ?", 123456).toInt(), -1);
    EXPECT_EQ(value("SELECT MIN(unlimited_play) FROM journ_income WHERE Type = ?", 2).toInt(), -1);
    EXPECT_DOUBLE_EQ(value("SELECT date_expiry FROM clients WHERE login = ?", "ann").toDouble(), 45900);

    send(*a, msg(in::RemainingTime, {"0.375"}));
    send(*b, msg(in::WorkstationState, {"6"}) + msg(in::RemainingTime, {"0.041666666666666664"}));
    server->tmrStateUpdade_Timer();
    EXPECT_DOUBLE_EQ(cardCredit(123456), 0.375);
    EXPECT_DOUBLE_EQ(memberCredit("Ann"), kHour);
}

TEST_F(Recharge, ASaleForASessionThatCanNoLongerBeReachedGoesIntoTheStoredCredit) {
    addCard({123456, 0.5});
    auto a = station(1), b = station(2);
    openCardSession(*b, 123456);
    send(*b, msg(in::WorkstationState, {"6"}));
    clsCard card;
    card.ID = 123456;
    const auto target = sessionengine::workstationAt(modFunctions::funCardInUse(card, true));
    ASSERT_EQ(target, record(2));
    // Meanwhile a leaves (positions shift) and b's connection breaks.
    a->close();
    b->close();
    FakeWorkstation::waitUntil([] { return colWorkstations.isEmpty(); });
    struct Presenter : modMessageManager::Presenter {
        QList<bool> inTransaction;
        QString text;
        qint16 show(const modMessageManager::MessageBoxSpec& box) override {
            inTransaction << dbMain.inTransaction();
            text = box.text;
            return 1;
        }
    } presenter;
    modMessageManager::setPresenter(&presenter);
    modFunctions::subCardRecharge(cardAfterSale(123456, 9, 45800), 20, kHour, "t", target);
    modMessageManager::setPresenter(&env.presenter);
    EXPECT_DOUBLE_EQ(cardCredit(123456), 0.5 + kHour);
    EXPECT_EQ(count("journ_income"), 1);
    EXPECT_EQ(presenter.inTransaction, QList<bool>({false}));
    EXPECT_EQ(presenter.text, QStringLiteral("ติดต่อการให้บริการบนเครื่องลูกข่าย PC-2 ไม่ได้แล้ว: "
                                             "เวลาที่ขายถูกเพิ่มเข้าในเวลาที่มีของบัญชีแล้ว"));
}

// The workstation counts a session from its SessionOK on, before its first
// report of a running state reaches the server: a sale in that moment belongs
// to the workstation. A session seen running whose workstation has since
// reported it over takes the sale into the stored credit (its end was booked
// as it was reported).
TEST_F(Recharge, ASessionNotYetReportedRunningGetsTheTimeAndOneReportedOverDoesNot) {
    struct Case {
        const char* name;
        bool seenRunning;       // a tick wrote the row while the state was 6
        bool tickBeforeSale;    // a tick ran while the workstation reported state 2
        bool reachesWorkstation;
    };
    for (const Case& c : {Case{"just opened", false, false, true}, Case{"opened, a tick passed", false, true, true},
                          Case{"ran, then reported over", true, false, false}}) {
        SCOPED_TRACE(c.name);
        dbMain.run(QStringLiteral("DELETE FROM cards"));
        addCard({123456, 0.5});
        auto w = station(1);
        openCardSession(*w, 123456);
        if (c.seenRunning) {
            send(*w, msg(in::WorkstationState, {"6"}));
            server->tmrStateUpdade_Timer();
            send(*w, msg(in::WorkstationState, {"2"}));
        }
        if (c.tickBeforeSale) server->tmrStateUpdade_Timer();
        const auto target = record(1);
        ASSERT_EQ(sessionengine::holdsSession(*target), !c.seenRunning);
        const int boxes = env.presenter.boxes.size();
        modFunctions::subCardRecharge(cardAfterSale(123456, 0.5 + kHour, 45800), 20, kHour, "t", target);
        EXPECT_DOUBLE_EQ(cardCredit(123456), 0.5 + kHour);  // either way the account holds the sale at once
        if (c.reachesWorkstation) {
            EXPECT_TRUE(w->waitForReceived(msg(out::RechargeCard, {"0.041666666666666664", "45800", "0"})));
            EXPECT_EQ(env.presenter.boxes.size(), boxes);
        } else {
            sendAndWait(*w, {});  // anything sent before arrives before this answer
            EXPECT_FALSE(w->received().contains(out::RechargeCard));
            EXPECT_EQ(env.presenter.boxes.size(), boxes + 1);
        }
        w->close();
        FakeWorkstation::waitUntil([] { return colWorkstations.isEmpty(); });
    }
}

TEST_F(Recharge, SelfServiceSalesAreBookedAndHandedToARunningSessionOnly) {
    auto w = station(1);
    const auto rec = record(1);
    clsClient fresh;
    fresh.DateExpiry = 45600.5;
    modFunctions::subSelfservicePrePaidRecharge(fresh, 40, 2 * kHour, "2 h",
                                                sessionengine::workstationAt(modFunctions::funSelfServicePrePaidRunning(fresh, true)));
    EXPECT_TRUE(w->received().isEmpty());
    rec->SelfServicePrePaid->TimeCredit = 2 * kHour;
    request(*w, "5", "", "");
    send(*w, msg(in::WorkstationState, {"6"}));
    modFunctions::subSelfservicePrePaidRecharge(*rec->SelfServicePrePaid, 20, kHour, "1 h",
                                                sessionengine::workstationAt(
                                                    modFunctions::funSelfServicePrePaidRunning(*rec->SelfServicePrePaid, true)));
    EXPECT_TRUE(w->waitForReceived(msg(out::RechargeCard, {"0.041666666666666664", "0", "0"})));
    const auto income = dbMain.query(QStringLiteral("SELECT Type, card_id, income, unlimited_play FROM journ_income ORDER BY ID"));
    ASSERT_EQ(income.count(), 2);
    EXPECT_EQ(income.value(0, 0).toInt(), 5);
    EXPECT_EQ(income.value(0, 1).toInt(), 0);
    EXPECT_TRUE(income.value(0, 3).isNull());
    EXPECT_EQ(eventTypes().count(70), 2);

    // The workstation leaves before the next sale: booked only, and said so.
    w->close();
    FakeWorkstation::waitUntil([] { return colWorkstations.isEmpty(); });
    modFunctions::subSelfservicePrePaidRecharge(*rec->SelfServicePrePaid, 20, kHour, "1 h", rec);
    EXPECT_EQ(count("journ_income"), 3);
    ASSERT_NE(env.presenter.last(), nullptr);
    EXPECT_EQ(env.presenter.last()->number, 0);
    EXPECT_EQ(env.presenter.last()->text, QStringLiteral("ติดต่อการให้บริการบนเครื่องลูกข่าย PC-1 ไม่ได้แล้ว: "
                                                         "บันทึกการขายแล้ว แต่เวลาที่ขายไปไม่ถึงเครื่องลูกข่าย"));
}

TEST_F(Recharge, AnAccountThatIsGoneIsReportedAndNothingIsBooked) {
    clsClient member;
    member.login = QStringLiteral("deleted");
    modFunctions::subClientRecharge(member, 20, kHour, "t", nullptr);
    modFunctions::subCardRecharge(cardAfterSale(999999, 1, 1), 20, kHour, "t", nullptr);
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>({81, 17}));
    EXPECT_EQ(count("journ_income"), 0);
    EXPECT_TRUE(events.isEmpty());
}

// A sale in the moment a session ends: the workstation has reported the end
// and the tick has not closed the row yet, or has just closed it. The time
// sold is in the account after the close, whatever the order of the two and
// the keep-credit constant: the credit the session left (none under a
// keep-credit constant of 0) plus the time sold.
TEST_F(Recharge, TheTimeSoldAsASessionEndsSurvivesItsClose) {
    addMember({"Ann", "pw", 0.5});
    for (const bool member : {false, true})
        for (const qint16 keep : {qint16(0), qint16(1)})
            for (const bool tickFirst : {false, true}) {
                SCOPED_TRACE(std::string(member ? "member" : "card") + ", keep credit " + std::to_string(keep) +
                             (tickFirst ? ", tick first" : ", sale first"));
                dbMain.run(QStringLiteral("DELETE FROM cards"));
                dbMain.run(QStringLiteral("UPDATE clients SET time_credit = 0.5"));
                addCard({123456, 0.5});
                conConstRecord.srvCrdKeepCredit = conConstRecord.srvCliKeepCredit = keep;
                auto w = station(1);
                const qint32 id = member ? openMemberSession(*w, "ann") : openCardSession(*w, 123456);
                playTo(*w, 0.25);
                server->tmrStateUpdade_Timer();
                send(*w, msg(in::WorkstationState, {"2"}));
                // The operator chose the account while its session ran.
                const auto target = record(1);
                if (tickFirst) server->tmrStateUpdade_Timer();
                sellAnHour(member, target);
                if (!tickFirst) server->tmrStateUpdade_Timer();
                server->tmrStateUpdade_Timer();
                const double credit = member ? memberCredit("Ann") : cardCredit(123456);
                EXPECT_DOUBLE_EQ(credit, (keep == 1 ? 0.25 : 0) + kHour);
                EXPECT_FALSE(sessionEnd(id).isNull());
                EXPECT_EQ(count("journ_sessions WHERE date_end IS NULL"), 0);
                sendAndWait(*w, {});
                EXPECT_FALSE(w->received().contains(out::RechargeCard));
                w->close();
                FakeWorkstation::waitUntil([] { return colWorkstations.isEmpty(); });
            }
}

// Time sold to a session reaches its account however the session goes on:
// paused when it was sold and ended paused (with or without a report that
// took the time in, the link dropped or not), running but gone before any
// report took it in, or opened and never run. A report that took it in
// while running books it once, never twice. The next pass writes the sale
// into the account, so that a program killed then keeps it.
TEST_F(Recharge, TheTimeSoldToASessionReachesItsAccountHoweverTheSessionEnds) {
    const QString withSale = QString::number(0.25 + kHour - 0.001, 'g', 17);
    const struct {
        const char* what;
        const char* stateAtSale;  // "2": opened, never run
        const char* stateAfter;   // reported after the sale ("": none), before 0.001 of play
        bool reports;             // then the credit that took the sale in
        bool dropped;
        double expected;
    } cases[] = {
        {"paused, took it in while paused, ended", "9", "", true, false, 0.25 + kHour},
        {"paused, took it in while paused, dropped", "9", "", true, true, 0.25 + kHour},
        {"paused, ended with no report", "9", "", false, false, 0.25 + kHour},
        {"running, dropped with no report", "6", "", false, true, 0.25 + kHour},
        {"running, took it in", "6", "", true, false, 0.25 + kHour - 0.001},
        {"paused, took it in running again", "9", "6", true, false, 0.25 + kHour - 0.001},
        {"opened, never run, dropped", "2", "", false, true, 0.5 + kHour},
    };
    addMember({"ann", "pw", 0.5});
    for (const bool member : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(member ? "member, " : "card, ") + c.what);
            dbMain.run(QStringLiteral("DELETE FROM cards"));
            dbMain.run(QStringLiteral("UPDATE clients SET time_credit = 0.5"));
            addCard({123456, 0.5});
            const auto credit = [&] { return member ? memberCredit("ann") : cardCredit(123456); };
            auto w = station(1);
            if (member) openMemberSession(*w, "ann");
            else openCardSession(*w, 123456);
            if (QLatin1String(c.stateAtSale) != QLatin1String("2")) {
                playTo(*w, 0.25);
                server->tmrStateUpdade_Timer();
                send(*w, msg(in::WorkstationState, {QLatin1String(c.stateAtSale)}));
            }
            sellAnHour(member, record(1));
            ASSERT_TRUE(w->waitUntil([&] { return w->received().contains(out::RechargeCard); }));
            if (QLatin1String(c.stateAtSale) == QLatin1String("9")) {
                server->tmrStateUpdade_Timer();
                EXPECT_NEAR(credit(), 0.25 + kHour, 1e-12);  // the pass wrote the sale
            }
            if (*c.stateAfter) send(*w, msg(in::WorkstationState, {QLatin1String(c.stateAfter)}));
            appclock::advance(86400);  // 0.001 of a day
            if (c.reports) send(*w, msg(in::RemainingTime, {withSale}));
            if (c.dropped) {
                w->close();
            } else {
                send(*w, msg(in::WorkstationState, {"2"}));
                server->tmrStateUpdade_Timer();
                w->close();
            }
            ASSERT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.isEmpty(); }));
            EXPECT_NEAR(credit(), c.expected, 1e-12);
        }
    }
}

// Two hours sold to a running session, one after the other before it
// reports: its workstation takes the first in, then the second, and plays on.
// Each report's fall is booked, and each rise only by the sale it took in:
// 0.5, two hours sold, then 1 s, 2 s and 60 s played.
TEST_F(Recharge, SalesTakenInOneAfterTheOtherAreEachBookedOnce) {
    const double second = 1.0 / 86400;
    for (const bool member : {false, true}) {
        SCOPED_TRACE(member ? "member" : "card");
        dbMain.run(QStringLiteral("DELETE FROM cards"));
        dbMain.run(QStringLiteral("DELETE FROM clients"));
        addCard({123456, 0.5});
        addMember({"ann", "pw", 0.5});
        const auto credit = [&] { return member ? memberCredit("ann") : cardCredit(123456); };
        auto w = station(1);
        if (member) openMemberSession(*w, "ann");
        else openCardSession(*w, 123456);
        const auto report = [&](double count, double played) {
            play(*w, played / 60, count);
        };
        report(0.5, 0);
        sell(123456, member ? QStringLiteral("ann") : QString(), kHour);
        sell(123456, member ? QStringLiteral("ann") : QString(), kHour);
        EXPECT_NEAR(credit(), 0.5 + 2 * kHour, 1e-12);
        report(0.5 + kHour - second, 1);
        report(0.5 + 2 * kHour - 2 * second, 1);
        report(0.5 + 2 * kHour - 60 * second, 58);
        EXPECT_NEAR(credit(), 0.5 + 2 * kHour - 60 * second, 1e-12);
        w->close();
        FakeWorkstation::waitUntil([] { return colWorkstations.isEmpty(); });
    }
}
