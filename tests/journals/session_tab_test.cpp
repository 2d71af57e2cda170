// The session journal tab: the run with its progress window and Stop, the
// commands around it, the result tabs, and the URL grid's selection, search
// and pop-up menu.
#include "core/settings.h"
#include "database/db_main.h"
#include "journals/flex_grid.h"
#include "journals/frm_stats_progress.h"
#include "journals/journal_hooks.h"
#include "journals/session_chart.h"
#include "journals/stats.h"
#include "core/helpers.h"
#include "journals_fixture.h"
#include "support/focus_notices.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateEdit>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>

namespace {
class SessionTab : public JournalTest {
protected:
    void SetUp() override {
        JournalTest::SetUp();
        for (int d = 1; d <= 5; ++d) {
            addEvent(0, at(d, 8));
            addSession(at(d, 9), hours(1));
            addEvent(1, at(d, 20));
        }
        addUrl(at(3, 10), 100001, {}, QStringLiteral("News"), QStringLiteral("http://news.invalid/"));
        addUrl(at(3, 11), 0, QStringLiteral("somchai"), QStringLiteral("Mail"), QStringLiteral("http://mail.invalid/"));
        addUrl(at(4, 12), 100002, {}, QStringLiteral("News again"), QStringLiteral("http://news.invalid/2"));
        w->sessionTab->subInitSessions(true);
        c = &w->session;
        c->optSessionFilter[6]->setChecked(true);  // the pickers: 1 to 5 March
    }
    // Grids are indexed from 1: 1 per-day statistics, 2 attendance, 3 session list, 4 URL list.
    FlexGrid* grid(int i) const { return c->fxgSession[i]; }
    const SessionTabControls* c = nullptr;
};
}  // namespace

TEST_F(SessionTab, SetUpTakesTheJournalsDatesAndEveryViewIsTicked) {
    EXPECT_EQ(c->dtpSessionStartDate->date(), QDate(2024, 3, 1));
    EXPECT_EQ(c->dtpSessionEndDate->date(), QDate(2024, 3, 5));
    for (int k = 1; k <= 5; ++k) EXPECT_TRUE(c->chkSessStatType[k]->isChecked()) << k;
    EXPECT_EQ(grid(1)->cols(), 2 * 2 + 9);
    EXPECT_EQ(grid(2)->cols(), 6);
    EXPECT_EQ(grid(3)->cols(), 11);
    EXPECT_EQ(grid(4)->cols(), 5);
    // 314 is 13 columns for each of the 24 default graph hours plus two leading columns; hours 8
    // to 20 give 12 × 13 + 2 = 158.
    EXPECT_EQ(c->chart->cols(), 314);
    EXPECT_FALSE(c->cmdSessionExport->isEnabled());
    EXPECT_FALSE(c->cmdSessionPrint->isEnabled());
    EXPECT_TRUE(c->cmdSessionFilter->isEnabled());
    // Switching tabs before any run changes no command.
    c->tbsSessionResultType->setCurrentIndex(2);
    w->sessionTab->tbsSessionResultType_Click();
    EXPECT_FALSE(c->cmdSessionExport->isEnabled());
    EXPECT_TRUE(c->fraSessionResults[3]->isVisibleTo(&w->window));
    EXPECT_FALSE(c->fraSessionResults[1]->isVisibleTo(&w->window));
}

