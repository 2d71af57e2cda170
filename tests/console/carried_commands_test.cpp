// The commands of the console given to a workstation's tile while that
// workstation is back from a broken link on a new connection and its
// resume waits for the old, half-open one to fall silent: the tile is the
// old connection's. Each command either reaches the customer (carried to
// the new connection and done once it takes the session) or is refused in
// a box that says why; none goes to the dead link as if done. Before, every
// one of them went to the old connection only, without a word.
#include "console_fixture.h"

#include "console/frm_wksn_shutdown.h"
#include "core/clock.h"
#include "core/resources.h"
#include "core/settings.h"
#include "core/user.h"
#include "database/db_main.h"
#include "database/journal.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace {
using namespace protocol;
QByteArray bare(const char* tag) { return QByteArray(tag) + E; }

// The start of a box's text, up to its seconds (its second insertion).
QString boxStart(qint32 text) {
    const QString whole = modFunctions::funLoadResString(text, QStringLiteral("PC-1"), QStringLiteral("\x01"));
    return whole.left(whole.indexOf(u'\x01'));
}

struct CommandsWhileAResumeWaits : ConsoleTest {
    std::unique_ptr<FakeWorkstation> old, back;
    qint32 id = 0;
    void SetUp() override {
        ConsoleTest::SetUp();
        appclock::freezeMonotonic(1000000);
        places(4);
        objCurrentUser.AccessCards = objCurrentUser.AccessClients = objCurrentUser.AccessJournals = true;
        objCurrentUser.Passwd = QStringLiteral("Secret");
        addCard({111111, 0.5});
        old = station(1);
        ASSERT_GT(boxStart(11125).size(), 20);
        ASSERT_GT(boxStart(11126).size(), 20);
    }
    // A card session on the workstation that holds pc1's tile.
    void playing() {
        id = openCardSession(*old, 111111);
        report(*old, 6);
        server->tmrStateUpdade_Timer();
    }
    // pc1's link breaks half-open: it is back at once on a new connection,
    // whose resume waits; pc1's tile is still the old connection's.
    void comeBack() {
        back = station(1);
        send(*back, QByteArray(in::SessionResume) + QStringLiteral("6#1#%1#2#").arg(id).toLatin1() + E +
                        msg(in::WorkstationState, {"6"}));
        console->ucWorkstations_Click(1);
        ASSERT_EQ(objSelectedWorkstation, recordOf(*old));
        old->clearReceived();
        back->clearReceived();
        env.presenter.boxes.clear();
    }
    // The old connection falls silent: the new one takes the session, and
    // the tile.
    void decide() {
        fallSilent(*old);
        server->tmrStateUpdade_Timer();
        FakeWorkstation::settle(30);
        old = std::move(back);
        console->ucWorkstations_Click(1);
        ASSERT_EQ(objSelectedWorkstation, recordOf(*old));
    }
    QString lastBox() const { return env.presenter.last() ? env.presenter.last()->text : QString(); }
    // The commands a connection got since it was last cleared.
    static QList<QByteArray> commands(const FakeWorkstation& w) {
        FakeWorkstation::settle(30);
        return tags(w);
    }
    void press(int button) { console->cmdWksnButtons_Click(button); }
};
}  // namespace

// The commands of the customer's session: the old connection is sent each
// all the same, the operator is told it is carried, and the new connection
// gets it once it has taken the session. An end of use (also with the
// account disabled) ends the session as the workstation answers it.
TEST_F(CommandsWhileAResumeWaits, ACommandOfTheSessionIsCarriedToTheNewConnection) {
    const struct {
        const char* what;
        const char* tag;
        std::function<void()> give;
    } cases[] = {
        {"pause", out::PauseWksn, [this] { press(5); }},
        {"play", out::UnPauseWksn, [this] { press(8); }},
        {"go on with new credit", out::ResumeWksn, [this] { press(7); }},
        {"pause and lock", out::PauseLocKWksn, [this] { console->mnuWksnLockOne_Click(); }},
        {"follow", out::PauseFollowWksn, [this] { console->mnuWksnFollowOne_Click(); }},
        {"end use", out::SessionClose,
         [this] {
             env.presenter.answer(modMessageManager::kYes);
             press(4);
         }},
        {"disable the account and end use", out::SessionClose,
         [this] {
             env.presenter.answer(modMessageManager::kYes);
             press(10);
         }},
    };
    playing();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        comeBack();
        c.give();
        EXPECT_TRUE(lastBox().startsWith(boxStart(11125))) << lastBox().toStdString();
        EXPECT_EQ(commands(*old), QList<QByteArray>{c.tag}) << "the old connection is sent it all the same";
        EXPECT_TRUE(commands(*back).isEmpty()) << "nothing before the new connection has taken the session";
        const qint32 session = id;
        decide();
        EXPECT_EQ(commands(*old), QList<QByteArray>{c.tag}) << "the new connection is told once it took the session";
        if (QByteArrayView(c.tag) == out::SessionClose) {
            // The workstation ends as told; the next case plays a new session.
            report(*old, 2);
            EXPECT_FALSE(sessionEnd(session).isNull());
            EXPECT_EQ(recordOf(*old)->SessionID, -1);
            if (QLatin1String(c.what).startsWith(QLatin1String("disable")))
                EXPECT_FALSE(dbMain.scalar(QStringLiteral("SELECT active FROM cards WHERE ID = 111111")).toBool());
            dbMain.run(QStringLiteral("UPDATE cards SET active = ?"), true);
            playing();
        }
    }
}

