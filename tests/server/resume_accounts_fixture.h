#pragma once
// A card or member session and the account it books, as the workstation
// program plays it over the link: a session opened and reported running,
// drops, resumes running or ended, sales at the counter, and the program
// killed or shut down and started again. Credits are day numbers.
#include "support/session_fixture.h"

#include "core/clock.h"
#include "database/db_main.h"
#include "server/recharges.h"
#include "support/day_units.h"

using namespace protocol;

namespace {

}  // namespace

class ResumeAccounts : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        appclock::setNow(fromDayNumber(46000.5));  // time passes only as a case says
    }
    struct Account {
        bool member;
        QString kind() const { return member ? QStringLiteral("4") : QStringLiteral("2"); }
        QString key() const { return member ? QStringLiteral("ann") : QStringLiteral("123456"); }
        double credit() const { return member ? memberCredit("ann") : cardCredit(123456); }
    };
    // The workstation runs a session on the account, reports `credit`
    // running and a pass books it.
    qint32 running(FakeWorkstation& w, const Account& a, double credit) {
        const qint32 id = a.member ? openMemberSession(w, "ann") : openCardSession(w, 123456);
        report(w, credit);
        return id;
    }
    // The workstation plays down to `credit` and reports it: the program's
    // clock moves on by the fall from the count the server holds (nothing
    // for a rise), then a pass runs.
    void report(FakeWorkstation& w, double credit) {
        playTo(w, credit);
        server->tmrStateUpdade_Timer();
    }
    void resumeRunning(FakeWorkstation& w, qint32 id, const Account& a) {
        send(w, resume(QStringLiteral("6#1#%1#%2#").arg(id).arg(a.kind())));
    }
    // The workstation played `used` while away and reports its end: the
    // program's clock moves on by that time (what an ended resume books is
    // bounded by the time since the session's count), then the report.
    void resumeEnded(FakeWorkstation& w, qint32 id, const Account& a, double used, double end = 46000.6) {
        appclock::advance(std::llround(std::max(0.0, used) * 86'400'000));
        send(w, resume(QStringLiteral("2#0#%1#%2##0.2#0#0#%3#%4#%5#").arg(id).arg(a.kind(), day(end), a.key(), day(used))));
        server->tmrStateUpdade_Timer();
    }
    void drop(std::unique_ptr<FakeWorkstation>& w) {
        const int before = colWorkstations.count();
        w->close();
        w.reset();
        FakeWorkstation::waitUntil([&] { return colWorkstations.count() == before - 1; });
    }
    void closeAll(std::initializer_list<FakeWorkstation*> links) {
        for (FakeWorkstation* w : links)
            if (w) w->close();
        FakeWorkstation::waitUntil([] { return colWorkstations.isEmpty(); });
    }
    // Card 123456 and member ann, each with the credit, and nothing else.
    void freshAccounts(double credit) {
        dbMain.run(QStringLiteral("DELETE FROM cards"));
        dbMain.run(QStringLiteral("DELETE FROM clients"));
        addCard({123456, credit});
        addMember({"ann", "pw", credit});
    }
    // The record of the newest connection.
    std::shared_ptr<clsWorkstation> newest() const { return colWorkstations.at(colWorkstations.count()); }
    // The program killed and started again: what it held in memory is gone
    // (the workstations' records, their sessions' counts); what the database
    // holds stays. No session is closed: the new program finds its
    // workstations gone. In order, it closes every session first.
    void restart(bool inOrder) {
        if (inOrder)
            for (const auto& e : colWorkstations) modFunctions::subSessionClose(*e.item);
        server.reset();
        colWorkstations.clear();
        startServer();
    }
    // Card 123456 and member ann at `credit`; workstation 1 runs a session on
    // one of them, reported running at `running`.
    struct Started {
        Account a;
        std::unique_ptr<FakeWorkstation> w;
        qint32 id;
    };
    Started start(bool member, double credit, double running) {
        freshAccounts(credit);
        Started s{Account{member}, station(1), 0};
        s.id = this->running(*s.w, s.a, running);
        return s;
    }
    // An hour sold to the account, to its session if a workstation holds it.
    static qint32 sellAnHour(const Account& a) { return sell(123456, a.member ? QStringLiteral("ann") : QString(), kHour); }
    // Workstation 1's session on the card or member, running at `running`
    // of `credit`, is handed an hour; the workstation receives it, plays
    // `minutes` of its count (none: not yet reported) and its link drops.
    struct Away {
        Account a;
        qint32 id = 0;
        qint32 sale = 0;
    };
    Away handedThenAway(bool member, double minutes, double credit = 0.5, double running = 0.25) {
        auto [a, w, id] = start(member, credit, running);
        const qint32 sale = sellAnHour(a);
        EXPECT_TRUE(w->waitForReceived(out::RechargeCard));
        if (minutes > 0) play(*w, minutes, running + kHour - minutes * kMinute);
        drop(w);
        return {a, id, sale};
    }
};

