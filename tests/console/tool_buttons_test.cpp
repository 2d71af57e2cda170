// The single-workstation tool buttons: what each sends, asks and opens, the
// record a command keeps across its boxes and dialogs, the chat line and the
// force-connected box.
#include "console_fixture.h"

#include "console/tile_accessible.h"
#include "core/clock.h"
#include "core/constants.h"
#include "core/conversions.h"
#include "core/resources.h"
#include "core/settings.h"
#include "core/user.h"
#include "database/db_main.h"
#include "database/journal.h"
#include "dialogs/dialog_openers.h"
#include "server/recharge_selection.h"
#include "support/tab_walk.h"

#include <QAccessible>
#include <QCheckBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {
using namespace protocol;

struct ToolButtons : ConsoleTest {
    std::unique_ptr<FakeWorkstation> w;
    void SetUp() override {
        ConsoleTest::SetUp();
        places(2);
        w = station(1);
        console->ucWorkstations_Click(1);
        objCurrentUser.AccessCards = objCurrentUser.AccessClients = objCurrentUser.AccessJournals = true;
    }
    void press(int button) { console->cmdWksnButtons_Click(button); }
    // The bytes the workstation received for the command: at least `expected`
    // bytes are waited for (nothing expected: a short while).
    QByteArray got(qsizetype expected = 0) {
        const auto bytes = [this] {
            QByteArray b = w->received();
            return b.replace(QByteArray(out::ServerHeartBeat) + E, QByteArray());
        };
        if (expected > 0) FakeWorkstation::waitUntil([&] { return bytes().size() >= expected; }, 3000);
        else FakeWorkstation::settle(40);
        const QByteArray result = bytes();
        w->clearReceived();
        return result;
    }
    void expectGot(const QByteArray& expected) { EXPECT_EQ(got(expected.size()), expected); }
    static QByteArray bare(const char* tag) { return QByteArray(tag) + E; }
};
}  // namespace

TEST_F(ToolButtons, ThePaymentSettlesTheRowAndSendsTheDefaultStateAndTheCustomersEndTogether) {
    const qint32 id = openPostPaidSession(*w);
    record(1)->State = 4;
    intDefaultState = 2;
    press(1);
    expectGot(bare(out::ActivateWksn) + bare(out::EmptySerialzdUsr));
    EXPECT_TRUE(dbMain.scalar(QStringLiteral("SELECT paid FROM journ_income WHERE session_id = ?"), id).toBool());
    EXPECT_EQ(record(1)->StickySessionID, -1);

    // Cancelling, with the blocked default state.
    const qint32 second = openPostPaidSession(*w);
    intDefaultState = 3;
    press(15);
    expectGot(bare(out::LockWksn) + bare(out::EmptySerialzdUsr));
    EXPECT_EQ(dbMain.scalar(QStringLiteral("SELECT income FROM journ_income WHERE session_id = ?"), second).toDouble(), 0);
}

