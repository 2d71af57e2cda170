// The journal row of a session from its open to its close: the rows, the
// SessionID message, the events, the record's reset, and what a close does
// after its commit.
#include "support/session_fixture.h"

#include "core/clock.h"
#include "core/statusbar.h"
#include "core/user.h"
#include "database/db_main.h"
#include "database/journal.h"
#include "server/lockdown.h"
#include "server/recharge_selection.h"
#include "support/fake_remote_registry.h"

using namespace protocol;
using SessionOpenClose = SessionTest;

TEST_F(SessionOpenClose, EachKindWritesItsRowAndOnlyAPostPaidSessionAnIncomeRow) {
    appclock::setNow(fromDayNumber(45500.5));
    objCurrentUser.login = QStringLiteral("nok");
    addCard({123456});
    addMember({"ann"});
    auto w = station(1);
    const auto rec = record(1);
    const struct {
        const char* type;
        const char* account;
        qint32 card;
        const char* login;
    } cases[] = {{"2", "123456", 123456, ""}, {"4", "ann", 0, "ann"}, {"1", "", 0, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        events.clear();
        request(*w, c.type, "pw", c.account, "6");
        const qint32 id = rec->SessionID;
        ASSERT_GT(id, 0);
        EXPECT_EQ(rec->StickySessionID, id);
        EXPECT_TRUE(w->received().contains(msg(out::SessionID, {QString::number(id)})));
        const auto row = dbMain.query(
            QStringLiteral("SELECT card_id, client_login, date_start, type, login, computer_name, date_end FROM journ_sessions WHERE ID = ?"), id);
        ASSERT_EQ(row.count(), 1);
        EXPECT_EQ(row.value(0, 0).toInt(), c.card);
        EXPECT_EQ(row.value(0, 1).toString(), QString::fromLatin1(c.login));
        EXPECT_DOUBLE_EQ(row.value(0, 2).toDouble(), 45500.5);
        EXPECT_EQ(row.value(0, 3).toString(), QString::fromLatin1(c.type));
        EXPECT_EQ(row.value(0, 4).toString(), QStringLiteral("nok"));
        EXPECT_EQ(row.value(0, 5).toString(), QStringLiteral("pc1"));  // a resume is taken from it at once
        EXPECT_TRUE(row.value(0, 6).isNull());
        ASSERT_GE(events.size(), 3);  // 54, 10, 16
        EXPECT_EQ(events[1].type, 10);
        EXPECT_EQ(events[1].session, id);
        EXPECT_EQ(events[1].card, c.card);
        EXPECT_EQ(events[1].login, QString::fromLatin1(c.login));
        EXPECT_EQ(events[1].label, QStringLiteral("Session opened on PC-1"));
        EXPECT_EQ(events[2].type, 16);
        EXPECT_EQ(events[2].label, QStringLiteral("Session connected: PC-1"));
        modFunctions::subSessionClose(*rec);
    }
    const auto income = dbMain.query(QStringLiteral("SELECT session_id, Type, date_stamp, login, income, paid FROM journ_income"));
    ASSERT_EQ(income.count(), 1);
    EXPECT_EQ(income.value(0, 0).toInt(), rec->StickySessionID);
    EXPECT_EQ(income.value(0, 1).toInt(), 1);
    EXPECT_DOUBLE_EQ(income.value(0, 2).toDouble(), 45500.5);
    EXPECT_EQ(income.value(0, 3).toString(), QStringLiteral("nok"));
    EXPECT_TRUE(income.value(0, 4).isNull());
    objCurrentUser = clsUser{};
}

TEST_F(SessionOpenClose, AFreeSessionHoldsNoAccountSoThePreviousCardKeepsItsCredit) {
    addCard({123456, 0.5});
    auto w = station(1);
    const auto rec = record(1);
    openCardSession(*w, 123456);
    playTo(*w, 0.25);
    server->tmrStateUpdade_Timer();
    send(*w, msg(in::WorkstationState, {"2"}));
    server->tmrStateUpdade_Timer();
    ASSERT_EQ(rec->SessionID, -1);
    EXPECT_NEAR(cardCredit(123456), 0.25, 1e-12);

    events.clear();
    modFunctions::subSessionOpenFree(*rec);
    EXPECT_TRUE(w->waitForReceived(msg(out::SessionFree) + msg(out::SessionID, {QString::number(rec->SessionID)})));
    EXPECT_EQ(eventTypes(), QList<qint32>({10, 18}));
    EXPECT_EQ(events[1].label, QStringLiteral("บริการฟรี : PC-1"));
    EXPECT_EQ(value("SELECT type FROM journ_sessions WHERE ID = ?", rec->SessionID).toInt(), 3);
    EXPECT_EQ(rec->SessionType, 3);
    EXPECT_EQ(rec->CurrentCard->ID, 0);
    EXPECT_EQ(value("SELECT card_id FROM journ_sessions WHERE ID = ?", rec->SessionID).toInt(), 0);
    send(*w, msg(in::WorkstationState, {"7"}) + msg(in::UserID, {"123456"}) + msg(in::RemainingTime, {"0.01"}));
    server->tmrStateUpdade_Timer();
    EXPECT_NEAR(cardCredit(123456), 0.25, 1e-12);
    EXPECT_EQ(value("SELECT card_id FROM journ_sessions WHERE ID = ?", rec->SessionID).toInt(), 0);
}

TEST_F(SessionOpenClose, CloseActsOnceKeepsTheStickyIdentifierAndNeedsTheDatabase) {
    auto w = station(1);
    const auto rec = record(1);
    const qint32 id = openPostPaidSession(*w);
    rec->UnlimitedPlay = true;
    rec->Status = 2;
    colStatusBarMessages.clear();
    modFunctions::funStatusBarMessageAdd(QStringLiteral("chat"), 2, QStringLiteral("WKSN_MSG_020000000001"));

    blnDBOpen = false;
    modFunctions::subSessionClose(*rec);
    EXPECT_EQ(rec->SessionID, id);
    blnDBOpen = true;

    events.clear();
    appclock::setNow(fromDayNumber(45500.75));
    modFunctions::subSessionClose(*rec);
    modFunctions::subSessionClose(*rec);
    EXPECT_EQ(rec->SessionID, -1);
    EXPECT_EQ(rec->StickySessionID, id);
    EXPECT_EQ(rec->Status, 1);
    EXPECT_FALSE(rec->UnlimitedPlay);
    EXPECT_TRUE(colStatusBarMessages.isEmpty());
    EXPECT_DOUBLE_EQ(sessionEnd(id).toDouble(), 45500.75);
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].type, 11);
    EXPECT_EQ(events[0].session, id);
    EXPECT_EQ(events[0].label, QStringLiteral("Session closed on PC-1"));
    EXPECT_TRUE(w->received().isEmpty());  // nothing is sent
}

