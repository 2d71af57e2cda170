// The group console: its commands reach only the states that allow them and
// only the workstations under group control; the free session; the status
// lines; the choice of some workstations in the selection pop-up; selecting
// the console.
#include "console_fixture.h"

#include "console/frm_wksn_selection_popup.h"
#include "core/clock.h"
#include "core/conversions.h"
#include "core/program_switches.h"
#include "core/resources.h"
#include "core/user.h"
#include "server/workstation_server.h"
#include "support/toggle_ways.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct GroupConsole : ConsoleTest {
    std::vector<std::unique_ptr<FakeWorkstation>> stations;
    // Workstation i + 1 in state i, for the states 0 to 11.
    void everyState() {
        places(12);
        for (int i = 1; i <= 12; ++i) {
            stations.push_back(station(i));
            record(i)->State = static_cast<qint16>(i - 1);
        }
        console->fraWksnConsole_Click();
    }
    // What each workstation received, by state: "5: Pause" lines. Waits
    // for what the test expects (a loaded machine delivers late), then a
    // moment more for anything beyond it.
    QStringList received(const QStringList& expected = {}) {
        FakeWorkstation::waitUntil([&] { return snapshot() == expected; });
        FakeWorkstation::settle(60);
        const QStringList out = snapshot();
        for (auto& s : stations) s->clearReceived();
        return out;
    }
    QStringList snapshot() const {
        QStringList out;
        for (size_t i = 0; i < stations.size(); ++i) {
            const QList<QByteArray> got = tags(*stations[i]);
            if (got.isEmpty()) continue;
            QStringList names;
            for (const QByteArray& t : got) names << QString::fromLatin1(t).remove(u'#').remove(QStringLiteral("%$&"));
            out << QStringLiteral("%1: %2").arg(i).arg(names.join(u' '));
        }
        return out;
    }
};
}  // namespace

TEST_F(GroupConsole, EachCommandReachesOnlyTheStatesThatAllowIt) {
    everyState();
    struct Row {
        int button;
        QStringList expected;
    };
    const Row rows[] = {
        {0, {"1: ActivateWksn", "3: ActivateWksn"}},
        {1, {"2: LockWksn", "4: LockWksn", "5: LockWksn", "6: LockWksn", "7: LockWksn", "8: LockWksn",
             "9: LockWksn", "10: LockWksn", "11: LockWksn"}},
        {3, {"5: SessionClose", "6: SessionClose", "7: SessionClose", "8: SessionClose", "9: SessionClose",
             "10: SessionClose", "11: SessionClose"}},
        {4, {"9: UnPauseWksn", "10: UnPauseWksn", "11: UnPauseWksn"}},
        {5, {"5: PauseWksn", "6: PauseWksn", "7: PauseWksn", "10: UnPauseWksn PauseWksn", "11: UnPauseWksn PauseWksn"}},
        {6, {"5: PauseLocKWksn", "6: PauseLocKWksn", "7: PauseLocKWksn", "9: UnPauseWksn PauseLocKWksn",
             "11: UnPauseWksn PauseLocKWksn"}},
        {7, {"5: PauseFollowWksn", "6: PauseFollowWksn", "7: PauseFollowWksn", "9: UnPauseWksn PauseFollowWksn",
             "10: UnPauseWksn PauseFollowWksn"}},
    };
    for (const Row& r : rows) {
        if (r.button == 1 || r.button == 3) env.presenter.answer(modMessageManager::kYes);
        console->cmdConsoleButtons_Click(r.button);
        EXPECT_EQ(received(r.expected), r.expected) << "button " << r.button;
    }
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>({60, 61}));
    EXPECT_EQ(env.presenter.boxes[0].defaultButton, 2);

    // A workstation outside group control gets nothing; answering No sends nothing.
    record(6)->AllowGroupControl = false;
    console->cmdConsoleButtons_Click(5);
    const QStringList paused{"6: PauseWksn", "7: PauseWksn", "10: UnPauseWksn PauseWksn", "11: UnPauseWksn PauseWksn"};
    EXPECT_EQ(received(paused), paused);
    env.presenter.answer(modMessageManager::kNo);
    console->cmdConsoleButtons_Click(3);
    EXPECT_EQ(received(), QStringList());
}

