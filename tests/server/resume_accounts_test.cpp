// A resumed card or member session and the account it books: one account
// played on two workstations after a drop, and time the counter sold into a
// link that was already dead.
#include "support/session_fixture.h"

#include "core/registry_settings.h"
#include "core/resources.h"
#include "database/db_main.h"
#include "platform/registry_store.h"
#include "platform/sqlite_transaction.h"
#include "server/account_lookup.h"
#include "server/kept_counts.h"
#include "server/recharges.h"

#include <functional>

using namespace protocol;

namespace {
const double kHour = 1.0 / 24;

QByteArray resume(const QString& payload) { return QByteArray(in::SessionResume) + payload.toLatin1() + E; }
}  // namespace

class ResumeAccounts : public SessionTest {
protected:
    struct Account {
        bool member;
        QString kind() const { return member ? QStringLiteral("4") : QStringLiteral("2"); }
        QString key() const { return member ? QStringLiteral("ann") : QStringLiteral("123456"); }
        double credit() const { return member ? memberCredit("ann") : cardCredit(123456); }
    };
    // Workstation n runs a session on the account, reports `credit` running
    // and a pass books it.
    qint32 running(FakeWorkstation& w, const Account& a, double credit) {
        const qint32 id = a.member ? openMemberSession(w, "ann") : openCardSession(w, 123456);
        send(w, msg(in::WorkstationState, {"6"}) + msg(in::RemainingTime, {modGlobalFunctions::funDblToStr(credit)}));
        server->tmrStateUpdade_Timer();
        return id;
    }
    void drop(std::unique_ptr<FakeWorkstation>& w) {
        const int before = colWorkstations.count();
        w->close();
        w.reset();
        FakeWorkstation::waitUntil([&] { return colWorkstations.count() == before - 1; });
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
    // Workstation 3 ends the session `earlier_` while away: 0.2 used.
    void endEarlierSession(const Account& a) {
        auto w = station(3);
        send(*w, resume(QStringLiteral("2#0#%1#%2##0.2#0#0#45000.5#%3#0.2#").arg(earlier_).arg(a.kind(), a.key())));
        w->close();
        FakeWorkstation::waitUntil([] { return colWorkstations.count() == 0; });
    }
    qint32 earlier_ = 0;
    // The program killed and started again: what it held in memory is gone
    // (the workstations' records, what their sessions count from) and the
    // settings are read from the disk anew, the held-back ones once saved.
    // No session is closed: the new program finds its workstations gone.
    void killAndRestart() {
        regsettings::flush();
        server.reset();
        colWorkstations.clear();
        platform::RegistryStore::resetAll();
        keptcounts::load();  // as the program's start-up reads it, once the database is open
        startServer();
    }
    // What the machine hive keeps of the time sold not taken in.
    static QString keptText() {
        return modINIFileFunctions::GetRegSettings(resources::registryName(), QStringLiteral("Sessions"),
                                                   QStringLiteral("Time sold not taken in"), QString())
            .toString();
    }
    // The program killed, its hive's kept time of session `id` edited by
    // hand (`edit` gets that session's fields: ID, kind, card, start, credit,
    // login, the number of sales and the sales), and the program started.
    void killAndEditTheHive(qint32 id, const std::function<void(QStringList&)>& edit) {
        regsettings::flush();
        QStringList all = keptText().split(u'#');
        for (qsizetype i = 0; i + 7 <= all.size(); i += 7 + all.at(i + 6).toInt()) {
            if (all.at(i).toInt() != id) continue;
            QStringList one = all.mid(i, 7 + all.at(i + 6).toInt());
            edit(one);
            all = all.mid(0, i) + one + all.mid(i + 7 + all.at(i + 6).toInt());
            break;
        }
        modINIFileFunctions::SetRegSettings(resources::registryName(), QStringLiteral("Sessions"),
                                            QStringLiteral("Time sold not taken in"), all.join(u'#'));
        killAndRestart();
    }
    // An hour sold to the account as the recharge dialog sells it: to the
    // workstation its in-use test names, if any.
    void sellAnHour(const Account& a) {
        if (a.member) {
            clsClient c;
            c.login = QStringLiteral("ann");
            const auto target = sessionengine::workstationAt(modFunctions::funClientInUse(c, true));
            c.TimeCredit = (target ? target->CurrentClient->TimeCredit : memberCredit("ann")) + kHour;
            c.DateExpiry = 50000;
            modFunctions::subClientRecharge(c, 20, kHour, "t", target);
        } else {
            clsCard c;
            c.ID = 123456;
            const auto target = sessionengine::workstationAt(modFunctions::funCardInUse(c, true));
            c.TimeCredit = (target ? target->CurrentCard->TimeCredit : cardCredit(123456)) + kHour;
            c.DateExpiry = 50000;
            modFunctions::subCardRecharge(c, 20, kHour, "t", target);
        }
    }
};

// Workstation 1 runs a session and its link drops; workstation 2 opens a
// session on the same account (nobody holds it then) and goes on running or
// ends; workstation 1 comes back and resumes, running or ended. While
// workstation 2 holds the account, the resume is refused as a request for an
// account in use is, and books nothing: the two would write one account,
// whichever reported last. When workstation 2's session has ended, it has
// charged the account since: a running resume would book workstation 1's
// count, which knows nothing of that charge, over it, and is refused too; an
// ended resume takes the time used off the account as it stands now.
TEST_F(ResumeAccounts, AnAccountUsedOnAnotherWorkstationSinceIsNotWrittenOverByAResume) {
    const struct {
        bool member, resumeRunning, otherStillRunning;
        double expected;  // the account once workstation 1 has reported
    } cases[] = {
        {false, true, true, 0.75},   {false, true, false, 0.75},  {false, false, true, 0.75},
        {false, false, false, 0.45}, {true, true, true, 0.75},    {true, true, false, 0.75},
        {true, false, true, 0.75},   {true, false, false, 0.45},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.member ? "member" : "card") << (c.resumeRunning ? ", running" : ", ended")
                                        << " resume, other session " << (c.otherStillRunning ? "running" : "ended"));
        freshAccounts(1.0);
        const Account a{c.member};