TEST_F(SessionOpenClose, CloseUnloadsTheRechargeDialogOnlyForItsOwnAccount) {
    addCard({111111});
    addCard({222222});
    addMember({QStringLiteral("ann")});
    auto w = station(1);
    const auto rec = record(1);
    int unloads = 0;
    dialoghooks::unloadRecharge = [&] { ++unloads; };
    const struct {
        const char* what;
        bool memberSession;  // else a session of card 111111; member "ann"
        dialoghooks::RechargeAccount shown;
        qint32 selectedCard;  // what the selection globals hold meanwhile
        const char* selectedLogin;
        int unloaded;
    } cases[] = {
        {"another card's dialog", false, {1, 222222, {}}, 222222, "", 0},
        {"no dialog account", false, {}, 0, "", 0},
        {"the card's dialog", false, {1, 111111, {}}, 111111, "", 1},
        {"a member's dialog open while objSelectedCard still names the closing card: stays open", false,
         {2, 0, QStringLiteral("bob")}, 111111, "bob", 0},
        {"the card's dialog although the globals name others since", false, {1, 111111, {}}, 222222, "ann", 1},
        {"the member's dialog", true, {2, 0, QStringLiteral("ann")}, 0, "ann", 1},
        {"a card's dialog open while objSelectedClient still names the closing member: stays open", true,
         {1, 222222, {}}, 222222, "ann", 0},
        {"a self-service balance", false, {3, 0, QStringLiteral("PC-1")}, 111111, "", 0},
    };
    for (const auto& c : cases) {
        unloads = 0;
        if (c.memberSession) openMemberSession(*w, QStringLiteral("ann"));
        else openCardSession(*w, 111111);
        blnRechargeOpen = true;
        dialoghooks::rechargeAccount = c.shown;
        objSelectedCard = std::make_shared<clsCard>();
        objSelectedCard->ID = c.selectedCard;
        objSelectedClient = std::make_shared<clsClient>();
        objSelectedClient->login = QString::fromLatin1(c.selectedLogin);
        modFunctions::subSessionClose(*rec);
        EXPECT_EQ(unloads, c.unloaded) << c.what;
    }
    dialoghooks::rechargeAccount = {};
}

TEST_F(SessionOpenClose, TheLockDownIsReappliedAfterTheCommit) {
    FakeRemoteRegistry reg;
    reg.machine(QStringLiteral("pc1")).connectResults = {53, 53};  // unreachable: an information box
    struct Presenter : modMessageManager::Presenter {
        QList<bool> inTransaction;
        qint16 show(const modMessageManager::MessageBoxSpec&) override {
            inTransaction << dbMain.inTransaction();
            return 1;
        }
    } presenter;
    auto w = station(1);
    const auto rec = record(1);
    const qint32 id = openPostPaidSession(*w);
    rec->AllowLockdown = 1;
    rec->UserRightsUnlocked = true;
    modMessageManager::setPresenter(&presenter);
    modFunctions::subSessionClose(*rec);
    modMessageManager::setPresenter(&env.presenter);
    EXPECT_GE(reg.machine(QStringLiteral("pc1")).connectAttempts, 1);
    EXPECT_EQ(presenter.inTransaction, QList<bool>({false}));
    EXPECT_FALSE(rec->UserRightsUnlocked);
    EXPECT_FALSE(sessionEnd(id).isNull());
}

