// The main window's life: the cards and members views, the page switch, the
// saved placement, the minimum size and the set-up from the settings.
#include "shell_fixture.h"

#include "console/console.h"
#include "console/tile_accessible.h"
#include "console/uc_workstation.h"
#include "core/constants.h"
#include "core/program_switches.h"
#include "core/settings.h"
#include "core/user.h"
#include "database/journal.h"
#include "operators/gating.h"
#include "operators/logon.h"
#include "operators/operator_hooks.h"
#include "options/frm_options.h"
#include "server/server_hooks.h"
#include "server/workstation_server.h"
#include "shell/keyed_tab_strip.h"
#include "shell/shell.h"
#include "shell/startup.h"
#include "shell/status_bar.h"
#include "shell/tray_icon.h"
#include "support/option_sets.h"
#include "core/twips.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <limits>

namespace {
// Lists the tab keys in display order, so a test can check their order as well as their presence.
QStringList tabKeys(const KeyedTabStrip* tabs) {
    QStringList keys;
    for (int i = 0; i < tabs->count(); ++i) keys << tabs->keyAt(i);
    return keys;
}

struct MainWindow : ::testing::Test {
    ShellEnv env;
    frmMain* w = env.load();
};
}  // namespace

TEST_F(MainWindow, CardsAndMembersTabsFollowTheSwitchesAndTheOperatorsRights) {
    struct Case {
        qint16 cards, members;
        bool cardRight, memberRight;
        QStringList keys;
    };
    // In each case, cards and members are the activation switches, the two flags are the
    // operator's rights, and keys is the expected tab order. In the third case k3 comes after k4.
    const Case cases[] = {
        {1, 1, true, true, {"k1", "k2", "k3", "k4", "k5", "k6"}},
        {0, 1, false, true, {"k1", "k3", "k4", "k5", "k6"}},
        {1, 1, false, true, {"k1", "k4", "k3", "k5", "k6"}},  // after goods: position 3 all the same
        {1, 0, true, true, {"k1", "k2", "k4", "k5", "k6"}},
        {1, 1, false, false, {"k1", "k4", "k5", "k6"}},
    };
    for (const Case& c : cases) {
        intActivateCards = c.cards;
        intActivateClients = c.members;
        objCurrentUser.AccessCards = c.cardRight;
        objCurrentUser.AccessClients = c.memberRight;
        // Page 5 is shown first, so finding k1 selected afterwards proves that subInitViews resets
        // the selection. The second subInitViews call must not add tabs again.
        w->mnuFunctions_Click(5);
        modFunctions::subInitViews();
        modFunctions::subInitViews();  // again: no tab twice
        const std::string what = tabKeys(w->tbsFunctions).join(' ').toStdString();
        EXPECT_EQ(tabKeys(w->tbsFunctions), c.keys) << what;
        EXPECT_EQ(w->tbsFunctions->selectedKey(), "k1") << what;
        EXPECT_TRUE(w->fraFunctions[1]->isVisibleTo(w)) << what;
        EXPECT_FALSE(w->fraFunctions[5]->isVisibleTo(w)) << what;
        // The menu items for cards and members are visible exactly when their tabs are present.
        EXPECT_EQ(w->mnuFunctions[2]->isVisible(), c.keys.contains("k2")) << what;
        EXPECT_EQ(w->mnuFunctions[3]->isVisible(), c.keys.contains("k3")) << what;
    }
    EXPECT_TRUE(env.presenter.boxes.isEmpty());
    const int members = w->tbsFunctions->indexOfKey("k3");
    // After the last case k3 is absent, and the tooltip read for its index is empty. Restoring the
    // right and rebuilding gives the tab its caption and tooltip.
    EXPECT_EQ(w->tbsFunctions->tabToolTip(members), QString());  // absent in the last case
    objCurrentUser.AccessClients = true;
    modFunctions::subInitViews();
    EXPECT_EQ(w->tbsFunctions->tabText(w->tbsFunctions->indexOfKey("k3")), QStringLiteral("สมาชิก"));
    EXPECT_EQ(w->tbsFunctions->tabToolTip(w->tbsFunctions->indexOfKey("k3")), QStringLiteral("Manage RorizArur member data"));
}