// The commands of the machine are refused in a box that names the
// workstation and says why: nothing goes to either connection, no dialog
// opens, no session or sale is made, and the chat line keeps its text.
TEST_F(CommandsWhileAResumeWaits, ACommandOfTheMachineIsRefusedAloud) {
    const struct {
        const char* what;
        std::function<void()> give;
    } cases[] = {
        {"activate", [this] { press(0); }},
        {"block",
         [this] {
             env.presenter.answer(modMessageManager::kYes);
             press(2);
         }},
        {"free session", [this] { press(3); }},
        {"recharge", [this] { press(9); }},
        {"chat", [this] {
             page.txtWksnChat->setText(QStringLiteral("hello"));
             press(13);
         }},
        {"self-service pre-paid start", [this] { press(14); }},
        {"forced connection", [this] { console->mnuWksnConnect_Click(); }},
        {"shutdown", [this] {
             frmWksnShutdown dialog(window.get());
             ASSERT_TRUE(dialog.optWho[0]->isChecked());
             dialog.txtPassword->setText(QStringLiteral("Secret"));
             dialog.cmdQuit_Click();
         }},
    };
    playing();
    comeBack();
    const qint64 sessions = dbMain.scalar(QStringLiteral("SELECT COUNT(*) FROM journ_sessions")).toLongLong();
    const qint64 sales = dbMain.scalar(QStringLiteral("SELECT COUNT(*) FROM journ_income")).toLongLong();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        env.presenter.boxes.clear();
        c.give();
        EXPECT_TRUE(lastBox().startsWith(boxStart(11126))) << lastBox().toStdString();
        EXPECT_TRUE(commands(*old).isEmpty());
        EXPECT_TRUE(commands(*back).isEmpty());
    }
    EXPECT_TRUE(dialogsOpened.isEmpty());
    EXPECT_EQ(page.txtWksnChat->text(), QStringLiteral("hello"));
    EXPECT_FALSE(page.chkWksnConnect->isChecked());
    EXPECT_EQ(dbMain.scalar(QStringLiteral("SELECT COUNT(*) FROM journ_sessions")).toLongLong(), sessions);
    EXPECT_EQ(dbMain.scalar(QStringLiteral("SELECT COUNT(*) FROM journ_income")).toLongLong(), sales);
    EXPECT_EQ(recordOf(*old)->SessionID, id);
    // Once the new connection has taken the session, they go to it.
    decide();
    press(0);
    EXPECT_EQ(commands(*old), QList<QByteArray>{QByteArray(out::ActivateWksn)});
}

// A post-paid session paid at the counter while its resume waits: the
// payment is the counter's, and the new connection is told it (the
// settlement's messages) as its resume is decided.
TEST_F(CommandsWhileAResumeWaits, APaymentWhileTheResumeWaitsIsToldToTheNewConnection) {
    id = openPostPaidSession(*old);
    report(*old, 6);
    server->tmrStateUpdade_Timer();
    comeBack();
    record(1)->State = 4;
    intDefaultState = 2;
    press(1);
    EXPECT_TRUE(dbMain.scalar(QStringLiteral("SELECT paid FROM journ_income WHERE session_id = ?"), id).toBool());
    fallSilent(*old);
    server->tmrStateUpdade_Timer();
    EXPECT_TRUE(back->waitForReceived(bare(out::ActivateWksn) + bare(out::EmptySerialzdUsr)));
}