TEST_F(SessionOpenClose, ANewRequestEndsASessionTheWorkstationStillHeld) {
    addCard({111111});
    addCard({222222});
    auto w = station(1);
    const qint32 first = openCardSession(*w, 111111);
    // The workstation starts again before the next tick has seen the end.
    const qint32 second = openCardSession(*w, 222222);
    EXPECT_NE(first, second);
    EXPECT_FALSE(sessionEnd(first).isNull());
    EXPECT_TRUE(sessionEnd(second).isNull());
    EXPECT_EQ(record(1)->SessionID, second);
}

TEST_F(SessionOpenClose, ARefusedRequestDoesNotMoveAHeldSessionOntoAnotherAccount) {
    addCard({111111, 0.5});
    addCard({222222, 0.5});
    auto a = station(1), b = station(2);
    const qint32 mine = openCardSession(*a, 111111);
    openCardSession(*b, 222222);
    send(*a, msg(in::WorkstationState, {"6"}));
    send(*b, msg(in::WorkstationState, {"9"}));  // paused: b's credit is not written meanwhile
    server->tmrStateUpdade_Timer();

    // Workstation a asks for b's card while its own session still runs.
    request(*a, QStringLiteral("2"), QString(), QStringLiteral("222222"), QStringLiteral("6"));
    EXPECT_TRUE(a->received().contains(refusal(4)));
    send(*a, msg(in::RemainingTime, {"0.1"}));
    server->tmrStateUpdade_Timer();
    EXPECT_DOUBLE_EQ(cardCredit(222222), 0.5);  // b's card is b's
    EXPECT_EQ(value(QStringLiteral("SELECT card_id FROM journ_sessions WHERE ID = ?"), mine).toInt(), 111111);
    EXPECT_FALSE(sessionEnd(mine).isNull());  // a asked for a new session: its own is over
}

// A session opened before its workstation named its computer: the names,
// when they come, go into its row at once, so that the same workstation,
// back on a new connection before the server noticed the old one dead,
// resumes it (no pass has to have seen the names first). A row's names are
// never written over by a later report.
TEST_F(SessionOpenClose, ARowTakesTheNamesOfItsWorkstationWhenTheyComeAfterTheOpen) {
    addCard({123456, 0.5});
    const auto namesOf = [](qint32 id) {
        const auto row = dbMain.query(QStringLiteral("SELECT computer_name, workstation_name FROM journ_sessions WHERE ID = ?"), id);
        return row.value(0, 0).toString() + u'/' + row.value(0, 1).toString();
    };
    auto w = connectWorkstation();
    const qint32 id = openCardSession(*w, 123456);
    EXPECT_EQ(namesOf(id), QStringLiteral("/"));
    playTo(*w, 0.4);
    server->tmrStateUpdade_Timer();
    send(*w, msg(in::WorkstationName, {"PC-1"}) +
                 msg(in::ComputerName, {"pc1", "user", "0", "020000000001"}));
    EXPECT_EQ(namesOf(id), QStringLiteral("pc1/PC-1"));
    send(*w, msg(in::WorkstationName, {"Other"}) + msg(in::ComputerName, {"pc1", "user", "0", "020000000001"}));
    EXPECT_EQ(namesOf(id), QStringLiteral("pc1/PC-1"));

    // The link breaks; the workstation is back before the break is seen.
    fallSilent(*w);
    auto again = station(1);
    send(*again, QByteArray(in::SessionResume) + QStringLiteral("6#1#%1#2#").arg(id).toLatin1() + E);
    playTo(*again, 0.3);
    server->tmrStateUpdade_Timer();
    ASSERT_EQ(colWorkstations.count(), 1);  // the dead connection dropped
    EXPECT_EQ(colWorkstations.at(1)->SessionID, id);
    EXPECT_NEAR(cardCredit(123456), 0.3, 1e-12);
}

// A names report that changes no name of the record still gives its row the
// names it lacks: here the first report set the name and then failed on a
// later field (the row got nothing), and the session has not run (no pass
// writes its names).
TEST_F(SessionOpenClose, ARowWithoutNamesTakesThemFromAReportThatRepeatsTheRecordsName) {
    addCard({123456, 0.5});
    auto w = connectWorkstation();
    const qint32 id = openCardSession(*w, 123456);
    w->sendRaw(msg(in::ComputerName, {"pc1", "user", "not a number", "020000000001"}));
    ASSERT_TRUE(w->waitForReceived(msg(out::DisableWksn, {"1"})));
    EXPECT_EQ(record(1)->ComputerName, QStringLiteral("pc1"));
    send(*w, msg(in::ComputerName, {"pc1", "user", "0", "020000000001"}));
    EXPECT_EQ(value("SELECT computer_name FROM journ_sessions WHERE ID = ?", id).toString(), QStringLiteral("pc1"));
}
