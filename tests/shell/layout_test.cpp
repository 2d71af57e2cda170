// The page layouts in twips: the workstations page and the five list and
// journal pages, for a given page size.
#include "shell_fixture.h"

#include "console/console.h"
#include "core/settings.h"
#include "core/user.h"
#include "database/db_main.h"
#include "database/journal.h"
#include "journals/flex_grid.h"
#include "journals/session_chart.h"
#include "shell/keyed_tab_strip.h"
#include "shell/shell.h"
#include "shell/status_bar.h"
#include "core/twips.h"
#include "support/db_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QMenuBar>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTextCursor>
#include <gtest/gtest.h>

using namespace twips;

namespace {
// Each test gets a fresh ShellEnv and its main window. px and py are one pixel in twips on each
// axis, taken once from pixelX() and pixelY(). The expectations use them to add or take away the
// one-pixel borders around grids and lists.
struct Layout : ::testing::Test {
    ShellEnv env;
    frmMain* w = env.load();
    const int px = pixelX(), py = pixelY();

    // Every page frame gets the size, as the resize handler gives it.
    void pageSize(int PW, int PH) {
        // Places every page frame at left 120 and top 435 with the given width and height in
        // twips. It must run before any subResize call, because those routines lay out the
        // controls against these frame sizes.
        for (QFrame* page : w->fraFunctions) place(page, 120, 435, PW, PH);
    }
    // Gives the right edge in twips, left plus width. The tests use it to check that labels end a
    // fixed distance short of a border.
    static int right(const QWidget* c) { return left(c) + width(c); }
};
}  // namespace

TEST_F(Layout, WorkstationsPageViewportFollowsTheConsoleRowAndPanelsFillTheRest) {
    // PW and PH are the page width and height in twips, shared by the checks below.
    const int PW = 9570, PH = 5535;
    pageSize(PW, PH);
    // The tile area's own state, which the layout leaves alone (the scroll
    // bar moves the tiles: its value first).
    w->fsbWksn->setRange(0, 10);
    w->fsbWksn->setValue(3);
    // The tile frame starts 675 twips above its container and is 9000 twips high. The checks after
    // the loop expect both values unchanged.
    setTop(w->fraWksn, -675);
    setHeight(w->fraWksn, 9000);

    // The loop covers both console states. With the console active, the container and scroll bar
    // start 675 twips down and lose that much height. The container is 2415 twips wide plus one
    // pixel, rounded: at 15 twips per pixel that gives 2430.
    for (bool console : {false, true}) {
        blnConsoleActive = console;
        modFunctions::subResizeWorkstations();
        const int top = console ? 675 : 0;
        EXPECT_EQ(rect(w->fraWksnContainer), QRect(0, top, static_cast<int>(std::lround(2415 + perPixelX())), PH - top));
        EXPECT_EQ(twips::top(w->fsbWksn), top);
        EXPECT_EQ(height(w->fsbWksn), PH - top);
        EXPECT_EQ(left(w->fsbWksn), 2450);
    }
    EXPECT_EQ(twips::top(w->fraWksn), -675);
    EXPECT_EQ(height(w->fraWksn), 9000);
    EXPECT_EQ(w->fsbWksn->value(), 3);

    // Both control panels start at 2765 and take the page width less 2820, which is 6750 for PW
    // 9570. Their border shapes have the same size at 0,0.
    const int panelWidth = PW - 2820;
    for (QFrame* panel : {w->fraWksnControls, w->fraWksnConsoleControls})
        EXPECT_EQ(rect(panel), QRect(2765, 0, panelWidth, PH)) << panel->objectName().toStdString();
    EXPECT_EQ(rect(w->shpWksnControlsBorder), QRect(0, 0, panelWidth, PH));
    EXPECT_EQ(rect(w->shpWksnConsoleControlsBorder), QRect(0, 0, panelWidth, PH));

    // V is the value column: 6750 - 2355 - 200 = 4195. Labels 6 and 13 each have a button after
    // them, so they are 435 narrower and the button sits at V + 2020. Label 0 spans the whole
    // panel.
    const int V = panelWidth - 2355 - 200;
    for (int i : {1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 14}) EXPECT_EQ(width(w->lblWksnSel[i]), V) << i;
    for (int i : {1, 2, 3}) EXPECT_EQ(width(w->lblConsoleSel[i]), V) << i;
    EXPECT_EQ(width(w->lblWksnSel[0]), panelWidth);
    EXPECT_EQ(width(w->lblConsoleSel[0]), panelWidth);
    EXPECT_EQ(width(w->lblWksnSel[6]), V - 375 - 60);
    EXPECT_EQ(left(w->cmdWksnButtons[11]), V + 2295 - 375 + 100);
    EXPECT_EQ(width(w->lblWksnSel[13]), V - 375 - 60);
    EXPECT_EQ(left(w->cmdWksnButtons[12]), V + 2295 - 375 + 100);

    EXPECT_EQ(rect(w->fraWksnButtons), QRect(60, PH - 615 - 60, panelWidth - 120, 615));
    EXPECT_EQ(rect(w->fraWksnConsoleButtons), QRect(60, PH - 1695 - 60, panelWidth - 120, 1695));
    // The session frame runs from top 780 to 60 twips above the 615-high button row. That is (5535
    // - 615 - 60) - 780 - 60 = 4020.
    const int sessionHeight = (PH - 615 - 60) - 780 - 60;
    EXPECT_EQ(rect(w->fraWksnSessionInfo), QRect(60, 780, panelWidth - 120, sessionHeight));
    for (QFrame* f : {w->fraWksnCrdInfo, w->fraWksnCliInfo, w->fraWksnSelfserveInfo, w->fraWksnSelfservePrepaidInfo, w->fraWksnChat})
        EXPECT_EQ(width(f), panelWidth - 120) << f->objectName().toStdString();

    // The chat frame fills what is left below its top; the entry row sits on its bottom edge.
    const int chatHeight = sessionHeight - 2580 - 60;
    EXPECT_EQ(height(w->fraWksnChat), chatHeight);
    EXPECT_EQ(twips::top(w->fraWksnChatEntry), chatHeight - 315);
    EXPECT_EQ(rect(w->txtWksnChatHist), QRect(2400, 120, V, chatHeight - 315 - 120 - 60));
    EXPECT_EQ(right(w->cmdWksnButtons[13]), right(w->txtWksnChatHist));
    EXPECT_EQ(width(w->txtWksnChat), panelWidth - 120 - 2460 - 375 - 120);
    EXPECT_EQ(width(w->shpWksnChatHist), V - 375 - 60);

    // The same sizes give the same layout.
    QList<QRect> first;
    // Every descendant's rectangle is recorded before and after a second layout pass. Equal lists
    // show that a pass depends only on the sizes, not on what the last pass left.
    for (QWidget* c : w->fraFunctions[1]->findChildren<QWidget*>()) first << rect(c);
    modFunctions::subResizeWorkstations();
    QList<QRect> second;
    for (QWidget* c : w->fraFunctions[1]->findChildren<QWidget*>()) second << rect(c);
    EXPECT_EQ(first, second);
}