TEST_F(SessionTab, ARunFillsEveryViewWithItsProgressWindowAndThenOffersExportAndPrint) {
    bool sawProgress = false, commandsOff = false;
    QTimer probe;
    // The zero-interval timer fires on each turn of the event loop that the run spins inside
    // click(). Both flags are overwritten on every turn that has a progress window, so they hold
    // what the last such turn saw.
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (frmStatsProgress* p = frmStatsProgress::current()) {
            // The Stop caption is compared with a fixed Thai string.
            sawProgress = p->isVisible() && p->cmdStop->text() == QStringLiteral("หยุด");
            commandsOff = !c->cmdSessionFilter->isEnabled() && !c->optSessionFilter[6]->isEnabled() &&
                          !c->chkSessStatType[1]->isEnabled() && !c->mnuSessionApply->isEnabled();
        }
    });
    probe.start(0);
    c->cmdSessionFilter->click();
    probe.stop();
    EXPECT_TRUE(sawProgress);
    EXPECT_TRUE(commandsOff);
    // Once click() returns, the progress window is gone.
    EXPECT_EQ(frmStatsProgress::current(), nullptr);
    EXPECT_EQ(grid(1)->rows(), 5 + 3);
    EXPECT_EQ(grid(2)->rows(), 5 + 3);
    // Five sessions, plus the header, total and average rows.
    EXPECT_EQ(grid(3)->rows(), 5 + 3);
    // Three pages plus the header row.
    EXPECT_EQ(grid(4)->rows(), 3 + 1);
    // One chart row per session.
    EXPECT_EQ(c->chart->rowsData().size(), 5u);
    EXPECT_TRUE(c->cmdSessionExport->isEnabled());
    EXPECT_TRUE(c->mnuSessionPrint->isEnabled());
    EXPECT_TRUE(c->cmdSessionFilter->isEnabled());
    EXPECT_TRUE(c->optSessionFilter[0]->isEnabled());

    // The chart's tab offers neither export nor print; the others do.
    c->tbsSessionResultType->setCurrentIndex(4);
    w->sessionTab->tbsSessionResultType_Click();
    EXPECT_FALSE(c->cmdSessionExport->isEnabled());
    EXPECT_FALSE(c->mnuSessionPrint->isEnabled());
    c->tbsSessionResultType->setCurrentIndex(3);
    w->sessionTab->tbsSessionResultType_Click();
    EXPECT_TRUE(c->cmdSessionExport->isEnabled());
    EXPECT_TRUE(c->cmdSessionPrint->isEnabled());

    // No default printer: print stays off.
    strDefaultPrinterName.clear();
    c->cmdSessionFilter->click();
    EXPECT_FALSE(c->cmdSessionPrint->isEnabled());
    EXPECT_TRUE(c->cmdSessionExport->isEnabled());
}

TEST_F(SessionTab, StopDuringAttendanceLeavesTheLaterViewsEmpty) {
    // With view 1 unticked, attendance is the first view the run fills, so the first turn that
    // sees the progress window presses Stop during it.
    c->chkSessStatType[1]->setChecked(false);
    int lastRunBar = -1;
    QTimer stop;
    QObject::connect(&stop, &QTimer::timeout, [&] {
        if (frmStatsProgress* p = frmStatsProgress::current()) {
            // Stop is clicked only once; later turns just read the bar.
            if (!blnStatsStop) p->cmdStop->click();
            lastRunBar = p->pgbStatType->value();
        }
    });
    stop.start(0);
    c->cmdSessionFilter->click();
    stop.stop();
    EXPECT_TRUE(blnStatsStop);
    // Two rows: the header and the empty row the set-up left.
    EXPECT_EQ(grid(3)->rows(), 2);
    EXPECT_EQ(grid(4)->rows(), 2);
    EXPECT_TRUE(c->chart->rowsData().empty());
    // Even a stopped run gives export back.
    EXPECT_TRUE(c->cmdSessionExport->isEnabled());
    EXPECT_TRUE(c->cmdSessionFilter->isEnabled());
    EXPECT_LT(lastRunBar, 500);
}

TEST_F(SessionTab, AFailingViewEndsTheRunAndReportsAfterTheCommandsAreBack) {
    // Renaming the table makes the URL view's query fail. It is renamed back straight after the
    // click so the rest of the test finds it.
    dbMain.exec(QStringLiteral("ALTER TABLE urls RENAME TO urls_gone"));
    c->cmdSessionFilter->click();
    dbMain.exec(QStringLiteral("ALTER TABLE urls_gone RENAME TO urls"));
    // Exactly one box of number 44 is shown, and the log names the failing handler.
    EXPECT_EQ(env.presenter.count(44), 1);
    EXPECT_TRUE(env.logText().contains(QStringLiteral("frmMain.cmdSessionFilter_ClickError")));
    EXPECT_EQ(frmStatsProgress::current(), nullptr);
    EXPECT_TRUE(c->cmdSessionFilter->isEnabled());
    EXPECT_TRUE(c->chkSessStatType[5]->isEnabled());
    EXPECT_EQ(grid(3)->rows(), 5 + 3);  // the views before the failure keep their rows
    // The chart comes after the failed URL view and is never filled.
    EXPECT_TRUE(c->chart->rowsData().empty());
}