// A post-paid session shows one amount on its tile, in what a reader hears
// of the tile, on the panel, and in the row its payment settles: the amount
// booked. Its workstation reported 5.00 and then, again and again, 0.01 (an
// amount booked is never lowered: the row keeps 5.00), or 1,000 (no more
// than the dearest tariff charges for the time passed), or 6.00 only with
// its end (booked by the very tick that shows the end and the payment). The
// tile and the panel showed the last report, 0.01, and the payment settled
// 5.00; a rise came on screen a tick after the payment was offered. A report
// the row did not take is logged once, with both figures.
TEST_F(ToolButtons, APostPaidSessionShowsTheAmountItsPaymentSettles) {
    dbMain.run(QStringLiteral("INSERT INTO recharges (caption, time, price, type_postpaid_ss, usage_order) "
                              "VALUES ('1 h', ?, 30, -1, 1)"),
               1.0 / 24);
    const struct {
        const char* last;  // reported after 5.00 was booked
        int before;        // how often before the end, a tick after each
        const char* said;  // why the log says the row did not take it (none: taken)
    } cases[] = {{"0.01", 3, "an amount booked is never lowered"},
                 {"1000", 3, "no more than the time since could cost"},
                 {"6.00", 0, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.last);
        const qint32 id = openPostPaidSession(*w);
        const auto row = [id](const char* column) {
            return value(QStringLiteral("SELECT %1 FROM journ_income WHERE session_id = ?").arg(QLatin1String(column)), id);
        };
        appclock::advance(10 * 60000);
        send(*w, msg(in::WorkstationState, {"6"}) + msg(in::ConnectedTime, {modGlobalFunctions::funDblToStr(10.0 / 1440)}) +
                     msg(in::UserBalance, {"5.00"}));
        server->tmrStateUpdade_Timer();
        ASSERT_DOUBLE_EQ(row("income").toDouble(), 5.0);
        for (int i = 0; i < c.before; ++i) {
            appclock::advance(1000);
            send(*w, msg(in::UserBalance, {QLatin1String(c.last)}));
            server->tmrStateUpdade_Timer();
        }
        appclock::advance(1000);
        send(*w, msg(in::UserBalance, {QLatin1String(c.last)}) + msg(in::WorkstationState, {"4"}));
        server->tmrStateUpdade_Timer();

        const float held = row("income").toFloat();
        if (QLatin1String(c.last) == QLatin1String("0.01")) EXPECT_FLOAT_EQ(held, 5.0f);
        if (QLatin1String(c.last) == QLatin1String("6.00")) EXPECT_FLOAT_EQ(held, 6.0f);
        const QString shown = modGlobalFunctions::funFormatAmount(held, strMonetaryFormat, conConstRecord, strMonetarySymbol);
        EXPECT_EQ(tile(1)->CustomerInfo(), res(10189) + u' ' + shown);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(tile(1))->text(QAccessible::Description),
                  res(10203) + QStringLiteral(", ") + res(10189) + u' ' + shown + QStringLiteral(", \\\\pc1"));
        EXPECT_EQ(page.lblWksnSel[5]->text(), u' ' + shown);
        ASSERT_TRUE(page.cmdWksnButtons[1]->isVisible());
        QTest::mouseClick(page.cmdWksnButtons[1], Qt::LeftButton);
        EXPECT_TRUE(row("paid").toBool());
        EXPECT_FLOAT_EQ(row("income").toFloat(), held);
        send(*w, msg(in::WorkstationState, {"2"}));
        server->tmrStateUpdade_Timer();

        // Once, however often it came, with both figures: the row's as it
        // was when the report was first not taken.
        const QRegularExpression line(
            QStringLiteral("session %1 of .* reported an amount due of %2; its income row holds ([0-9.]+) \\((.*)\\)")
                .arg(id)
                .arg(QString::number(QByteArray(c.last).toDouble(), 'f', 2)));
        QList<std::pair<double, QString>> said;
        for (auto m = line.globalMatch(env.logText()); m.hasNext();) {
            const auto found = m.next();
            said.append({found.captured(1).toDouble(), found.captured(2)});
        }
        ASSERT_EQ(said.size(), c.said ? 1 : 0);
        if (!c.said) continue;
        EXPECT_EQ(said[0].second, QLatin1String(c.said));
        // 5.00; or 5.00 and about one tariff's price, a second on.
        if (QLatin1String(c.last) == QLatin1String("0.01")) EXPECT_EQ(said[0].first, 5.0);
        else EXPECT_NEAR(said[0].first, 35, 1);
    }
}