TEST_F(Layout, ChatHistoryShowsItsEndAfterALayout) {
    pageSize(9570, 5535);
    // Fifty lines make the history scroll, and the cursor is put back at the start. The layout
    // must then leave the cursor at the end.
    for (int i = 0; i < 50; ++i) w->txtWksnChatHist->appendPlainText(QStringLiteral("line %1").arg(i));
    w->txtWksnChatHist->moveCursor(QTextCursor::Start);
    modFunctions::subResizeWorkstations();
    EXPECT_TRUE(w->txtWksnChatHist->textCursor().atEnd());
}

TEST_F(Layout, CardsPageWithoutDatabaseOrPendingCardsHasNoPendingFrame) {
    const int PW = 9570, PH = 5535;
    pageSize(PW, PH);
    // No test database is opened here, so the pending frame stays hidden. The list border takes
    // the page height less 675 plus one pixel, and the grid is two pixels shorter. The pending
    // frame's top is still set, to PH - 2055.
    modFunctions::subResizeCards();
    EXPECT_TRUE(w->fraCrdPending->isHidden());
    EXPECT_EQ(height(w->shpCrdListBorder), PH - 360 - 315 + py);
    EXPECT_EQ(height(w->fxgCards), height(w->shpCrdListBorder) - 2 * py);
    EXPECT_EQ(twips::top(w->fraCrdListTotal), height(w->shpCrdListBorder) + 360 - py);
    EXPECT_EQ(twips::top(w->fraCrdPending), PH - 2055);
    EXPECT_EQ(rect(w->shpCrdControlsBorder), QRect(2775, 0, PW - 2775, PH));
    EXPECT_EQ(rect(w->fraCrdControls), QRect(2835, PH - 615 - 60, PW - 2775 - 120, 615));
    // The value labels end 90 twips short of the border.
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(right(w->lblCrdSel[i]), right(w->shpCrdControlsBorder) - 90) << i;
    EXPECT_EQ(right(w->lblCrdSel[4]), right(w->lblCrdSel[1]));  // the state text ends with the others
    // The comment box is 120 twips narrower than the type combo above it.
    EXPECT_EQ(width(w->txtCrdComment), width(w->cmbCrdType) - 120);
}