        auto first = station(1);
        const qint32 id = running(*first, a, 0.9);
        drop(first);
        auto second = station(2);
        const qint32 other = running(*second, a, 0.75);
        ASSERT_NE(other, id);
        if (!c.otherStillRunning) {
            send(*second, msg(in::WorkstationState, {"2"}));
            server->tmrStateUpdade_Timer();
            ASSERT_EQ(record(1)->SessionID, -1);
        }
        ASSERT_DOUBLE_EQ(a.credit(), 0.75);

        auto again = station(1);
        const auto rec = newest();
        const QVariant end = sessionEnd(id);
        events.clear();
        send(*again, resume(c.resumeRunning ? QStringLiteral("6#1#%1#%2#").arg(id).arg(a.kind())
                                            : QStringLiteral("2#0#%1#%2##0.2#0#0#45000.5#%3#0.3#").arg(id).arg(a.kind(), a.key())));
        const bool refused = c.otherStillRunning || c.resumeRunning;
        EXPECT_EQ(events.isEmpty(), refused);
        // A running resume that is refused stops the workstation's count: it
        // would otherwise play on, booked nowhere.
        EXPECT_EQ(again->count(msg(out::SessionClose)), c.resumeRunning ? 1 : 0);
        if (c.resumeRunning) send(*again, msg(in::WorkstationState, {"6"}) + msg(in::RemainingTime, {"0.6"}));
        server->tmrStateUpdade_Timer();
        EXPECT_NEAR(a.credit(), c.expected, 1e-12);
        if (refused) {
            EXPECT_EQ(rec->SessionID, -1);
            EXPECT_DOUBLE_EQ(sessionEnd(id).toDouble(), end.toDouble());
        }
        if (c.otherStillRunning) {
            clsCard card;
            card.ID = 123456;
            clsClient member;
            member.login = QStringLiteral("ann");
            const qint16 holder = c.member ? modFunctions::funClientInUse(member, true) : modFunctions::funCardInUse(card, true);
            EXPECT_EQ(sessionengine::workstationAt(holder), record(1));
            send(*second, msg(in::RemainingTime, {"0.7"}));
            server->tmrStateUpdade_Timer();
            EXPECT_NEAR(a.credit(), 0.7, 1e-12);
        }
        again->close();
        if (second) second->close();
        FakeWorkstation::waitUntil([] { return colWorkstations.isEmpty(); });
    }
}