TEST_F(ToolButtons, BlockAndCloseAskFirstAndSendOnlyOnYes) {
    env.presenter.answer(modMessageManager::kNo);
    press(2);
    env.presenter.answer(modMessageManager::kNo);
    press(4);
    EXPECT_EQ(got(), QByteArray());
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>({29, 31}));
    env.presenter.answer(modMessageManager::kYes);
    press(2);
    env.presenter.answer(modMessageManager::kYes);
    press(4);
    expectGot(bare(out::LockWksn) + bare(out::SessionClose));
    press(0);
    press(5);
    press(8);
    press(6);  // a click on the pause choices does nothing
    expectGot(bare(out::ActivateWksn) + bare(out::PauseWksn) + bare(out::UnPauseWksn));
    press(7);
    expectGot(bare(out::ResumeWksn));
    EXPECT_FALSE(page.cmdWksnButtons[7]->isEnabled());
}

TEST_F(ToolButtons, ACommandKeepsTheWorkstationItStartedWithAcrossItsQuestion) {
    auto other = station(2);
    // While the question is open the refresh moves the selection.
    env.presenter.whileOpen = [this](const auto&) { console->ucWorkstations_Click(2); };
    env.presenter.answer(modMessageManager::kYes);
    press(2);
    expectGot(bare(out::LockWksn));
    FakeWorkstation::settle(20);
    EXPECT_TRUE(tags(*other).isEmpty());

    // The workstation goes while the question is open: nothing is sent, and
    // the command fails instead of reaching the one now in its tile.
    console->ucWorkstations_Click(1);
    env.presenter.whileOpen = [this](const auto& box) {
        if (box.number != 31) return;
        w->close();
        FakeWorkstation::waitUntil([] { return colWorkstations.count() == 1; });
        console->subUpdateUIWorkstations();
    };
    env.presenter.answer(modMessageManager::kYes);
    press(4);
    env.presenter.whileOpen = nullptr;
    EXPECT_EQ(env.presenter.numbers().last(), 44);
    FakeWorkstation::settle(20);
    EXPECT_TRUE(tags(*other).isEmpty());
}

TEST_F(ToolButtons, AFreeSessionIsInUseAtOnce) {
    record(1)->State = 2;
    press(3);
    EXPECT_EQ(record(1)->State, 7);
    EXPECT_EQ(record(1)->SessionType, 3);
    EXPECT_GT(record(1)->SessionID, 0);
    EXPECT_TRUE(got(40).startsWith(bare(out::SessionFree)));
}

TEST_F(ToolButtons, DisablingTheCardInUseAsksOnlyAboutClosingTheSession) {
    addCard({123456});
    openCardSession(*w, 123456);
    record(1)->State = 6;
    env.presenter.answer(modMessageManager::kNo);
    press(10);
    EXPECT_FALSE(dbMain.scalar(QStringLiteral("SELECT active FROM cards WHERE ID = 123456")).toBool());
    EXPECT_FALSE(record(1)->CurrentCard->Active);
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>({31}));
    EXPECT_EQ(got(), QByteArray());  // the session goes on
    EXPECT_GT(record(1)->SessionID, 0);

    // A card the table does not hold: no question.
    record(1)->CurrentCard->ID = 654321;
    press(10);
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>({31}));
    // The database closed: no question, no change.
    blnDBOpen = false;
    press(10);
    blnDBOpen = true;
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>({31}));

    // Another kind of session: the question, and the close on Yes.
    record(1)->SessionType = 5;
    env.presenter.answer(modMessageManager::kYes);
    press(10);
    expectGot(bare(out::SessionClose));
}

TEST_F(ToolButtons, RechargeAndHistoryOpenTheirDialogOnTheRunningSessionsOwnAccount) {
    addCard({123456});
    openCardSession(*w, 123456);
    bool disabledWhileOpen = false;
    dialogs::openers().showRecharge = [&](QWidget*, qint32 type) {
        dialogsOpened << QStringLiteral("recharge %1").arg(type);
        disabledWhileOpen = !page.cmdWksnButtons[9]->isEnabled() && !page.mnuWksnCrdRecharge->isEnabled();
    };
    press(9);
    EXPECT_EQ(dialogsOpened, QStringList({"recharge 1"}));
    EXPECT_EQ(objSelectedCard.get(), record(1)->CurrentCard.get());
    EXPECT_TRUE(disabledWhileOpen);
    EXPECT_TRUE(page.cmdWksnButtons[9]->isEnabled());
    press(11);
    EXPECT_EQ(dialogsOpened.last(), QStringLiteral("history 1"));

    // Post-paid in state 8 has no account to recharge: no dialog.
    record(1)->SessionType = 1;
    press(9);
    EXPECT_EQ(dialogsOpened.size(), 2);
    EXPECT_TRUE(page.cmdWksnButtons[9]->isEnabled());
}