TEST_F(SessionTab, UrlRowsAreSelectedSearchedCopiedAndOpened) {
    // Only the URL list is run.
    for (int k : {1, 2, 3, 5}) c->chkSessStatType[k]->setChecked(false);
    c->cmdSessionFilter->click();
    FlexGrid* g = grid(4);
    ASSERT_EQ(g->rows(), 4);

    // Search: title or address, from the row after the current one, wrapping.
    c->txtSessionURLSearch->setText(QStringLiteral("NEWS"));
    c->cmdSessionURLSearch->click();
    EXPECT_EQ(lngSelSessionRow, 1);
    // Column 4 is the address column; the selected row is painted with the palette's Highlight
    // colour.
    EXPECT_EQ(g->cellBackColor(1, 4), g->palette().color(QPalette::Highlight));
    c->cmdSessionURLSearch->click();
    EXPECT_EQ(lngSelSessionRow, 3);
    // Moving the selection repaints the old row with Base.
    EXPECT_EQ(g->cellBackColor(1, 4), g->palette().color(QPalette::Base));
    c->cmdSessionURLSearch->click();
    // Past the last match the search wraps to row 1.
    EXPECT_EQ(lngSelSessionRow, 1);
    c->txtSessionURLSearch->setText(QStringLiteral("nothing like it"));
    c->cmdSessionURLSearch->click();
    // A search with no match shows box 67 and leaves the selection where it was.
    EXPECT_EQ(env.presenter.count(67), 1);
    EXPECT_EQ(lngSelSessionRow, 1);

    // The pop-up menu: the URL, the card number or login.
    w->sessionTab->fxgSession_MouseDown(4, Qt::LeftButton, 2);
    EXPECT_EQ(lngSelSessionRow, 2);
    c->mnuSessionURLCopy->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("http://mail.invalid/"));
    // Its card number is 0, so the card-number copy gives the login instead.
    c->mnuSessionCardNumCopy->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("somchai"));
    QStringList opened;
    // The opener is replaced by a recorder, and it is reset at the end of the test.
    apphooks::setUrlOpener([&](const QUrl& url) {
        opened << url.toString();
        return true;
    });
    c->mnuSessionURLOpen->trigger();
    EXPECT_EQ(opened, QStringList{"http://mail.invalid/"});

    // While the history window is open the pop-up acts on its URL grid.
    journalHooks().historyWindowOpen = [] { return true; };
    journalHooks().historyUrl = [] { return QStringLiteral("https://history.invalid/"); };
    // With the history window reported open, the drop-down handler turns the card-number copy off
    // and the URL commands use historyUrl().
    w->sessionTab->mnuSessionURLDropDown_Click();
    EXPECT_FALSE(c->mnuSessionCardNumCopy->isEnabled());
    c->mnuSessionURLCopy->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("https://history.invalid/"));
    apphooks::setUrlOpener(nullptr);
}