TEST_F(MainWindow, PageSwitchShowsOnePageItsMenuAndItsDefaultButton) {
    objCurrentUser.AccessCards = objCurrentUser.AccessClients = true;
    modFunctions::subInitViews();
    w->show();
    struct Case {
        int page;
        QPushButton* defaultButton;
    };
    // The pages are visited out of order. Each one must end up as the only visible page, the only
    // checked item and the only shown submenu, with its own default button or none.
    const Case cases[] = {{3, w->cmdCliFind}, {2, w->cmdCrdFind}, {5, w->cmdSessionURLSearch},
                          {4, nullptr},       {6, nullptr},       {1, nullptr}};
    for (const Case& c : cases) {
        w->mnuFunctions_Click(c.page);
        for (int i = 1; i <= 6; ++i) {
            EXPECT_EQ(w->fraFunctions[i]->isVisible(), i == c.page) << c.page << " page " << i;
            EXPECT_EQ(w->mnuFunctions[i]->isChecked(), i == c.page) << c.page << " item " << i;
            EXPECT_EQ(w->mnuSubFunctions[i]->menuAction()->isVisible(), i == c.page) << c.page << " menu " << i;
        }
        EXPECT_EQ(w->defaultButton(), c.defaultButton) << c.page;
    }

    // Enter in the member search field presses its search button.
    w->mnuFunctions_Click(3);
    QSignalSpy pressed(w->cmdCliFind, &QPushButton::clicked);
    QTest::keyClick(w->txtCliFind, Qt::Key_Return);
    EXPECT_EQ(pressed.count(), 1);
    // Choosing the item of the page shown keeps its check mark.
    w->mnuFunctions[3]->trigger();
    EXPECT_TRUE(w->mnuFunctions[3]->isChecked());
}

TEST_F(MainWindow, EachSetOfOptionsTicksOnlyTheOptionClickedInIt) {
    objCurrentUser.AccessCards = objCurrentUser.AccessClients = objCurrentUser.AccessJournals = true;
    modFunctions::subInitViews();
    w->show();
    w->fraWksnConsole_Click();
    // There are three sets: the two console workstation choices, the session filter and the income
    // filter. The empty list expected from clickThroughOptionSets is the pass condition.
    const QList<OptionSet> sets = {{w->optConsoleWorkstationsAll, w->optConsoleWorkstationsSome},
                                   optionsOf(w->optSessionFilter), optionsOf(w->optIncomeFilter)};
    // Each set on its page; the choice of some workstations opens a list, closed again.
    const auto reveal = [&](int s) {
        // Other visible top-level windows, such as the list the some-workstations option opens,
        // are closed first. Pages 1 to 6 are then chosen in turn until the set's first button is
        // visible.
        for (QWidget* popup : QApplication::topLevelWidgets())
            if (popup != w && popup->isVisible()) popup->close();
        for (int page = 1; page <= 6 && !sets[s].first()->isVisible(); ++page) w->mnuFunctions_Click(page);
        ASSERT_TRUE(sets[s].first()->isVisible()) << s;
    };
    EXPECT_EQ(clickThroughOptionSets(sets, reveal), QStringList());
}

TEST_F(MainWindow, ChoosingAPageWhoseTabIsAbsentReportsAndChangesNothing) {
    // Page 4 is chosen first, so after the failed switch to page 2 the test can see that the
    // selection, the tab and the check marks stayed on page 4. The presenter records message 44
    // naming the routine.
    modFunctions::subInitViews();  // nobody logged on: no cards tab
    w->mnuFunctions_Click(4);
    w->mnuFunctions_Click(2);
    ASSERT_NE(env.presenter.last(), nullptr);
    EXPECT_EQ(env.presenter.last()->number, 44);
    EXPECT_TRUE(env.presenter.last()->text.contains("frmMain.mnuFunctions_ClickError"));
    EXPECT_EQ(w->tbsFunctions->selectedKey(), "k4");
    EXPECT_FALSE(w->mnuFunctions[2]->isChecked());
    EXPECT_TRUE(w->mnuFunctions[4]->isChecked());
}