TEST_F(ToolButtons, ThePrePaidStartSellsTimeOrGivesTheWorkstationBack) {
    record(1)->State = 2;
    dialogs::openers().showRecharge = [](QWidget*, qint32 type) {
        if (type == 3) objSelectedClient->TimeCredit = 1.0 / 24;
    };
    press(14);
    EXPECT_EQ(record(1)->SelfServicePrePaid->TimeCredit, 1.0 / 24);
    EXPECT_TRUE(record(1)->SelfServicePrePaid->Active);
    expectGot(bare(out::LockWksn) + encode(out::SessionOpen, {"5", "", "", ""}));

    dialogs::openers().showRecharge = [](QWidget*, qint32) {};
    press(14);
    expectGot(bare(out::LockWksn) + bare(out::ActivateWksn));

    // The workstation goes while the dialog is open: the failure path.
    dialogs::openers().showRecharge = [this](QWidget*, qint32) {
        w->close();
        FakeWorkstation::waitUntil([] { return colWorkstations.isEmpty(); });
        console->subUpdateUIWorkstations();
    };
    press(14);
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>({44}));
    EXPECT_TRUE(page.cmdWksnButtons[14]->isEnabled());
    EXPECT_TRUE(page.mnuWksnStartSelfServPrePaid->isEnabled());
}

TEST_F(ToolButtons, TheChatLineGoesWithoutTheEndTagAndEnterSendsIt) {
    QFocusEvent focus(QEvent::FocusIn);
    QCoreApplication::sendEvent(page.txtWksnChat, &focus);
    EXPECT_EQ(defaultButton, page.cmdWksnButtons[13]);
    objCurrentUser.login = QStringLiteral("nok");
    page.txtWksnChat->setText(QStringLiteral("hello") + QLatin1String(E) + QStringLiteral("!"));
    press(13);
    expectGot(encode(out::ChatMessage, {"hello!"}));
    EXPECT_TRUE(record(1)->ChatHistory.last().endsWith(QStringLiteral(" nok: hello!")));
    EXPECT_TRUE(page.txtWksnChat->text().isEmpty());
    const qsizetype lines = record(1)->ChatHistory.size();
    press(13);
    EXPECT_EQ(got(), QByteArray());
    EXPECT_EQ(record(1)->ChatHistory.size(), lines);
}

// A line typed for one workstation never goes to another: one chat line
// served every tile, and a line left in it for SIM-05 went to SIM-01 with
// the next line typed there ("helloone"). Each workstation keeps its own
// draft, back when its tile is chosen again, dropped once it has left.
TEST_F(ToolButtons, ALineTypedForOneWorkstationStaysWithItAndGoesToNoOther) {
    auto other = station(2);
    console->ucWorkstations_Click(2);
    page.txtWksnChat->setText(QStringLiteral("hello"));
    console->ucWorkstations_Click(1);
    tick();
    EXPECT_EQ(page.txtWksnChat->text(), QString());
    page.txtWksnChat->setText(QStringLiteral("one"));
    press(13);
    expectGot(encode(out::ChatMessage, {"one"}));
    FakeWorkstation::settle(20);
    EXPECT_FALSE(tags(*other).contains(QByteArray(out::ChatMessage)));

    console->ucWorkstations_Click(2);
    tick();
    EXPECT_EQ(page.txtWksnChat->text(), QStringLiteral("hello"));
    press(13);
    const QByteArray hello = encode(out::ChatMessage, {"hello"});
    FakeWorkstation::waitUntil([&] { return other->received().contains(hello); }, 3000);
    EXPECT_TRUE(other->received().contains(hello));
    EXPECT_EQ(got(), QByteArray());

    // Typed for a workstation that then leaves: gone with it.
    page.txtWksnChat->setText(QStringLiteral("bye"));
    console->ucWorkstations_Click(1);
    other->close();
    FakeWorkstation::waitUntil([] { return colWorkstations.count() == 1; });
    tick();
    auto back = station(2);
    console->ucWorkstations_Click(2);
    EXPECT_EQ(page.txtWksnChat->text(), QString());
}