TEST_F(GroupConsole, TheFreeSessionOpensItsRowAtOnceAsAFreeService) {
    places(2);
    auto w = station(1);
    auto busy = station(2);
    record(1)->State = 2;
    record(2)->State = 6;
    console->cmdConsoleButtons_Click(2);
    EXPECT_EQ(record(1)->State, 7);
    EXPECT_EQ(record(1)->SessionType, 3);
    ASSERT_GT(record(1)->SessionID, 0);
    EXPECT_EQ(value(QStringLiteral("SELECT type FROM journ_sessions WHERE ID = ?"), record(1)->SessionID).toInt(), 3);
    EXPECT_TRUE(w->waitForReceived(protocol::out::SessionID));
    EXPECT_EQ(tags(*w).first(), QByteArray(protocol::out::SessionFree));
    EXPECT_EQ(record(2)->SessionID, -1);
}

TEST_F(GroupConsole, TheStatusLinesCountAndNameTheSessionThatEndsFirst) {
    places(3);
    std::vector<std::unique_ptr<FakeWorkstation>> ws;
    for (int i = 1; i <= 3; ++i) ws.push_back(station(i));
    appclock::setNow(fromDayNumber(45000.5));
    dteAppStart = 45000.5 - (1.0 + 5.0 / 60 + 9.0 / 3600) / 24;
    blnInternetConnected = true;
    record(1)->State = 3;
    record(2)->State = 6;
    record(2)->SessionType = 2;
    record(2)->RemainingTimeAparent = 0.5 / 24;
    record(3)->State = 9;
    record(3)->SessionType = 4;
    record(3)->RemainingTimeAparent = 0.25 / 24;
    // The sessions are held (no journal rows: nothing here writes them).
    record(2)->SessionID = 101;
    record(3)->SessionID = 102;
    const auto released = qScopeGuard([&] { record(2)->SessionID = record(3)->SessionID = -1; });
    console->fraWksnConsole_Click();
    EXPECT_EQ(page.lblConsoleSel[0]->text(), u' ' + res(10610));
    EXPECT_EQ(page.lblConsoleSel[1]->text(), QStringLiteral(" On: 01:05:09 - ") + res(10633) + QStringLiteral("2") +
                                                 res(10631) + QStringLiteral(" / 3 present"));
    EXPECT_EQ(page.lblConsoleSel[2]->text(), u' ' + res(10627));
    EXPECT_EQ(page.lblConsoleSel[3]->text(), QStringLiteral(" PC-3 - 00:15:00"));

    // Timed sessions held, none of them in use: the largest remaining time.
    record(2)->State = 4;
    record(3)->State = 4;
    console->subUpdateUIConsole();
    EXPECT_EQ(page.lblConsoleSel[3]->text(), QStringLiteral(" PC-2 - 00:30:00"));
    // Only unlimited sessions: nothing.
    record(2)->UnlimitedPlay = record(3)->UnlimitedPlay = true;
    blnInternetConnected = false;
    console->subUpdateUIConsole();
    EXPECT_EQ(page.lblConsoleSel[3]->text(), QString());
    EXPECT_EQ(page.lblConsoleSel[2]->text(), u' ' + res(10628));
}

// A session that has ended names no workstation as the one that ends first:
// its record keeps the session type and the last remaining time it reported.
TEST_F(GroupConsole, AnEndedSessionIsNoLongerTheOneThatEndsFirst) {
    places(2);
    addCard({123456, 1.0 / 24});
    auto a = station(1);
    auto b = station(2);
    openCardSession(*a, 123456);
    send(*a, msg(protocol::in::WorkstationState, {"6"}) + msg(protocol::in::RemTimeAparent, {"0.02"}));
    server->tmrStateUpdade_Timer();
    console->fraWksnConsole_Click();
    EXPECT_EQ(page.lblConsoleSel[3]->text(), QStringLiteral(" PC-1 - 00:28:48"));

    // The customer ends the session; the state tick closes it.
    send(*a, msg(protocol::in::WorkstationState, {"2"}));
    server->tmrStateUpdade_Timer();
    ASSERT_FALSE(sessionengine::holdsSession(*record(1)));
    console->subUpdateUIConsole();
    EXPECT_EQ(page.lblConsoleSel[3]->text(), QString());
}

