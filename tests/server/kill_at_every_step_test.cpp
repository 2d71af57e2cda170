// A café's afternoon with the program killed after any one of its steps and
// started again: a card or member session that reports, is sold time while it
// runs and takes it in, drops, is sold time while away, resumes and ends; a
// post-paid session that runs, ends and is paid. What the program held in
// memory is lost with it, what the database committed stays, and the
// workstations come back as a workstation program does (a session still
// running is resumed and its count reported again). Whenever the kill comes,
// every sale is booked once and the account ends where the workstation's
// count says, to 1e-6 day.
#include "support/session_fixture.h"

#include "core/clock.h"
#include "database/db_main.h"
#include "server/session_payment.h"
#include "support/day_units.h"

using namespace protocol;

namespace {
}  // namespace

class KillAtEveryStep : public SessionTest {
protected:
    // A workstation program as the test plays it: what it counts, and
    // whether it still runs its session.
    struct Customer {
        int number = 0;
        std::unique_ptr<FakeWorkstation> link;
        qint32 session = 0;
        bool running = false;
        double count = 0;     // card or member
        double amount = 0;    // post-paid
    };

    void SetUp() override {
        SessionTest::SetUp();
        appclock::setNow(fromDayNumber(46000.5));
    }
    QString kind() const { return member_ ? QStringLiteral("4") : QStringLiteral("2"); }
    double credit() const { return member_ ? memberCredit("ann") : cardCredit(123456); }

    void sellAnHour() { sell(123456, member_ ? QStringLiteral("ann") : QString(), kHour); }
    // The workstation takes in what the counter handed it.
    void takeInSales(Customer& c) {
        if (!c.link) return;
        c.count += kHour * c.link->received().count(out::RechargeCard);
        c.link->clearReceived();
    }
    void reportCount(Customer& c) {
        send(*c.link, msg(in::WorkstationState, {"6"}) + msg(in::RemainingTime, {day(c.count)}));
    }
    void reportAmount(Customer& c) {
        send(*c.link, msg(in::WorkstationState, {"6"}) + msg(in::UserBalance, {QString::number(c.amount, 'f', 2)}));
    }
    void tick() { server->tmrStateUpdade_Timer(); }
    std::shared_ptr<clsWorkstation> recordOf(const Customer& c) const {
        for (const auto& e : colWorkstations)
            if (e.item->ComputerName == QStringLiteral("pc%1").arg(c.number)) return e.item;
        return nullptr;
    }

    // The workstation counts down for that long of the program's clock.
    static void plays(Customer& c, double days) {
        appclock::advance(qint64(std::llround(days * 86400000)));
        c.count -= days;
    }
    // The steps of the afternoon; a second passes before each.
    void step(int i) {
        appclock::advance(1000);
        switch (i) {
        case 0:
            a_.link = station(1);
            a_.session = member_ ? openMemberSession(*a_.link, "ann") : openCardSession(*a_.link, 123456);
            a_.count = 1.0;
            a_.running = true;
            send(*a_.link, msg(in::WorkstationState, {"6"}));  // it starts to count
            break;
        case 1: plays(a_, 0.1), reportCount(a_); break;
        case 2: tick(); break;
        case 3:
            sellAnHour();
            ASSERT_TRUE(a_.link->waitForReceived(out::RechargeCard));
            takeInSales(a_);
            break;
        case 4: plays(a_, 0.01), reportCount(a_); break;
        case 5: tick(); break;
        case 6: {
            const int before = colWorkstations.count();
            a_.link->close();
            a_.link.reset();
            FakeWorkstation::waitUntil([&] { return colWorkstations.count() == before - 1; });
            break;
        }
        case 7: sellAnHour(); break;
        case 8: comeBack(a_); break;
        case 9: plays(a_, 0.05), reportCount(a_); break;
        case 10: tick(); break;
        case 11:
            plays(a_, 0.01);
            send(*a_.link, msg(in::RemainingTime, {day(a_.count)}) + msg(in::WorkstationState, {"2"}));
            a_.running = false;
            tick();
            break;
        case 12:
            b_.link = station(2);
            b_.session = openPostPaidSession(*b_.link);
            b_.running = true;
            break;
        case 13: b_.amount = 12.5, reportAmount(b_); break;
        case 14:
            send(*b_.link, msg(in::WorkstationState, {"2"}));
            b_.running = false;
            tick();
            break;
        case 15:
            if (const auto r = recordOf(b_)) modFunctions::subSessionPay(*r);
            break;
        }
    }
    static constexpr int kSteps = 16;