// "Force cnx." acted on a mouse release only: Space, or a screen reader's
// Toggle, ticked the box, the next refresh unticked it, and nothing was
// asked or sent. Every way forces the connection as a click does: the
// question (message 32, naming the workstation), then "1"; again, "0"
// without a question; a No sends nothing and the box shows unticked.
TEST_F(ToolButtons, TheForceConnectedBoxAsksBeforeForcingAndShowsTheRecordsFlagByEveryWay) {
    record(1)->State = 6;
    console->subUpdateUIWorkstations();
    QCheckBox* box = page.chkWksnConnect;
    const auto reader = [box](const QString& action) {
        return [box, action] { QAccessible::queryAccessibleInterface(box)->actionInterface()->doAction(action); };
    };
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"a click", [box] { QTest::mouseClick(box, Qt::LeftButton); }},
        {"a right click", [box] { QTest::mouseClick(box, Qt::RightButton); }},
        {"Space", [box] { QTest::keyClick(box, Qt::Key_Space); }},
        {"the reader's Toggle", reader(QAccessibleActionInterface::toggleAction())},
        {"the reader's Press", reader(QAccessibleActionInterface::pressAction())}};
    for (const auto& [way, toggle] : ways) {
        SCOPED_TRACE(way);
        box->setFocus();
        env.presenter.boxes.clear();
        env.presenter.answer(modMessageManager::kYes);
        toggle();
        QCoreApplication::processEvents();
        expectGot(encode(out::ForceConnected, {"1"}));
        ASSERT_EQ(env.presenter.numbers(), QList<qint32>{32});
        EXPECT_TRUE(env.presenter.last()->text.startsWith(modFunctions::funLoadResString(11121, QStringLiteral("PC-1")) + QStringLiteral("\r\n")));
        EXPECT_TRUE(box->isChecked());
        EXPECT_TRUE(page.mnuWksnConnect->isChecked());
        tick();
        EXPECT_TRUE(box->isChecked());
        toggle();
        QCoreApplication::processEvents();
        expectGot(encode(out::ForceConnected, {"0"}));
        EXPECT_FALSE(box->isChecked());
        // Not forced and the question answered No: unchecked again.
        env.presenter.answer(modMessageManager::kNo);
        toggle();
        QCoreApplication::processEvents();
        EXPECT_EQ(got(), QByteArray());
        EXPECT_FALSE(box->isChecked());
        EXPECT_EQ(env.presenter.count(32), 2);
    }
}

TEST_F(ToolButtons, AnyMouseButtonOnButtonSixOpensThePauseChoicesRightAligned) {
    record(1)->State = 6;
    console->subUpdateUIWorkstations();
    QPushButton* six = page.cmdWksnButtons[6];
    QTest::mousePress(six, Qt::RightButton);
    QMenu* menu = page.mnuWksnPauseDropDown;
    ASSERT_TRUE(menu->isVisible());
    EXPECT_EQ(menu->defaultAction(), page.mnuWksnPauseOne);
    EXPECT_EQ(menu->geometry().right() + 1, six->mapToGlobal(QPoint(six->width(), 0)).x());
    EXPECT_TRUE(page.mnuWksnPauseOne->isEnabled());
    menu->hide();
}