TEST_F(GroupConsole, SomeWorkstationsAreChosenInThePopupUnderButtonEight) {
    places(3);
    std::vector<std::unique_ptr<FakeWorkstation>> ws;
    for (int i = 1; i <= 3; ++i) ws.push_back(station(i));
    // Two workstations of one name change together.
    send(*ws[2], msg(protocol::in::WorkstationName, {QStringLiteral("PC-1")}));
    console->fraWksnConsole_Click();
    EXPECT_FALSE(page.cmdConsoleButtons[8]->isEnabled());

    page.optConsoleWorkstationsSome->click();
    frmWksnSelectionPopup* popup = console->selectionPopup();
    ASSERT_TRUE(popup);
    EXPECT_TRUE(page.cmdConsoleButtons[8]->isEnabled());
    EXPECT_EQ(page.lblConsoleWksnControl->text(), res(10635));
    ASSERT_EQ(popup->lstWorkstations->count(), 3);
    EXPECT_EQ(popup->lstWorkstations->item(2)->text(), QStringLiteral("PC-1"));
    // A reader meets the window by its title, the tip of the button that
    // opens it (it met an unnamed window).
    EXPECT_EQ(QAccessible::queryAccessibleInterface(popup)->text(QAccessible::Name), res(10647));
    QPushButton* b = page.cmdConsoleButtons[8];
    EXPECT_EQ(popup->geometry().right() + 1, b->mapToGlobal(QPoint(b->width(), 0)).x());
    EXPECT_EQ(popup->geometry().top(), b->mapToGlobal(QPoint(0, b->height())).y());

    popup->lstWorkstations->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(record(1)->AllowGroupControl);
    EXPECT_FALSE(record(3)->AllowGroupControl);
    EXPECT_TRUE(record(2)->AllowGroupControl);
    QTest::keyClick(popup->lstWorkstations, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_FALSE(console->selectionPopup());
    EXPECT_TRUE(page.optConsoleWorkstationsSome->isChecked());

    // Everything ticked again: closing chooses all workstations.
    console->cmdConsoleButtons_Click(8);
    popup = console->selectionPopup();
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->lstWorkstations->item(0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(popup->lstWorkstations->item(2)->checkState(), Qt::Unchecked);
    popup->lstWorkstations->item(0)->setCheckState(Qt::Checked);
    popup->lstWorkstations->item(2)->setCheckState(Qt::Checked);
    QTest::keyClick(popup->lstWorkstations, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_TRUE(page.optConsoleWorkstationsAll->isChecked());
    EXPECT_FALSE(page.cmdConsoleButtons[8]->isEnabled());
    EXPECT_EQ(page.lblConsoleWksnControl->text(), res(10634));
    for (int i = 1; i <= 3; ++i) EXPECT_TRUE(record(i)->AllowGroupControl) << i;
}

TEST_F(GroupConsole, SelectingTheConsoleUnselectsTheTilesAndSetsTheMenusForGroupUse) {
    places(2);
    auto w = station(1);
    objCurrentUser.AccessUnblock = false;
    console->ucWorkstations_Click(1);
    ASSERT_TRUE(console->anyActiveTile());
    // A mouse press on the console's name selects it.
    QTest::mousePress(page.lblConsoleName, Qt::LeftButton);
    EXPECT_FALSE(console->anyActiveTile());
    EXPECT_TRUE(page.fraWksnConsoleControls->isVisible());
    EXPECT_FALSE(page.fraWksnControls->isVisible());
    for (QAction* hidden : {page.mnuWksnCrdRecharge, page.mnuWksnConnect, page.mnuWksnPaySession,
                            page.mnuWksnCancelPaySession, page.mnuWksnCrdDisable, page.mnuWksnCrdHistory,
                            page.mnuWksnStartSelfServPrePaid, page.mnuWksnUserRelease, page.mnuWksnKillConnect})
        EXPECT_FALSE(hidden->isVisible()) << hidden->objectName().toStdString();
    for (QAction* on : {page.mnuWksnClose, page.mnuWksnPause, page.mnuWksnLock, page.mnuWksnFollow, page.mnuWksnPlay,
                        page.mnuWksnActivate, page.mnuWksnBloc})
        EXPECT_TRUE(on->isEnabled()) << on->objectName().toStdString();
    EXPECT_FALSE(page.mnuWksnUnblock->isEnabled());
    EXPECT_TRUE(page.mnuWksnCloseDD->isVisible());
    EXPECT_FALSE(page.mnuWksnCrdRechargeDD->isVisible());
    EXPECT_TRUE(page.mnuWksnShutdownDD->isVisible());
    EXPECT_TRUE(page.mnu10->isVisible());
    // While the console is selected the refresh keeps its lines.
    page.lblConsoleSel[1]->clear();
    tick();
    EXPECT_FALSE(page.lblConsoleSel[1]->text().isEmpty());
}

// The group console's commands put the focus on the page's tab strip, where
// the next Right turned the page. The focus stays where the command was
// given: on its button, pressed by Space, or on the tile the menu bar's
// item was chosen over; a choice of all workstations made by closing the
// list of button 8, which turns that button off, puts it on that choice.
TEST_F(GroupConsole, TheCommandsLeaveTheFocusWhereTheyWereGiven) {
    everyState();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    for (int i = 0; i <= 7; ++i) {
        SCOPED_TRACE(i);
        QPushButton* b = page.cmdConsoleButtons[i];
        b->setFocus(Qt::TabFocusReason);
        env.presenter.answer(modMessageManager::kNo);  // buttons 1 and 3 ask
        QTest::keyClick(b, Qt::Key_Space);
        EXPECT_EQ(QApplication::focusWidget(), b);
    }
    env.presenter.answers.clear();
    for (QAction* item : {page.mnuWksnActivate, page.mnuWksnPause, page.mnuWksnPlay}) {
        SCOPED_TRACE(item->objectName().toStdString());
        tile(1)->setFocus(Qt::TabFocusReason);
        item->trigger();
        EXPECT_EQ(QApplication::focusWidget(), tile(1));
        EXPECT_FALSE(console->anyActiveTile());
    }
    const auto backInTheWindow = [this] {
        QCoreApplication::processEvents();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    };
    // Some workstations: the option, then a line unticked in the list.
    page.optConsoleWorkstationsSome->setFocus(Qt::TabFocusReason);
    QTest::keyClick(page.optConsoleWorkstationsSome, Qt::Key_Space);
    frmWksnSelectionPopup* popup = console->selectionPopup();
    ASSERT_TRUE(popup);
    popup->lstWorkstations->item(0)->setCheckState(Qt::Unchecked);
    QTest::keyClick(popup->lstWorkstations, Qt::Key_Escape);
    backInTheWindow();
    ASSERT_TRUE(page.optConsoleWorkstationsSome->isChecked());
    EXPECT_EQ(QApplication::focusWidget(), page.optConsoleWorkstationsSome);
    // Button 8's list closed with every line ticked again: all workstations.
    page.cmdConsoleButtons[8]->setFocus(Qt::TabFocusReason);
    QTest::keyClick(page.cmdConsoleButtons[8], Qt::Key_Space);
    popup = console->selectionPopup();
    ASSERT_TRUE(popup);
    popup->lstWorkstations->item(0)->setCheckState(Qt::Checked);
    QTest::keyClick(popup->lstWorkstations, Qt::Key_Return);
    backInTheWindow();
    ASSERT_TRUE(page.optConsoleWorkstationsAll->isChecked());
    EXPECT_EQ(QApplication::focusWidget(), page.optConsoleWorkstationsAll);
}

// Whatever a click ticks in the choice of workstations, Space and a screen
// reader's Toggle and Press tick, with the same workstations under group
// control; each line tells a reader whether it is ticked. A reader's Toggle
// only selected the line, which said nothing of its box.
TEST_F(GroupConsole, EachWorkstationOfTheChoiceTicksByEveryWayAsByAClickAndSaysWhetherItIsTicked) {
    places(3);
    std::vector<std::unique_ptr<FakeWorkstation>> ws;
    for (int i = 1; i <= 3; ++i) ws.push_back(station(i));
    record(2)->AllowGroupControl = false;
    // Which workstations are under group control, then as they were for the next way.
    const auto controlled = [this] {
        QStringList seen;
        for (int i = 1; i <= 3; ++i) seen << QStringLiteral("%1: %2").arg(i).arg(record(i)->AllowGroupControl);
        for (int i = 1; i <= 3; ++i) record(i)->AllowGroupControl = i != 2;
        return seen;
    };
    const auto build = [this] {
        auto popup = std::make_unique<frmWksnSelectionPopup>(window.get(), [] {});
        popup->setAttribute(Qt::WA_DeleteOnClose, false);
        popup->show();
        QApplication::processEvents();
        return std::unique_ptr<QWidget>(popup.release());
    };
    const QStringList faults = waysThatDifferFromAClick({build, controlled});
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();

    frmWksnSelectionPopup popup(window.get(), [] {});
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(popup.lstWorkstations);
    EXPECT_TRUE(list->child(0)->state().checkable && list->child(0)->state().checked);
    EXPECT_TRUE(list->child(1)->state().checkable && !list->child(1)->state().checked);
    list->child(1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(list->child(1)->state().checked);
    EXPECT_TRUE(record(2)->AllowGroupControl);
}