TEST(MainWindowLoad, KeepsTheSavedPositionOnTheScreenBeforeApplyingTheSavedSize) {
    ShellEnv env;
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const int screenHeight = twips::fromPixelsY(screen.height());
    const int screenWidth = twips::fromPixelsX(screen.width());
    // The saved top lies 3000 twips below the screen and the saved left 100 short of its right
    // edge. Loading pulls both back so the design size of 654 by 455 pixels fits: top becomes
    // screenHeight - designHeight.
    intMainWinTop = screenHeight + 3000;
    intMainWinLeft = screenWidth - 100;
    intMainWinHeight = screenHeight * 2;  // applied afterwards: may reach below the screen
    intMainWinWidth = 12000;
    intMainWinState = 0;
    frmMain* w = env.load();
    const int designHeight = twips::fromPixelsY(455), designWidth = twips::fromPixelsX(654);
    EXPECT_EQ(intMainWinTop, screenHeight - designHeight);
    EXPECT_EQ(intMainWinLeft, screenWidth - designWidth);
    // The height is applied after the position check, so the window may still be twice the
    // screen's height.
    EXPECT_EQ(w->height(), twips::toPixelsY(screenHeight * 2));

    // A value far beyond any screen (the largest the setting holds) too.
    ShellEnv again;
    // The largest qint32 value for both coordinates must give the same clamped position.
    intMainWinTop = intMainWinLeft = std::numeric_limits<qint32>::max();
    again.load();
    EXPECT_EQ(intMainWinTop, screenHeight - designHeight);
    EXPECT_EQ(intMainWinLeft, screenWidth - designWidth);
}

TEST(MainWindowLoad, KeepsTheMinimumSizeByHookOrInDebugModeByTheResize) {
    for (bool debug : {false, true}) {
        ShellEnv env;
        blnDebugMode = debug;
        frmMain* w = env.load();
        w->show();
        // Outside debug mode the minimum size is set to 782 by 500. In debug mode it stays
        // smaller, yet a resize to 300 by 200 still ends at least 782 by 500.
        if (debug) EXPECT_TRUE(w->minimumWidth() < 782 && w->minimumHeight() < 500);
        else EXPECT_EQ(w->minimumSize(), QSize(782, 500));
        w->resize(300, 200);
        EXPECT_GE(w->width(), 782) << debug;
        EXPECT_GE(w->height(), 500) << debug;
    }
}

TEST(MainWindowLoad, AMinimisedWindowLaysNothingOut) {
    ShellEnv env;
    frmMain* w = env.load();
    w->show();
    const QRect before = twips::rect(w->fraFunctions[1]);
    // A resize while minimised leaves the page layout as it was. Restoring the window lays the
    // pages out at the new size, so the frame's rectangle changes.
    w->setWindowState(Qt::WindowMinimized);
    w->resize(w->width() + 200, w->height() + 100);
    EXPECT_EQ(twips::rect(w->fraFunctions[1]), before);
    w->setWindowState(Qt::WindowNoState);
    EXPECT_NE(twips::rect(w->fraFunctions[1]), before);
}

// "Follow Interval" 0 means no pictures of the screen, not one a second; a
// later set-up with an interval starts them again.
TEST(MainWindowSetUp, AFollowIntervalOfZeroTakesNoPictures) {
    ShellEnv env;
    WorkstationServer server;
    env.load();
    // The cases 0, -3, 2 and 0 run the capture timer only for a positive interval, at seconds
    // times 1000. The last 0 follows a running timer and so checks that it stops.
    for (const qint16 seconds : {qint16(0), qint16(-3), qint16(2), qint16(0)}) {
        intFollowInterval = seconds;
        modFunctions::subInitFrmMain();
        EXPECT_EQ(server.tmrScreenCapture.isActive(), seconds > 0) << seconds;
        if (seconds > 0) EXPECT_EQ(server.tmrScreenCapture.interval(), seconds * 1000);
    }
    EXPECT_TRUE(env.presenter.boxes.isEmpty());
    // This puts the global setting back to a positive interval after the test.
    intFollowInterval = 5;
}