TEST_F(Layout, CardsPageShowsThePendingFrameWhilePendingCardsExist) {
    TestDatabase db(env);
    ASSERT_TRUE(db.open());
    const int PH = 5535;
    pageSize(9570, PH);
    // With the database open but no pending rows, the frame stays hidden. One row in
    // cards_pending, followed by another subResizeCards call, shows the frame and takes 2115 twips
    // off the list border.
    modFunctions::subResizeCards();
    const int withoutPending = height(w->shpCrdListBorder);
    EXPECT_TRUE(w->fraCrdPending->isHidden());
    EXPECT_EQ(withoutPending, PH - 360 - 315 + py);

    dbMain.run(QStringLiteral("INSERT INTO cards_pending (ID) VALUES (?)"), 123456);
    modFunctions::subResizeCards();  // as after a batch generation: no window resize needed
    EXPECT_FALSE(w->fraCrdPending->isHidden());
    EXPECT_EQ(height(w->shpCrdListBorder), withoutPending - 2115);
    EXPECT_EQ(twips::top(w->fraCrdPending), PH - 2055);
}

TEST_F(Layout, EmptyGridRowsFollowTheCardGridRoundingHalvesToEven) {
    struct Case {
        int gridHeight;
        qint16 rows;
    };
    // Each case gives a grid height and the number of empty rows intEmptyGridRows must hold after
    // the layout.
    for (const Case c : {Case{2895, 10}, Case{3495, 12}, Case{3735, 14}}) {
        // Without the database the grid is PH - 360 - 315 + 1 px - 2 px high.
        pageSize(9570, c.gridHeight + 675 + py);
        modFunctions::subResizeCards();
        ASSERT_EQ(height(w->fxgCards), c.gridHeight);
        EXPECT_EQ(intEmptyGridRows, c.rows) << c.gridHeight;
    }
}

TEST_F(Layout, MembersGoodsAndIncomePagesFollowTheirBorders) {
    const int PW = 9570, PH = 5535;
    pageSize(PW, PH);
    modFunctions::subResizeClients();
    modFunctions::subResizeServices();
    modFunctions::subResizeIncome();

    // The members list uses the same height formula as the cards list. On the goods page, the
    // labels end 95 twips short of their border rather than 90. The goods grid starts 315 twips
    // down, inset one pixel on each side. The income grid is inset one pixel inside its border,
    // which starts at 2835.
    EXPECT_EQ(height(w->shpCliListBorder), PH - 360 - 315 + py);
    EXPECT_EQ(height(w->fxgClients), height(w->shpCliListBorder) - 2 * py);
    EXPECT_EQ(twips::top(w->fracliListTotal), PH - 315);
    for (int i : {1, 2, 3, 6}) EXPECT_EQ(right(w->lblCliSel[i]), right(w->shpCliControlsBorder) - 90) << i;
    EXPECT_EQ(right(w->lblCliSel[4]), right(w->lblCliSel[1]));
    EXPECT_EQ(right(w->lblCliSel[7]), right(w->lblCliSel[1]));
    EXPECT_EQ(rect(w->fraCliControls), QRect(2835, PH - 675, PW - 2775 - 120, 615));

    EXPECT_EQ(rect(w->shpServicesControlsBorder), QRect(3975, 0, PW - 3975, PH));
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(right(w->lblServSel[i]), right(w->shpServicesControlsBorder) - 95) << i;
    EXPECT_EQ(rect(w->fxgServices), QRect(px, py + 315, 3915 - 2 * px, PH - 2 * py - 315));
    EXPECT_EQ(rect(w->fraServicesControls), QRect(4035, PH - 675, 3615, 615));

    EXPECT_EQ(twips::top(w->fraIncomeControls), PH - 1395 - 60);
    EXPECT_EQ(rect(w->shpIncomeListBorder), QRect(2835, 0, PW - 2835, PH));
    EXPECT_EQ(rect(w->fxgIncome), QRect(2835 + px, py, PW - 2835 - 2 * px, PH - 2 * py));
}

// The operator filter's fixed caption is shown whole; its login box keeps
// the rest of the filter column's line.
TEST_F(Layout, TheIncomeOperatorFilterShowsItsWholeCaptionBesideItsLoginBox) {
    // The caption is compared as a literal. A width of at least its size hint means none of it is
    // cut off. The login box starts after the checkbox and ends at 2715 twips.
    EXPECT_EQ(w->chkTypeEmp->text(), QStringLiteral("ประจำกะพนักงาน"));
    EXPECT_GE(w->chkTypeEmp->width(), w->chkTypeEmp->sizeHint().width());
    EXPECT_GE(w->txtEmp->x(), w->chkTypeEmp->geometry().right());
    EXPECT_EQ(right(w->txtEmp), 2715);
    EXPECT_GT(w->txtEmp->width(), 0);
}

