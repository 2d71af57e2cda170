// The key and mouse shortcuts of the main window that reach a command an
// operator right switches on: with the right the shortcut runs the command,
// without it nothing happens, whatever path the shortcut takes.
#include "shell_fixture.h"

#include "catalogue/catalogue.h"
#include "catalogue/list_grid.h"
#include "core/clock.h"
#include "core/settings.h"
#include "core/user.h"
#include "database/db_main.h"
#include "dialogs/dialog_openers.h"
#include "journals/flex_grid.h"
#include "journals/income_tab.h"
#include "journals/journal_hooks.h"
#include "journals/session_tab.h"
#include "operators/gating.h"
#include "operators/operator_hooks.h"
#include "shell/shell.h"
#include "support/db_fixture.h"

#include <QApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <functional>
#include <string>
#include <gtest/gtest.h>

namespace {

// Every right; `lacking` names the one withheld (J journals, c card
// creation, l member creation).
clsUser operatorWithout(char lacking) {
    clsUser u;
    u.login = QStringLiteral("op");
    // Passing 0, or any letter other than J, c and l, leaves every right on. Only these three
    // rights depend on `lacking`; the others are always true.
    u.AccessJournals = lacking != 'J';
    u.AccessUnblock = u.AccessCards = u.AccessClients = u.AccessMassCardCreation = true;
    u.AccessCardCreation = lacking != 'c';
    u.AccessClientCreation = lacking != 'l';
    return u;
}

// Each test gets a fresh shell environment, a database opened in SetUp and the loaded main window.
// The dialog openers are replaced so that a shortcut appends a string to `reached` instead of
// opening a dialog.
struct RightsShortcuts : ::testing::Test {
    ShellEnv env;
    // Built from `env`, so `env` must be declared before it: members are initialised in
    // declaration order.
    TestDatabase db{env};
    frmMain* w = nullptr;
    QStringList reached;  // the commands the shortcuts reached