// The counter sold an hour while the workstation's link was already dead
// (before the server noticed), or after the drop: the workstation never took
// it in. The account keeps it however the session goes on: not resumed, or
// resumed ended or running, its workstation's figures below the sale. A
// workstation that did take it in before its link died reports it, and it is
// not counted twice. A sale into the dead link that the counter deleted
// before the resume (the account back where the workstation counts from)
// stops nothing: the running resume is taken, without it.
TEST_F(ResumeAccounts, TimeSoldThatTheWorkstationNeverTookInIsKeptThroughTheResume) {
    enum Resume { Never, Ended, Running };
    const struct {
        const char* what;
        bool member;
        bool soldAfterTheDrop;
        bool takenInBefore;  // the workstation reported the sale before the drop
        Resume resume;
        double expected;
        bool dropUnseen = false;  // back on a new connection before the server saw the old one dead
        double takenBack = 0;  // at the counter after the drop was seen (the sale deleted, or lowered)
        bool killed = false;   // the program killed and started again before the workstation comes back
        bool soldAfterTheRestart = false;
    } cases[] = {
        {"card, dead link, no resume", false, false, false, Never, 0.25 + kHour},
        {"card, dead link, ended resume", false, false, false, Ended, 0.249 + kHour},
        {"card, dead link, running resume", false, false, false, Running, 0.249 + kHour},
        {"member, dead link, running resume", true, false, false, Running, 0.249 + kHour},
        {"card, sold after the drop, running resume", false, true, false, Running, 0.249 + kHour},
        {"member, sold after the drop, running resume", true, true, false, Running, 0.249 + kHour},
        {"card, taken in before the drop, running resume", false, false, true, Running, 0.249 + kHour},
        {"member, dead link, running resume before the drop is seen", true, false, false, Running, 0.249 + kHour, true},
        {"card, dead link, the sale deleted, running resume", false, false, false, Running, 0.249, false, kHour},
        {"member, dead link, the sale deleted, running resume", true, false, false, Running, 0.249, false, kHour},
        {"card, dead link, half the sale taken back, running resume", false, false, false, Running, 0.249 + kHour / 2,
         false, kHour / 2},
        {"card, dead link, killed before the drop is seen, running resume", false, false, false, Running, 0.249 + kHour,
         true, 0, true},
        {"member, dead link, killed before the drop is seen, running resume", true, false, false, Running, 0.249 + kHour,
         true, 0, true},
        {"card, dead link, killed after the drop was seen, running resume", false, false, false, Running, 0.249 + kHour,
         false, 0, true},
        {"member, taken in before the drop, killed before it is seen, running resume", true, false, true, Running,
         0.249 + kHour, true, 0, true},
        {"card, dead link, killed before the drop is seen, sold again after the restart, running resume", false, false,
         false, Running, 0.249 + 2 * kHour, true, 0, true, true},
        {"card, dead link, killed before the drop is seen, ended resume", false, false, false, Ended, 0.249 + kHour, true,
         0, true},
        {"member, dead link, killed before the drop is seen, the sale deleted, running resume", true, false, false, Running,
         0.249, true, kHour, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        freshAccounts(0.5);
        const Account a{c.member};
        auto w = station(1);
        const qint32 id = running(*w, a, 0.25);
        if (!c.soldAfterTheDrop) sellAnHour(a);  // the link is dead: the workstation takes nothing in
        if (c.takenInBefore) {
            send(*w, msg(in::RemainingTime, {modGlobalFunctions::funDblToStr(0.25 + kHour)}));
            server->tmrStateUpdade_Timer();
        }
        if (!c.dropUnseen) drop(w);
        if (c.killed) killAndRestart();
        if (c.soldAfterTheDrop) sellAnHour(a);
        EXPECT_NEAR(a.credit(), 0.25 + kHour, 1e-12);
        if (c.soldAfterTheRestart) sellAnHour(a);
        if (c.takenBack > 0) {  // as the recharge deletion takes the time back
            dbMain.run(QStringLiteral("UPDATE %1 SET time_credit = time_credit - ?")
                           .arg(c.member ? QStringLiteral("clients") : QStringLiteral("cards")),
                       c.takenBack);
        }

        auto again = station(1);  // an unseen drop: the resume drops the old connection
        const QString used = QStringLiteral("0.001");
        const QString reported = modGlobalFunctions::funDblToStr(c.takenInBefore ? 0.249 + kHour : 0.249);
        if (c.resume == Ended) {
            send(*again, resume(QStringLiteral("2#0#%1#%2##0.1#0#0#45000.5#%3#%4#").arg(id).arg(a.kind(), a.key(), used)));
        } else if (c.resume == Running) {
            send(*again, resume(QStringLiteral("6#1#%1#%2#").arg(id).arg(a.kind())));
            EXPECT_EQ(newest()->SessionID, id);
            EXPECT_EQ(again->count(msg(out::SessionClose)), 0);
            send(*again, msg(in::WorkstationState, {"6"}) + msg(in::RemainingTime, {reported}));
        }
        server->tmrStateUpdade_Timer();
        EXPECT_NEAR(a.credit(), c.expected, 1e-12);
        if (c.resume == Running) {
            // And once the session ends, on the account as it was booked.
            send(*again, msg(in::RemainingTime, {modGlobalFunctions::funDblToStr(c.takenInBefore ? 0.2 + kHour : 0.2)}) +
                             msg(in::WorkstationState, {"2"}));
            server->tmrStateUpdade_Timer();
            EXPECT_EQ(newest()->SessionID, -1);
            EXPECT_NEAR(a.credit(), c.expected - 0.049, 1e-12);
        }
        if (c.killed) {
            // Ended in order, the session keeps nothing for a later start.
            killAndRestart();
            auto third = station(1);
            send(*third, resume(QStringLiteral("6#1#%1#%2#").arg(id).arg(a.kind())));
            send(*third, msg(in::WorkstationState, {"6"}) + msg(in::RemainingTime, {"0.1"}));
            server->tmrStateUpdade_Timer();
            EXPECT_NEAR(a.credit(), 0.1, 1e-12);
            third->close();
        }
        again->close();
        FakeWorkstation::waitUntil([] { return colWorkstations.isEmpty(); });
    }
}

// The account of a session away from the server changed without another
// session holding it: lowered (an earlier session's ended resume took its
// time off, or the counter lowered it) or raised at the counter. The
// workstation's count knows of neither: a running resume is refused when
// the account holds less than it counts from, and keeps what was added on
// top of its reports.
TEST_F(ResumeAccounts, AnAccountChangedWhileItsSessionWasAwayIsNotWrittenOver) {
    enum Change { EarlierSessionEnded, Lowered, Raised };
    const struct {
        const char* what;
        bool member;
        Change change;
        bool refused;
        double expected;
        bool soldIntoTheDeadLink = false;  // not taken in: not what the workstation counts from
    } cases[] = {
        {"card, an earlier session's ended resume", false, EarlierSessionEnded, true, 0.7},
        {"member, an earlier session's ended resume", true, EarlierSessionEnded, true, 0.7},
        {"card, lowered at the counter", false, Lowered, true, 0.1},
        {"member, lowered at the counter past time sold into the dead link", true, Lowered, true, 0.1, true},
        {"member, raised at the counter", true, Raised, false, 1.2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        freshAccounts(1.0);
        const Account a{c.member};
        // An earlier session on the account, on workstation 3, dropped.
        auto third = station(3);
        earlier_ = running(*third, a, 0.95);
        drop(third);
        auto w = station(1);
        const qint32 id = running(*w, a, 0.9);
        if (c.soldIntoTheDeadLink) sellAnHour(a);
        drop(w);
        const QString table = c.member ? QStringLiteral("clients") : QStringLiteral("cards");
        switch (c.change) {
        case EarlierSessionEnded: endEarlierSession(a); break;
        case Lowered: dbMain.run(QStringLiteral("UPDATE %1 SET time_credit = 0.1").arg(table)); break;
        case Raised: dbMain.run(QStringLiteral("UPDATE %1 SET time_credit = 1.5").arg(table)); break;
        }

        auto again = station(1);
        send(*again, resume(QStringLiteral("6#1#%1#%2#").arg(id).arg(a.kind())));
        EXPECT_EQ(newest()->SessionID, c.refused ? -1 : id);
        EXPECT_EQ(again->count(msg(out::SessionClose)), c.refused ? 1 : 0);
        send(*again, msg(in::WorkstationState, {"6"}) + msg(in::RemainingTime, {"0.6"}));
        server->tmrStateUpdade_Timer();
        EXPECT_NEAR(a.credit(), c.expected, 1e-12);
        again->close();
        FakeWorkstation::waitUntil([] { return colWorkstations.isEmpty(); });
    }
}

// The hive's kept time edited by hand or damaged: the program starts, and the
// workstation's running resume books no more than the account held.
TEST_F(ResumeAccounts, AKeptCountTheHiveHoldsDamagedBooksNothingOfItsOwn) {
    const struct {
        const char* what;
        std::function<void(QStringList&)> edit;
    } cases[] = {
        {"a credit below none", [](QStringList& f) { f[4] = QStringLiteral("-5"); }},
        {"a credit beyond any account", [](QStringList& f) { f[4] = QStringLiteral("1e300"); }},
        {"a credit that is no number", [](QStringList& f) { f[4] = QStringLiteral("nan"); }},
        {"a sale beyond any account", [](QStringList& f) { f[7] = QStringLiteral("1e300"); }},
        {"more sales than it holds", [](QStringList& f) { f[6] = QStringLiteral("2147483647"); }},
        {"a sale below none", [](QStringList& f) { f[7] = QStringLiteral("-5"); }},
        {"garbage", [](QStringList& f) { f = {QStringLiteral("%"), QString(), QStringLiteral("x#1")}; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        freshAccounts(0.5);
        const Account a{false};
        auto w = station(1);
        const qint32 id = running(*w, a, 0.25);
        sellAnHour(a);  // into a dead link
        drop(w);
        killAndEditTheHive(id, c.edit);

        auto again = station(1);
        send(*again, resume(QStringLiteral("6#1#%1#%2#").arg(id).arg(a.kind())));
        send(*again, msg(in::WorkstationState, {"6"}) + msg(in::RemainingTime, {"0.01"}));
        server->tmrStateUpdade_Timer();
        EXPECT_LE(a.credit(), 0.25 + kHour + 1e-12);
        again->close();
        FakeWorkstation::waitUntil([] { return colWorkstations.isEmpty(); });
    }
}

// A hive edited to hold more closed sessions than a program keeps: the
// newest are kept, as a program keeps them, not every one it names (each
// save would write them all again).
TEST_F(ResumeAccounts, AHiveHoldingMoreCountsThanAProgramKeepsKeepsTheNewest) {
    freshAccounts(0.5);
    const int sessions = booking::kKeptCounts + 1;
    QStringList hive;
    {
        sqlite::Transaction tr(dbMain);
        for (int id = 1; id <= sessions; ++id) {
            dbMain.run(QStringLiteral("INSERT INTO journ_sessions (ID, type, card_id, date_start) VALUES (?, 2, 123456, ?)"),
                       id, 46000.0 + id);
            hive << QString::number(id) << QStringLiteral("2") << QStringLiteral("123456") << QString::number(46000 + id)
                 << QStringLiteral("0.2") << QString() << QStringLiteral("1") << QStringLiteral("0.01");
        }
        tr.commit();
    }
    regsettings::flush();
    modINIFileFunctions::SetRegSettings(resources::registryName(), QStringLiteral("Sessions"),
                                        QStringLiteral("Time sold not taken in"), hive.join(u'#'));
    killAndRestart();
    EXPECT_EQ(keptcounts::find({1, 2, 123456, {}, {}, 46001.0}), nullptr);
    EXPECT_NE(keptcounts::find({2, 2, 123456, {}, {}, 46002.0}), nullptr);
    EXPECT_NE(keptcounts::find({sessions, 2, 123456, {}, {}, 46000.0 + sessions}), nullptr);
    EXPECT_FALSE(keptText().startsWith(QStringLiteral("1#")));
}

// A workstation runs a session on the account and reports, on the same
// connection, an earlier session of the account (or the one it runs) ended
// while away. Its own session books its count over any time taken off the
// account: the ended resume is refused, as while another workstation holds
// the account, and the session books on.
TEST_F(ResumeAccounts, AnEndedResumeIsRefusedWhileItsWorkstationHoldsTheAccount) {
    for (const bool member : {false, true}) {
        for (const bool theHeldSession : {false, true}) {
            SCOPED_TRACE(testing::Message() << (member ? "member" : "card")
                                            << (theHeldSession ? ", the session held" : ", an earlier session"));
            freshAccounts(1.0);
            const Account a{member};
            auto w = station(1);
            const qint32 earlier = running(*w, a, 0.95);
            drop(w);
            w = station(1);
            const qint32 held = running(*w, a, 0.9);
            const qint32 ended = theHeldSession ? held : earlier;
            const QVariant end = sessionEnd(ended);
            events.clear();
            send(*w, resume(QStringLiteral("2#0#%1#%2##0.2#0#0#45000.5#%3#0.2#").arg(ended).arg(a.kind(), a.key())));
            EXPECT_TRUE(events.isEmpty());
            EXPECT_EQ(sessionEnd(ended), end);
            EXPECT_NEAR(a.credit(), 0.9, 1e-12);
            EXPECT_EQ(record(1)->SessionID, held);
            send(*w, msg(in::RemainingTime, {"0.85"}));
            server->tmrStateUpdade_Timer();
            EXPECT_NEAR(a.credit(), 0.85, 1e-12);
            w->close();
            FakeWorkstation::waitUntil([] { return colWorkstations.isEmpty(); });
        }
    }
}