TEST_F(Layout, SessionResultFramesShareOneRectangleAndTheURLGridLeavesRoomForItsSearch) {
    const int PW = 9570, PH = 5535;
    pageSize(PW, PH);
    modFunctions::subResizeSession();
    // The tab strip's height is read after the layout. The five result frames start below it at
    // left 2835, and each border fills its frame from 0,0.
    const int tabsHeight = height(w->tbsSessionResultType);
    const QRect frame(2835, tabsHeight, PW - 2835, PH - tabsHeight);
    for (int i = 1; i <= 5; ++i) {
        EXPECT_EQ(rect(w->fraSessionResults[i]), frame) << i;
        EXPECT_EQ(rect(w->shpSessionResultsBorder[i]), QRect(0, 0, frame.width(), frame.height())) << i;
    }
    // Grids 1 to 3, the chart and the lines shape fill the frame less a pixel on each side. Grid 4
    // gives up 315 + 120 - py at the bottom for the URL search row, which starts at frame height -
    // 375. linY is frame height - 435.
    const QRect grid(px, py, frame.width() - 2 * px, frame.height() - 2 * py);
    for (int i : {1, 2, 3}) EXPECT_EQ(rect(w->fxgSession[i]), grid) << i;
    EXPECT_EQ(rect(w->fxgSessionChart), grid);
    EXPECT_EQ(rect(w->shpSessionLines), grid);
    EXPECT_EQ(height(w->fxgSession[4]), grid.height() - (315 + 120 - py));
    EXPECT_EQ(w->linY, frame.height() - 315 - 120);
    EXPECT_EQ(w->linX2, frame.width());
    EXPECT_EQ(twips::top(w->fraSessionResultsURLSearch), frame.height() - 315 - 60);
    EXPECT_EQ(left(w->tbsSessionResultType), 2835);
    EXPECT_EQ(width(w->tbsSessionResultType), frame.width());
    EXPECT_EQ(twips::top(w->fraSessionControls), PH - 1275 - 60);
}

TEST_F(Layout, ResizingTheWindowSizesEveryPageAndLaysItOut) {
    w->show();
    w->resize(1000, 700);
    // PW is the window's outer width in twips less 240. Every page and the tab strip get this
    // width. Vertically, the page top and height, a 60-twip gap, the spacer and the status bar add
    // up to the client height in twips.
    const int PW = twips::fromPixelsX(w->frameGeometry().width()) - 240;
    for (QFrame* page : w->fraFunctions) EXPECT_EQ(width(page), PW);
    EXPECT_EQ(width(w->tbsFunctions), PW);
    EXPECT_EQ(width(w->fraWksnControls), PW - 2820);
    EXPECT_EQ(height(w->fraFunctions[1]) + twips::top(w->fraFunctions[1]) + 60 + height(w->stbSpacer) + height(w->stbStatus),
              twips::fromPixelsY(w->client->height()));
    // No message box was raised during the resize.
    EXPECT_TRUE(env.presenter.boxes.isEmpty());
}

// The menu bar takes the height its titles need: the members page's Thai
// title makes it taller than the others, and a narrow window can wrap it.
// The pages and the status bar are laid out in what the bar leaves.
TEST_F(Layout, APageMenuThatMakesTheMenuBarTallerLeavesEverythingInsideTheWindow) {
    // Both switches and both rights are on, so the members tab k3 exists to be selected.
    objCurrentUser.AccessCards = objCurrentUser.AccessClients = true;
    intActivateCards = intActivateClients = 1;
    modFunctions::subInitViews();
    w->show();
    w->resize(1000, 700);
    // processEvents lets the pending layout run before the checks. The status bar's last pixel row
    // must be the client's last row, and the members page plus gap, spacer and status bar must
    // fill the client height exactly.
    const auto fits = [&](const char* what) {
        QApplication::processEvents();
        const int clientHeight = twips::fromPixelsY(w->client->height());
        EXPECT_EQ(w->stbStatus->geometry().bottom(), w->client->height() - 1) << what;
        EXPECT_EQ(twips::top(w->fraFunctions[3]) + height(w->fraFunctions[3]) + 60 + height(w->stbSpacer) +
                      height(w->stbStatus),
                  clientHeight)
            << what;
    };
    w->tbsFunctions->selectKey(QStringLiteral("k3"));
    fits("members page");
    // Forcing the bar 12 pixels taller than its current height must shrink the pages rather than
    // push the status bar out. The minimum is then cleared and the cards page chosen.
    w->menuBar()->setMinimumHeight(w->menuBar()->height() + 12);
    fits("a taller bar");
    w->menuBar()->setMinimumHeight(0);
    w->tbsFunctions->selectKey(QStringLiteral("k2"));
    fits("cards page, the bar as before");
}