    // Back on a new connection; a session still running is resumed, and its
    // workstation reports what it counts.
    void comeBack(Customer& c) {
        c.link = station(c.number);
        if (!c.running) return;
        send(*c.link, QByteArray(in::SessionResume) +
                          QStringLiteral("6#1#%1#%2#").arg(c.session).arg(c.number == 1 ? kind() : QStringLiteral("1")).toLatin1() +
                          E);
        if (c.number == 1) reportCount(c);
        else reportAmount(c);
    }
    // The program killed and started again: its memory is gone, the
    // database stays, and every workstation that was connected comes back.
    void killAndRestart() {
        server.reset();
        colWorkstations.clear();
        startServer();
        for (Customer* c : {&a_, &b_}) {
            if (!c->link) continue;
            takeInSales(*c);  // what reached it before the kill
            comeBack(*c);
        }
    }
    void freshDay() {
        for (const char* table : {"cards", "clients", "journ_sessions", "journ_income", "session_counts", "session_sales"})
            dbMain.run(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        addCard({123456, 1.0});
        addMember({"ann", "pw", 1.0});
        a_ = Customer{1};
        b_ = Customer{2};
    }

    bool member_ = false;
    Customer a_, b_;
};

TEST_F(KillAtEveryStep, EverySaleIsBookedOnceAndEveryAccountAsItsCountSays) {
    for (const bool member : {false, true}) {
        for (int kill = -1; kill < kSteps; ++kill) {
            SCOPED_TRACE(testing::Message() << (member ? "member" : "card") << ", killed after step " << kill);
            member_ = member;
            freshDay();
            for (int i = 0; i < kSteps; ++i) {
                step(i);
                if (i == kill) killAndRestart();
            }
            // 1.0, played to 0.9, an hour sold and taken in, 0.01 played, an
            // hour sold while away, 0.05 and 0.01 played.
            EXPECT_NEAR(a_.count, 0.83 + kHour, 1e-12);
            EXPECT_NEAR(credit(), 0.83 + 2 * kHour, 1e-6);
            EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM journ_income WHERE Type = ?"), member ? 4 : 2).toInt(), 2);
            EXPECT_NEAR(value(QStringLiteral("SELECT SUM(Time) FROM journ_income WHERE Type = ?"), member ? 4 : 2).toDouble(),
                        2 * kHour, 1e-12);
            EXPECT_EQ(count(QStringLiteral("journ_sessions")), 2);
            EXPECT_EQ(dbMain.scalar(QStringLiteral("SELECT COUNT(*) FROM journ_sessions WHERE date_end IS NULL")).toInt(), 0);
            // The post-paid session's amount once; paid unless the kill came
            // between its end and the payment (its workstation, done, does not
            // come back to name it; the row waits in the journal, owed).
            const auto income = dbMain.query(QStringLiteral("SELECT income, paid FROM journ_income WHERE Type = 1"));
            ASSERT_EQ(income.count(), 1);
            EXPECT_NEAR(income.value(0, 0).toDouble(), 12.5, 0.005);
            EXPECT_EQ(income.value(0, 1).toInt() != 0, kill != 14);
            for (Customer* c : {&a_, &b_})
                if (c->link) c->link->close();
            FakeWorkstation::waitUntil([] { return colWorkstations.isEmpty(); });
        }
    }
}