    void SetUp() override {
        ASSERT_TRUE(db.open());
        w = env.load();
        // Registered before logOn calls gating::applyAll, and cleared with nullptr in TearDown so
        // that no later test is left with this test's window.
        setMainWindowForGating(w);
        // One card, one member and one income row dated today, so the lists have a first data row
        // to press on and the income journal has a row to show.
        dbMain.run(QStringLiteral("INSERT INTO cards (ID, active, time_credit, date_creation) VALUES (500001, -1, 0.1, 45000)"));
        dbMain.run(QStringLiteral("INSERT INTO clients (login, passwd, active, time_credit, date_creation) "
                                  "VALUES ('ann', 'pw', -1, 0.1, 45000)"));
        dbMain.run(QStringLiteral("INSERT INTO journ_income (Type, income, date_stamp, login) VALUES (3, 10, ?, 'op')"),
                   appclock::nowDay());
        auto& o = dialogs::openers();
        // The recorded strings must match the cases' `command` texts exactly, e.g. "history 1" for
        // the card list. Only the creation of a member is recorded; a modify is dropped.
        o.showCardHistory = [this](QWidget*, qint32 type) { reached << QStringLiteral("history %1").arg(type); };
        o.showRecharge = [this](QWidget*, qint32 type) { reached << QStringLiteral("recharge %1").arg(type); };
        o.showClientConfig = [this](QWidget*, bool modify) {
            if (!modify) reached << QStringLiteral("new member");
        };
        // Every right during setup, so the lists fill whatever the cases later withhold.
        objCurrentUser = operatorWithout(0);
        modFunctions::subInitViews();
        modFunctions::subFillCards(false);
        modFunctions::subFillClients(false);
        w->show();
        QApplication::setActiveWindow(w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    }
    void TearDown() override {
        setMainWindowForGating(nullptr);
        dialogs::resetOpeners();
        resetJournalHooks();
    }
    // Sets the global user and applies the gating, so the controls follow the new rights as well
    // as the global.
    void logOn(const clsUser& u) {
        objCurrentUser = u;
        gating::applyAll(u);
    }
    // A press with the modifiers on the first data row, or on the title row.
    static void press(catalogue::ListGrid* g, Qt::KeyboardModifiers modifiers, bool titleRow = false) {
        // The title row is pressed at (5, 5) on the header's viewport; a data row at x 10, 4
        // pixels below the top of row 0. The release always goes to the grid's viewport.
        if (titleRow) QTest::mousePress(g->horizontalHeader()->viewport(), Qt::LeftButton, modifiers, QPoint(5, 5));
        else QTest::mousePress(g->viewport(), Qt::LeftButton, modifiers, QPoint(10, g->rowViewportPosition(0) + 4));
        QTest::mouseRelease(g->viewport(), Qt::LeftButton, modifiers, QPoint(10, 4));
    }
    static void doubleClick(QRadioButton* option) {
        QTest::mouseDClick(option, Qt::LeftButton, {}, QPoint(4, option->height() / 2));
    }
    // A journal run shows: the income grid gets its rows, the session
    // journal's export comes on. The tabs are set up afresh first.
    bool runs(int page, const std::function<void()>& act) {
        // Both journals are set up afresh before the baseline is taken, so a run left over from
        // the previous case does not hide a change.
        modFunctions::subInitIncome();
        modFunctions::subInitSessions(true);
        // Page 6 counts the income grid's rows; any other page reads the export button as 0 or 1.
        // For example, export off before (0) and on after (1) means the run showed.
        const auto shown = [&] { return page == 6 ? w->fxgIncome->rows() : int(w->cmdSessionExport->isEnabled()); };
        const int before = shown();
        act();
        return shown() != before;
    }
};

}  // namespace

TEST_F(RightsShortcuts, EachShortcutReachesItsCommandOnlyWithTheRight) {
    enum Gesture { AltOnRow, AltOnTitleRow, CtrlH, CtrlN, PeriodDoubleClick };
    const struct Case {
        int page;  // 2 cards, 3 members, 5 session journal, 6 income journal
        Gesture gesture;
        // One of the letters that operatorWithout withholds.
        char right;
        const char* command;  // what `reached` gets; nullptr: a journal run
    } cases[] = {
        {2, AltOnRow, 'J', "history 1"},    {2, AltOnTitleRow, 'J', "history 1"}, {2, CtrlH, 'J', "history 1"},
        {2, CtrlN, 'c', "recharge 1"},      {3, AltOnRow, 'J', "history 2"},      {3, AltOnTitleRow, 'J', "history 2"},
        {3, CtrlH, 'J', "history 2"},       {3, CtrlN, 'l', "new member"},        {5, PeriodDoubleClick, 'J', nullptr},
        {6, PeriodDoubleClick, 'J', nullptr},
    };
    const auto act = [this](const Case& c) {
        catalogue::ListGrid* grid = c.page == 2 ? w->fxgCards : w->fxgClients;
        switch (c.gesture) {
        case AltOnRow: press(grid, Qt::AltModifier); break;
        case AltOnTitleRow: press(grid, Qt::AltModifier, true); break;
        case CtrlH: QTest::keyClick(grid, Qt::Key_H, Qt::ControlModifier); break;
        case CtrlN: QTest::keyClick(grid, Qt::Key_N, Qt::ControlModifier); break;
        case PeriodDoubleClick: doubleClick(c.page == 5 ? w->optSessionFilter[0] : w->optIncomeFilter[0]); break;
        }
    };
    for (const Case& c : cases) {
        for (const bool withRight : {true, false}) {
            // With the right, nothing is withheld (0); without it, only this case's right is
            // withheld.
            logOn(operatorWithout(withRight ? 0 : c.right));
            // The page is chosen after logOn, so it is shown under the rights being tested.
            w->mnuFunctions_Click(c.page);
            QApplication::processEvents();
            // Cleared after the page change, so only the gesture can add to `reached`.
            reached.clear();
            bool ran = false;
            if (c.command) {
                act(c);
                ran = reached.contains(QString::fromLatin1(c.command));
            } else {
                ran = runs(c.page, [&] { act(c); });
            }
            // The gesture is printed as its enumerator's number, e.g. CtrlN as 3.
            const std::string what = "page " + std::to_string(c.page) + ", gesture " + std::to_string(c.gesture);
            EXPECT_EQ(ran, withRight) << what << (withRight ? ", with the right" : ", without the right");
            // Either way no message box opens: lacking the right must be silent.
            EXPECT_TRUE(env.presenter.boxes.isEmpty()) << what;
            env.presenter.boxes.clear();
        }
    }
}