TEST(MainWindowSetUp, AppliesTheSettingsToTheWindowAndTheLinkTimers) {
    struct Case {
        bool dbOpen;
        qint16 backupToWorkstation;
        bool console;
    };
    // Each case builds a fresh environment and server before setting the globals that
    // subInitFrmMain reads.
    for (const Case& c : {Case{true, 1, true}, Case{false, 1, false}, Case{true, 0, false}}) {
        ShellEnv env;
        WorkstationServer server;
        frmMain* w = env.load();
        blnDBOpen = c.dbOpen;
        intDBBackupToWksn = c.backupToWorkstation;
        blnConsoleActive = c.console;
        intFollowInterval = 40;  // 40 000 ms: beyond 16 bits
        lngWorkstationSize = 2;

        modFunctions::subInitFrmMain();

        const std::string what = std::to_string(c.dbOpen) + std::to_string(c.backupToWorkstation) + std::to_string(c.console);
        EXPECT_TRUE(server.tmrStateUpdade.isActive()) << what;
        EXPECT_TRUE(w->tmrStatusBarUpdate.isActive()) << what;
        EXPECT_TRUE(server.tmrScreenCapture.isActive()) << what;
        EXPECT_EQ(server.tmrScreenCapture.interval(), 40000) << what;
        // The backup timer runs only with the database open and the backup setting at 1. The
        // activation timer stays off in every case, and user administration follows the open
        // database.
        EXPECT_EQ(server.tmrBackupDBToWorkstation.isActive(), c.dbOpen && c.backupToWorkstation == 1) << what;
        EXPECT_FALSE(server.tmrActivateServer.isActive()) << what;
        EXPECT_EQ(w->mnuUserAdmin->isEnabled(), c.dbOpen) << what;
        // The size items follow lngWorkstationSize 2. The console frames and menu follow the
        // console flag, while the plain controls frame is shown only without it.
        EXPECT_FALSE(w->mnuWksnSize[1]->isChecked()) << what;
        EXPECT_TRUE(w->mnuWksnSize[2]->isChecked()) << what;
        EXPECT_EQ(w->mnuWksnActivateConsole->isChecked(), c.console) << what;
        EXPECT_EQ(w->mnuWksnShowConsole->isVisible(), c.console) << what;
        EXPECT_EQ(w->fraWksnConsole->isVisibleTo(w), c.console) << what;
        EXPECT_EQ(w->fraWksnConsoleControls->isVisibleTo(w), c.console) << what;
        EXPECT_EQ(w->fraWksnControls->isVisibleTo(w), !c.console) << what;
        if (c.console) EXPECT_FALSE(w->mnuWksnUserRelease->isVisible()) << what;
        EXPECT_TRUE(w->nidSystTray->isAdded()) << what;
        EXPECT_TRUE(env.presenter.boxes.isEmpty()) << what;
    }
}

TEST_F(MainWindow, OperatorCodeReachesTheOperatorPanelAndTheViewsThroughItsHooks) {
    startup::installHooks();
    // With the hooks installed, this call reaches panel 2 of the status bar. The text keeps its
    // trailing spaces, and the flag selects a raised bevel or none.
    operatorHooks().setOperatorPanel(OperatorPanel{5, QStringLiteral("somchai  "), true, QStringLiteral("Last login: x")});
    StatusPanel* panel = w->stbStatus->panel(2);
    EXPECT_EQ(panel->picture(), 5);
    EXPECT_EQ(panel->text(), QStringLiteral("somchai  "));
    EXPECT_EQ(panel->toolTip(), QStringLiteral("Last login: x"));
    EXPECT_EQ(panel->bevel(), StatusPanel::Bevel::Raised);
    operatorHooks().setOperatorPanel(OperatorPanel{1, QString(), false, QString()});
    EXPECT_EQ(panel->bevel(), StatusPanel::Bevel::None);

    objCurrentUser.AccessCards = true;
    // initViews through the hooks rebuilds the tabs, so the cards right adds k2.
    operatorHooks().initViews();
    EXPECT_GE(w->tbsFunctions->indexOfKey("k2"), 0);
}