// A search moves the URL list while the grid has not the focus, and tells
// nothing; the key that comes back onto the page told before it tells that
// page (it told nothing, taking it for the page told last).
TEST_F(SessionTab, AKeyLandingOnTheUrlToldBeforeASearchTellsIt) {
    for (int k : {1, 2, 3, 5}) c->chkSessStatType[k]->setChecked(false);
    c->cmdSessionFilter->click();
    FlexGrid* g = grid(4);
    ASSERT_EQ(g->rows(), 4);
    // The window is shown and made active so that setFocus and the key click take effect.
    w->window.show();
    QApplication::setActiveWindow(&w->window);
    c->tbsSessionResultType->setCurrentIndex(3);
    FocusNotices told;
    g->setFocus();
    ASSERT_TRUE(g->hasFocus());
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, QPoint(10, g->rowViewportPosition(2) + 4));
    ASSERT_EQ(lngSelSessionRow, 3);
    // Selecting row 3 by mouse produces exactly one notice, kept for comparison.
    const QStringList third = told.take();
    ASSERT_EQ(third.size(), 1);

    // The search runs with focus in the text box, so the grid lacks focus while its selection
    // moves.
    c->txtSessionURLSearch->setFocus();
    c->txtSessionURLSearch->setText(QStringLiteral("mail"));
    c->cmdSessionURLSearch->click();
    ASSERT_EQ(lngSelSessionRow, 2);
    EXPECT_TRUE(told.take().isEmpty());  // the grid has not the focus
    g->setFocus();
    // Down moves from row 2 to row 3. The notice repeats the earlier one even though the search's
    // move announced nothing.
    QTest::keyClick(g, Qt::Key_Down);
    EXPECT_EQ(lngSelSessionRow, 3);
    EXPECT_EQ(told.take(), third);
}
TEST_F(SessionTab, AnAddressThatIsNoWebPageIsRefusedWithAPlainWord) {
    // These are non-web schemes and a bare path.
    const char* refused[] = {"file:///etc/passwd", "javascript:alert(1)", "ftp://files.invalid/x", "smb://server/share", "/usr/bin/xterm"};
    // All five are dated 05-12, later than the fixture's pages, so after the run they fill rows 4
    // to 8.
    for (const char* address : refused) addUrl(at(5, 12), 100001, {}, QStringLiteral("Page"), QString::fromUtf8(address));
    for (int k : {1, 2, 3, 5}) c->chkSessStatType[k]->setChecked(false);
    c->cmdSessionFilter->click();
    FlexGrid* g = grid(4);
    ASSERT_EQ(g->rows(), 4 + 5);
    QStringList opened;
    apphooks::setUrlOpener([&](const QUrl& url) {
        opened << url.toString();
        return true;
    });
    for (int row = 4; row < g->rows(); ++row) {
        const QString address = g->textMatrix(row, 4);
        // Boxes are cleared on each pass so that each open is checked for exactly one box.
        env.presenter.boxes.clear();
        w->sessionTab->fxgSession_MouseDown(4, Qt::LeftButton, row);
        c->mnuSessionURLOpen->trigger();
        ASSERT_EQ(env.presenter.boxes.size(), 1) << address.toStdString();
        const modMessageManager::MessageBoxSpec& box = *env.presenter.last();
        // The refusal box is an information box quoting the address, not box 44, and the address
        // is also logged.
        EXPECT_NE(box.number, 44) << address.toStdString();
        EXPECT_EQ(box.icon, modMessageManager::Icon::Information) << address.toStdString();
        EXPECT_TRUE(box.text.contains(address)) << box.text.toStdString();
        EXPECT_TRUE(env.logText().contains(address)) << address.toStdString();
    }
    // No open reached the failure path, and the opener was never called.
    EXPECT_FALSE(env.logText().contains(QStringLiteral("mnuSessionURLOpen_ClickError")));
    EXPECT_TRUE(opened.isEmpty());

    // The same from the history window's URL grid; a web page still opens.
    journalHooks().historyWindowOpen = [] { return true; };
    // A file URL coming from the history grid is refused the same way, with one box and none
    // numbered 44.
    journalHooks().historyUrl = [] { return QStringLiteral("file:///home"); };
    env.presenter.boxes.clear();
    c->mnuSessionURLOpen->trigger();
    EXPECT_EQ(env.presenter.count(44), 0);
    EXPECT_EQ(env.presenter.boxes.size(), 1);
    journalHooks().historyUrl = [] { return QStringLiteral("https://history.invalid/"); };
    // An https address from the history grid reaches the opener.
    c->mnuSessionURLOpen->trigger();
    EXPECT_EQ(opened, QStringList{"https://history.invalid/"});
    apphooks::setUrlOpener(nullptr);
}
