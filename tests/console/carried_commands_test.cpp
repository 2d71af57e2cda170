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
#include "server/workstation_server.h"

#include <QCheckBox>
#include <QCoreApplication>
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
    void comeBack(const QString& state = QStringLiteral("6")) {
        back = station(1);
        send(*back, QByteArray(in::SessionResume) + QStringLiteral("%1#1#%2#2#").arg(state).arg(id).toLatin1() + E +
                        msg(in::WorkstationState, {state}));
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
    // The commands a connection got since it was last cleared; `expected`
    // of them are waited for (a loaded machine delivers late), then a
    // moment more for any beyond them.
    static QList<QByteArray> commands(const FakeWorkstation& w, int expected = 0) {
        FakeWorkstation::waitUntil([&] { return tags(w).size() >= expected; });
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
        EXPECT_EQ(commands(*old, 1), QList<QByteArray>{c.tag}) << "the old connection is sent it all the same";
        EXPECT_TRUE(commands(*back).isEmpty()) << "nothing before the new connection has taken the session";
        const qint32 session = id;
        decide();
        EXPECT_EQ(commands(*old, 1), QList<QByteArray>{c.tag}) << "the new connection is told once it took the session";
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
    // Refused, a command leaves the focus on the chosen tile, as done.
    page.txtWksnChat->setFocus();
    press(14);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->focusWidget(), tile(1));
    // Once the new connection has taken the session, they go to it.
    decide();
    press(0);
    EXPECT_EQ(commands(*old, 1), QList<QByteArray>{QByteArray(out::ActivateWksn)});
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

// A question or dialog about the tile opened while the resume waits and
// answered after it was decided (the old connection fell silent while it
// was open): the command goes to the connection that took the session,
// where the customer sits. Before, the answer met the old connection gone
// and ended in an error box; the customer played on.
TEST_F(CommandsWhileAResumeWaits, AnAnswerGivenOnceTheResumeIsDecidedGoesToTheConnectionThatTookTheSession) {
    const auto decidedMeanwhile = [this] {
        fallSilent(*old);
        server->tmrStateUpdade_Timer();
        FakeWorkstation::settle(30);
        back->clearReceived();
    };
    const struct {
        const char* what;
        std::function<void()> give;
        QList<qint32> boxes;
        QByteArray tag;
    } cases[] = {
        {"block", [this] { press(2); }, {29}, out::LockWksn},
        {"end use", [this] { press(4); }, {31}, out::SessionClose},
        {"shutdown",
         [&] {
             frmWksnShutdown dialog(window.get());
             ASSERT_TRUE(dialog.optWho[0]->isChecked());
             dialog.txtPassword->setText(QStringLiteral("Secret"));
             decidedMeanwhile();
             dialog.cmdQuit_Click();
         },
         {},
         out::ShutdownWksn},
    };
    playing();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        comeBack();
        env.presenter.whileOpen = [&](const modMessageManager::MessageBoxSpec&) { decidedMeanwhile(); };
        env.presenter.answer(modMessageManager::kYes);
        c.give();
        env.presenter.whileOpen = nullptr;
        env.presenter.answers.clear();
        EXPECT_EQ(env.presenter.numbers(), c.boxes) << "no box but the question: " << lastBox().toStdString();
        const QList<QByteArray> got = commands(*back, 1);
        EXPECT_FALSE(got.isEmpty() || !got.first().startsWith(c.tag)) << (got.isEmpty() ? "" : got.first().constData());
        EXPECT_EQ(recordOf(*back)->SessionID, id);
        old = std::move(back);
        report(*old, 6);
    }
}

// The group console, and the shutdown of every workstation or of the unused
// ones, while pc1 comes back on a new connection and pc2 plays on: each
// command goes to pc2 as before, and for pc1 follows the rule of its tile,
// one box naming pc1 (the group's text, for every workstation it did not
// reach) and none for pc2. Before, pc1's old connection got each command as
// if done, without a word.
namespace {
struct GroupCommandsWhileAResumeWaits : CommandsWhileAResumeWaits {
    std::unique_ptr<FakeWorkstation> other;
    void SetUp() override {
        CommandsWhileAResumeWaits::SetUp();
        addCard({222222, 0.5});
        other = station(2);
        openCardSession(*other, 222222);
        console->fraWksnConsole_Click();
    }
    // Both report `state` (pc1 on its old connection, before the break).
    void both(int state) {
        report(*old, state);
        report(*other, state);
    }
    // The boxes shown since they were last cleared, but the questions.
    QStringList told() const {
        QStringList out;
        for (const auto& b : env.presenter.boxes)
            if (b.number == 0) out << b.text;
        return out;
    }
    static QString groupBox(qint32 text, const QString& names) {
        const QString whole = modFunctions::funLoadResString(text, names, QStringLiteral("\x01"));
        return whole.left(whole.indexOf(u'\x01'));
    }
    void shutDown(int target) {
        frmWksnShutdown dialog(window.get());
        dialog.optWho_Click(target);
        dialog.txtPassword->setText(QStringLiteral("Secret"));
        dialog.cmdQuit_Click();
    }
};
}  // namespace