// Button 6 opened the pause choices on a mouse press only: Space, Return and
// a screen reader's press reached it and did nothing. They open them too,
// the pause active, and the focus stays on the button (the mouse's press
// hands it to the chosen tile); a reader meets a button with a menu. The
// Menu key and Shift+F10 opened nothing, a reader's focus command failed on
// it, and Escape from its menu left the reader silent.
TEST_F(ToolButtons, TheKeyboardAndAScreenReaderOpenThePauseChoicesAsTheMouseDoes) {
    record(1)->State = 6;
    console->subUpdateUIWorkstations();
    window->show();
    QPushButton* six = page.cmdWksnButtons[6];
    QMenu* menu = page.mnuWksnPauseDropDown;
    EXPECT_EQ(QAccessible::queryAccessibleInterface(six)->role(), QAccessible::ButtonMenu);
    for (const auto& [way, open] : waysToOpenAMenuButton(six)) {
        SCOPED_TRACE(way.toStdString());
        six->setFocus();
        open();
        ASSERT_TRUE(menu->isVisible());
        EXPECT_EQ(menu->activeAction(), page.mnuWksnPauseOne);
        menu->hide();
        EXPECT_EQ(window->focusWidget(), six);
    }
    const QStringList faults = menuButtonReaderFaults(six, menu, page.cmdWksnButtons[5]);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

// Whatever the command, from a button, the menu bar or the force-connected
// box, and the answer to its question, the keyboard focus ends on the chosen
// tile, brought into view, never on a command button the next key would
// press. It went to tile 1, even scrolled out of view, while the chosen
// tile was another: a reader said "PC-0" while the menu bar's "เลิกใช้งาน"
// ended PC-1's session, and Down went on from PC-1.
TEST_F(ToolButtons, EveryCommandLeavesTheKeyboardFocusOnTheChosenTileInView) {
    places(24);
    auto first = station(0);  // "PC-0": PC-1 is place 2
    tick();
    ASSERT_EQ(tile(2)->Caption(), QStringLiteral("PC-1"));
    addCard({123456});
    openCardSession(*w, 123456);
    intActivateSelfServicePrePaid = 1;
    console->ucWorkstations_Click(2);
    const auto scrolledAway = [this] {
        page.fsbWksn->setValue(page.fsbWksn->maximum());
        QCoreApplication::processEvents();
        ASSERT_FALSE(tileaccessible::inView(tile(2)));
    };
    const auto onTheChosenTile = [this] {
        QCoreApplication::processEvents();
        EXPECT_EQ(window->focusWidget(), tile(2));
        EXPECT_TRUE(tileaccessible::inView(tile(2)));
    };
    struct Row {
        int button;
        qint16 state;
        int answer;  // to the command's question, 0 none
    };
    // The free session and the pre-paid start last: they end the card's session.
    const Row rows[] = {{0, 3, 0}, {2, 6, modMessageManager::kNo}, {2, 6, modMessageManager::kYes},
                        {4, 6, modMessageManager::kNo}, {5, 6, 0}, {7, 8, 0}, {8, 9, 0}, {9, 6, 0},
                        {10, 6, modMessageManager::kNo}, {11, 6, 0}, {3, 2, 0}, {14, 2, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.button);
        record(1)->State = row.state;
        record(1)->SessionType = 2;
        record(1)->RemainingTimeAparent = 0.01;
        tick();
        scrolledAway();
        QPushButton* button = page.cmdWksnButtons[row.button];
        ASSERT_TRUE(button->isVisible() && button->isEnabled());
        if (row.answer) env.presenter.answer(row.answer);
        QTest::mouseClick(button, Qt::LeftButton);
        tick();
        onTheChosenTile();
    }
    // The menu bar's items, the pause choices and the force-connected box.
    record(1)->State = 6;
    tick();
    // "Release the user rights" left the focus on the tile, out of view.
    for (QAction* item : {page.mnuWksnClose, page.mnuWksnBloc, page.mnuWksnPause, page.mnuWksnLockOne,
                          page.mnuWksnFollowOne, page.mnuWksnUserRelease}) {
        SCOPED_TRACE(item->objectName().toStdString());
        scrolledAway();
        if (item == page.mnuWksnUserRelease) tile(2)->setFocus();  // the menu bar keeps it there
        else page.cmdWksnButtons[6]->setFocus();
        if (item == page.mnuWksnClose || item == page.mnuWksnBloc) env.presenter.answer(modMessageManager::kNo);
        item->trigger();
        onTheChosenTile();
    }
    scrolledAway();
    QTest::mousePress(page.cmdWksnButtons[6], Qt::LeftButton);
    page.mnuWksnPauseDropDown->hide();
    onTheChosenTile();
    scrolledAway();
    page.chkWksnConnect->setFocus();
    env.presenter.answer(modMessageManager::kNo);
    QTest::keyClick(page.chkWksnConnect, Qt::Key_Space);
    onTheChosenTile();
    // The questions named the workstation they were about.
    for (const auto& box : env.presenter.boxes)
        if (box.number == 29 || box.number == 31 || box.number == 32)
            EXPECT_TRUE(box.text.startsWith(modFunctions::funLoadResString(11121, QStringLiteral("PC-1")) + QStringLiteral("\r\n")))
                << box.number << ": " << box.text.toStdString();
    EXPECT_GE(env.presenter.count(31), 3);
    // The keys go on from the chosen tile.
    QTest::keyClick(tile(2), Qt::Key_Down);
    EXPECT_TRUE(tile(3)->Active());
    EXPECT_EQ(window->focusWidget(), tile(3));
    // Dropping the connection, the last: the workstation goes.
    console->ucWorkstations_Click(2);
    scrolledAway();
    tile(2)->setFocus();
    page.mnuWksnKillConnect->trigger();
    onTheChosenTile();
}

TEST_F(ToolButtons, ASpaceAfterPausePressesNoButton) {
    addCard({123456});
    openCardSession(*w, 123456);
    record(1)->State = 6;
    tick();
    QTest::mouseClick(page.cmdWksnButtons[5], Qt::LeftButton);
    expectGot(bare(out::PauseWksn));
    report(*w, 9);
    tick();
    ASSERT_NE(window->focusWidget(), nullptr);
    QTest::keyClick(window->focusWidget(), Qt::Key_Space);
    EXPECT_TRUE(dialogsOpened.isEmpty());
    EXPECT_TRUE(env.presenter.boxes.isEmpty());
    EXPECT_EQ(got(), QByteArray());
}

// A workstation that names no adapter has a chat line of its own too: the
// line was kept by adapter only, and one without an adapter was sent
// nothing, without a word, whatever the operator typed for it.
TEST_F(ToolButtons, ALineTypedForAWorkstationWithoutAnAdapterReachesItAndNoOther) {
    auto bare = station(2, QStringLiteral("none"));
    FakeWorkstation::waitUntil([] { return colWorkstations.count() == 2; });
    console->ucWorkstations_Click(2);
    ASSERT_EQ(objSelectedWorkstation, recordOf(*bare));
    ASSERT_TRUE(objSelectedWorkstation->ComputerMacAddress.isEmpty());
    page.txtWksnChat->setText(QStringLiteral("hello"));
    console->ucWorkstations_Click(1);
    tick();
    EXPECT_EQ(page.txtWksnChat->text(), QString());
    console->ucWorkstations_Click(2);
    tick();
    EXPECT_EQ(page.txtWksnChat->text(), QStringLiteral("hello"));
    press(13);
    const QByteArray hello = encode(out::ChatMessage, {"hello"});
    FakeWorkstation::waitUntil([&] { return bare->received().contains(hello); }, 3000);
    EXPECT_TRUE(bare->received().contains(hello));
    EXPECT_EQ(page.txtWksnChat->text(), QString());
    EXPECT_EQ(got(), QByteArray());
}