TEST_F(MainWindow, LogOnAndGatingFindEveryControlTheyTouchOnTheRealWindow) {
    setMainWindowForGating(w);
    // A control counts as fixed when gating has not set WA_ForceDisabled on it. A default user
    // leaves these controls forced off.
    const auto fixed = [](QWidget* w) { return !w->testAttribute(Qt::WA_ForceDisabled); };
    clsUser nobody;
    EXPECT_NO_THROW(gating::applyAll(nobody));
    EXPECT_FALSE(fixed(w->cmdWksnButtons[3]));
    EXPECT_FALSE(fixed(w->chkTypeIncome[1]));
    EXPECT_FALSE(w->mnuCrdDD[5]->isEnabled());

    // The stored admin login "r&d" and the user's "R&D" differ only in case, and the login still
    // succeeds. The log-off caption doubles the ampersand.
    conConstRecord.genAdminLogon = QStringLiteral("r&d");
    clsUser administrator;
    administrator.login = QStringLiteral("R&D");
    bool loggedOn = false;
    EXPECT_NO_THROW(loggedOn = modFunctions::subUserLogin(administrator));
    EXPECT_TRUE(loggedOn);
    EXPECT_TRUE(fixed(w->cmdWksnButtons[3]));
    EXPECT_TRUE(fixed(w->optSessionFilter[0]));
    EXPECT_TRUE(w->mnuWksnUnblockDD->isEnabled());
    EXPECT_FALSE(w->mnuChangePasswdUser->isEnabled());
    EXPECT_EQ(w->mnuLogoff->text(), QStringLiteral("ออกจากระบบr&&d..."));  // the "&" shown, not a mnemonic
    // This clears the gating window set at the start.
    setMainWindowForGating(nullptr);
}

// The options' Save chooses tile 1, as the main window does after it, while
// the keyboard was left on the tile chosen before: the panel, the menus and
// the commands acted on tile 1 and a reader said the other, at 150 places
// out of view. The focus is on the tile chosen, in view, once the dialog
// has closed.
TEST_F(MainWindow, AfterTheOptionsSaveTheFocusIsOnTheChosenTile) {
    startup::installHooks();
    conConstRecord.srvMaxNumWksns = 150;
    lngWorkstationCount = 150;
    lngWorkstationSize = 1;
    blnConsoleActive = false;
    arrMacAddresses.clear();
    // Each of the 150 workstations adds three entries: an address ending in its index as four hex
    // digits, a PC name and "45000".
    for (int i = 1; i <= 150; ++i)
        arrMacAddresses << QStringLiteral("03000000%1").arg(i, 4, 16, QLatin1Char('0')) << QStringLiteral("PC-%1").arg(i)
                        << QStringLiteral("45000");
    w->resize(1024, 768);
    w->show();
    QApplication::setActiveWindow(w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    shell::calls().initWorkstations();
    console::WorkstationConsole* console = console::WorkstationConsole::instance();
    ASSERT_TRUE(console);
    const auto tile = [console](int i) { return console->ucWorkstations[i]; };
    // Tile 137 is chosen and focused before the dialog opens. Saving must then move both the
    // choice and the focus to tile 1.
    w->ucWorkstations_Select(137);
    tile(137)->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), tile(137));

    {
        // The dialog lives in its own scope, so it is destroyed before the main window is
        // activated again.
        frmOptions options(w);
        options.show();
        QApplication::setActiveWindow(&options);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&options));
        options.cmdSave->click();
        EXPECT_FALSE(options.isVisible());
    }
    QApplication::setActiveWindow(w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    const int chosen = console->selectedTile();
    EXPECT_EQ(chosen, 1);
    ASSERT_TRUE(QApplication::focusWidget());
    // The focused widget is compared with the chosen tile by object name. The tile must also be
    // scrolled into view.
    EXPECT_EQ(QApplication::focusWidget()->objectName(), tile(chosen)->objectName());
    EXPECT_TRUE(tileaccessible::inView(tile(chosen)));
}