TEST_F(GroupCommandsWhileAResumeWaits, ACommandOfTheSessionIsCarriedToTheNewConnection) {
    const struct {
        const char* what;
        int state;
        std::function<void()> give;
        QList<QByteArray> sent;
    } cases[] = {
        {"pause", 6, [this] { console->cmdConsoleButtons_Click(5); }, {out::PauseWksn}},
        {"pause and lock a paused session", 9, [this] { console->cmdConsoleButtons_Click(6); },
         {out::UnPauseWksn, out::PauseLocKWksn}},
        {"follow", 6, [this] { console->mnuWksnFollow_Click(); }, {out::PauseFollowWksn}},
        {"play", 10, [this] { console->mnuWksnPlay_Click(); }, {out::UnPauseWksn}},
        {"end use", 6,
         [this] {
             env.presenter.answer(modMessageManager::kYes);
             console->cmdConsoleButtons_Click(3);
         },
         {out::SessionClose}},
    };
    playing();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        both(c.state);
        comeBack(QString::number(c.state));
        console->fraWksnConsole_Click();
        c.give();
        other->waitForReceived(c.sent.last());
        EXPECT_EQ(commands(*other), c.sent) << "the others get it as before";
        EXPECT_EQ(told().size(), 1);
        EXPECT_TRUE(told().value(0).startsWith(groupBox(11127, QStringLiteral("PC-1")))) << told().value(0).toStdString();
        EXPECT_EQ(commands(*old, c.sent.size()), c.sent) << "the old connection is sent it all the same";
        EXPECT_TRUE(commands(*back).isEmpty());
        decide();
        EXPECT_EQ(commands(*old, c.sent.size()), c.sent) << "the new connection, once it took the session, as the group sends it";
        other->clearReceived();
    }
    // Told, the workstation ends its session.
    const qint32 session = id;
    report(*old, 2);
    EXPECT_FALSE(sessionEnd(session).isNull());
}

TEST_F(GroupCommandsWhileAResumeWaits, ACommandOfTheMachineIsRefusedForItAloudAndGoesToTheOthers) {
    const auto refused = [this](const char* what, const std::function<void()>& give, const QList<QByteArray>& sent) {
        SCOPED_TRACE(what);
        env.presenter.boxes.clear();
        for (FakeWorkstation* w : {old.get(), other.get(), back.get()}) w->clearReceived();
        give();
        other->waitForReceived(sent.last());
        EXPECT_EQ(commands(*other), sent) << "the others get it as before";
        EXPECT_EQ(told().size(), 1);
        EXPECT_TRUE(told().value(0).startsWith(groupBox(11128, QStringLiteral("PC-1")))) << told().value(0).toStdString();
        EXPECT_TRUE(commands(*old).isEmpty());
        EXPECT_TRUE(commands(*back).isEmpty());
    };
    // Its resume waits: the new connection has a record of its own.
    playing();
    report(*other, 6);
    comeBack();
    refused("block", [this] {
        env.presenter.answer(modMessageManager::kYes);
        console->cmdConsoleButtons_Click(1);
    }, {out::LockWksn});
    // Every workstation's shutdown reaches pc1 through its new connection:
    // no box.
    env.presenter.boxes.clear();
    other->clearReceived();
    shutDown(1);
    const QList<QByteArray> shutdown{out::ShutdownWksn};
    back->waitForReceived(shutdown.last());
    EXPECT_EQ(commands(*other), shutdown);
    EXPECT_EQ(commands(*back, 1), shutdown);
    EXPECT_TRUE(commands(*old).isEmpty());
    EXPECT_TRUE(told().isEmpty()) << told().value(0).toStdString();
    EXPECT_EQ(recordOf(*old)->SessionID, id);

    // An idle pc1 back while the café is full: its new connection waits
    // beyond the places, with no record.
    old.reset();
    back.reset();
    other.reset();
    ASSERT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.count() == 0; }));
    places(2);
    old = station(1);
    other = station(2);
    back = std::make_unique<FakeWorkstation>(server->listeningPort());
    ASSERT_TRUE(back->connectToServer());
    back->sendRaw(msg(in::WorkstationName, {"PC-1"}) +
                  msg(in::ComputerName, {"pc1", "user", "0", defaultMac(1)}) + msg(in::WorkstationState, {"2"}));
    ASSERT_TRUE(FakeWorkstation::waitUntil([&] { return server->heldApartFor(*recordOf(*old)).has_value(); }));
    const qint64 sessions = dbMain.scalar(QStringLiteral("SELECT COUNT(*) FROM journ_sessions")).toLongLong();
    both(3);
    refused("activate", [this] { console->cmdConsoleButtons_Click(0); }, {out::ActivateWksn});
    both(2);
    refused("free session", [this] { console->cmdConsoleButtons_Click(2); }, {out::SessionFree, out::SessionID});
    EXPECT_EQ(dbMain.scalar(QStringLiteral("SELECT COUNT(*) FROM journ_sessions")).toLongLong(), sessions + 1);
    EXPECT_EQ(recordOf(*old)->SessionID, -1);
    both(2);
    refused("shutdown of the unused", [this] { shutDown(2); }, shutdown);
    refused("shutdown of all", [this] { shutDown(1); }, shutdown);
}
