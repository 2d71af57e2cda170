/*
 * Drives the session journal tab: it lays out the four result grids and the session chart, runs
 * the chosen statistics for the chosen period, and handles export, print and the URL grid's
 * selection, search and pop-up menu. The tab registers itself in theTab so
 * modFunctions::subInitSessions can reach it, and publishes its grids through
 * journals::resultGrids. A run disables the commands, lays the grids out again, then for each
 * ticked type prepares its data, fills its grid and fits its columns, letting the event loop turn
 * between column groups. running_, exporting_, runCut_ and setUps_ keep an overlapping run, export
 * or set-up from leaving the commands in the wrong state.
 */
#include "journals/session_tab.h"

#include "core/app_error.h"
#include "core/context_keys.h"
#include "core/clock.h"
#include "core/conversions.h"
#include "core/helpers.h"
#include "core/logger.h"
#include "core/messages.h"
#include "core/resources.h"
#include "core/settings.h"
#include "database/journal.h"
#include "journals/busy_pointer.h"
#include "journals/exports.h"
#include "journals/flex_grid.h"
#include "journals/frm_stats_progress.h"
#include "journals/journal_hooks.h"
#include "journals/journal_reader.h"
#include "journals/periods.h"
#include "journals/printing.h"
#include "journals/session_chart.h"
#include "journals/stats.h"
#include "core/user.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>

using journals::CellFormat;

// The URL grid's highlighted row, 0 when none. Kept apart from the grid's current row so
// moveHighlight knows which row to unmark; the pop-up menu's actions read it.
qint32 lngSelSessionRow = 0;

namespace {
// The tab modFunctions::subInitSessions forwards to; set by the constructor and cleared only by
// the destructor of that same tab.
SessionJournalTab* theTab = nullptr;

constexpr Qt::Alignment L = Qt::AlignLeft, R = Qt::AlignRight, C = Qt::AlignHCenter;

// One column's width, alignment and cell format, applied together by layColumn.
struct Column {
    int width;
    Qt::Alignment alignment;
    CellFormat format;
};

void layColumn(FlexGrid* g, int col, const Column& c) {
    g->setColWidth(col, c.width);
    g->setColAlignment(col, c.alignment);
    g->setColFormat(col, c.format);
}

// Two rows, the current row 0, the data cleared; the header row stays.
void resetGrid(FlexGrid* g, int cols) {
    g->setCols(cols);
    // Row 1 stays as an empty data row under the header.
    g->setRows(2);
    g->clearRows(1);
    g->setRow(0);
    // The grids are usable only while the database is open.
    g->setEnabled(blnDBOpen);
}

// Tab captions double an ampersand to show it, as a single one marks a shortcut; the printed title
// needs the plain text.
QString captionOf(const QTabBar* bar, int index) {
    QString text = bar->tabText(index);
    text.replace(QStringLiteral("&&"), QStringLiteral("&"));
    return text;
}

void copyText(const QString& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

QDate dateOf(double day) { return fromDayNumber(day).date(); }
}  // namespace

SessionJournalTab::SessionJournalTab(const SessionTabControls& controls, QObject* parent) : QObject(parent), c_(controls) {
    theTab = this;
    journals::ResultGrids& grids = journals::resultGrids();
    // The grid keys follow the result tabs: 1 per-day statistics, 2 attendance times, 3 session
    // list, 4 URL list, as selectedResult() numbers them.
    grids.perDay = c_.fxgSession.value(1);
    grids.attendance = c_.fxgSession.value(2);
    grids.sessions = c_.fxgSession.value(3);
    grids.urls = c_.fxgSession.value(4);
    grids.chart = c_.chart;
    journals::exportDialogOwner() = c_.window;
    // Period option 7 is the default, and every statistics type starts ticked.
    c_.optSessionFilter[7]->setChecked(true);
    for (QCheckBox* box : c_.chkSessStatType) box->setChecked(true);
    connectControls();
}

SessionJournalTab::~SessionJournalTab() {
    // Only the registered tab clears the registration, so destroying an older tab after a newer
    // one took over leaves the newer one reachable.
    if (theTab == this) {
        theTab = nullptr;
        journals::resultGrids() = {};
    }
}

SessionJournalTab* SessionJournalTab::instance() { return theTab; }

void SessionJournalTab::connectControls() {
    connect(c_.cmdSessionFilter, &QPushButton::clicked, this, [this] { cmdSessionFilter_Click(); });
    connect(c_.mnuSessionApply, &QAction::triggered, this, [this] { mnuSessionApply_Click(); });
    for (auto it = c_.optSessionFilter.begin(); it != c_.optSessionFilter.end(); ++it) {
        const int index = it.key();
        // Each option's key is captured, so one handler serves them all.
        connect(it.value(), &QRadioButton::clicked, this, [this, index] { optSessionFilter_Click(index); });
        // Double clicks on the options go through eventFilter, which can start a run from them.
        it.value()->installEventFilter(this);
    }
    connect(c_.cmdSessionExport, &QPushButton::clicked, this, [this] { cmdSessionExport_Click(); });
    connect(c_.mnuSessionExport, &QAction::triggered, this, [this] { mnuSessionExport_Click(); });
    connect(c_.cmdSessionPrint, &QPushButton::clicked, this, [this] { cmdSessionPrint_Click(); });
    connect(c_.mnuSessionPrint, &QAction::triggered, this, [this] { mnuSessionPrint_Click(); });
    if (FlexGrid* urls = c_.fxgSession.value(4)) {
        urls->setKeepsRows(true);  // the URL list chooses rows
        // Clicks and keyboard entry both go to fxgSession_Click, which highlights a row only when
        // none is.
        connect(urls, &FlexGrid::clickedCell, this, [this] { fxgSession_Click(4); });
        connect(urls, &FlexGrid::enteredByKeyboard, this, [this] { fxgSession_Click(4); });
        connect(urls, &FlexGrid::mouseDown, this, [this](Qt::MouseButton b, int row) { fxgSession_MouseDown(4, b, row); });
        connect(urls, &FlexGrid::contextMenuKey, this, [this] { fxgSession_MenuKey(4); });
        connect(urls, &FlexGrid::rowColChange, this, [this] { fxgSession_RowColChange(4); });
    }
    connect(c_.cmdSessionURLSearch, &QPushButton::clicked, this, [this] { cmdSessionURLSearch_Click(); });
    // Focus on the search field is watched so its text gets selected.
    c_.txtSessionURLSearch->installEventFilter(this);
    // The menu's items are enabled afresh each time it is about to show.
    connect(c_.mnuSessionURLDropDown, &QMenu::aboutToShow, this, [this] { mnuSessionURLDropDown_Click(); });
    connect(c_.mnuSessionURLCopy, &QAction::triggered, this, [this] { mnuSessionURLCopy_Click(); });
    connect(c_.mnuSessionURLOpen, &QAction::triggered, this, [this] { mnuSessionURLOpen_Click(); });
    connect(c_.mnuSessionCardNumCopy, &QAction::triggered, this, [this] { mnuSessionCardNumCopy_Click(); });
}

bool SessionJournalTab::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick) {
        for (auto it = c_.optSessionFilter.begin(); it != c_.optSessionFilter.end(); ++it)
            if (it.value() == watched) {
                optSessionFilter_DblClick(it.key());
                // Consumed, so the double click goes no further than the handler.
                return true;
            }
    }
    if (event->type() == QEvent::FocusIn && watched == c_.txtSessionURLSearch) {
        // After the focus event itself, which would place the caret.
        QMetaObject::invokeMethod(this, [this] { txtSessionURLSearch_GotFocus(); }, Qt::QueuedConnection);
    }
    // Every other event, and the focus event itself, goes on to the watched object.
    return QObject::eventFilter(watched, event);
}

// Tab index 0 is result 1, so results run 1 to 5 like the grid keys; 5 is the chart.
int SessionJournalTab::selectedResult() const { return c_.tbsSessionResultType->currentIndex() + 1; }

// The first checked option among keys 0 to 8; 0 when none is checked.
int SessionJournalTab::periodIndex() const {
    for (int i = 0; i <= 8; ++i)
        if (c_.optSessionFilter.contains(i) && c_.optSessionFilter[i]->isChecked()) return i;
    return 0;
}

// ------------------------------------------------------------------ set-up

void SessionJournalTab::subInitSessions(bool setDates) {
    // A run under way stops as after Stop: its fill returns at its next turn
    // of the event loop and writes nothing into the grids laid out here.
    if (running_) {
        // blnStatsStop makes the run skip its remaining work; runCut_ tells its finish to set the
        // commands for the set-up's state, not for finished results.
        blnStatsStop = true;
        runCut_ = true;
    }
    // No results now, so switching result tabs leaves export and print off.
    blnSessionStatsRun = false;
    layOutGrids(setDates);
}

void SessionJournalTab::layOutGrids(bool setDates) {
    guardRaise(QStringLiteral("modFunctions.subInitSessionsError"), [&] {
        // An export still writing a grid ends first.
        journals::finishExport();
        // Lets an export that spans this set-up see that it happened, so it does not re-enable
        // commands for cleared grids.
        ++setUps_;
        // The workstation count, bounded to 0 .. kMaxOccupancyLevel, sets how many column pairs
        // the per-day grid gets.
        const int N = std::clamp<int>(lngWorkstationCount, 0, kMaxOccupancyLevel);
        const int B = modGlobalFunctions::funArrayCount(arrStatsTimeIntervals);

        FlexGrid* perDay = c_.fxgSession.value(1);
        // Seven fixed columns plus one pair for each n from 0 to N: N = 3 gives 7 + 8 = 15
        // columns, the last pair at 13 and 14.
        resetGrid(perDay, 2 * N + 9);
        const Column perDayColumns[] = {{1300, L, CellFormat::ShortDate}, {800, R, CellFormat::Duration}, {900, R, CellFormat::Integer},
                                        {1000, R, CellFormat::Duration},  {900, R, CellFormat::Duration}, {400, L, CellFormat::Integer},
                                        {1200, R, CellFormat::Rate}};
        for (int col = 0; col < 7; ++col) layColumn(perDay, col, perDayColumns[col]);
        for (int n = 0; n <= N; ++n) {
            layColumn(perDay, 7 + 2 * n, {800, R, CellFormat::Duration});
            layColumn(perDay, 8 + 2 * n, {400, L, CellFormat::Integer});
        }

        FlexGrid* list = c_.fxgSession.value(3);
        resetGrid(list, 11);
        const Column listColumns[] = {{1900, L, CellFormat::DateTime}, {1500, L, CellFormat::Integer}, {1200, L, CellFormat::Text},
                                      {1200, L, CellFormat::Duration}, {1200, L, CellFormat::Duration}, {400, L, CellFormat::Integer},
                                      {1200, L, CellFormat::Duration}, {400, L, CellFormat::Integer},  {1200, L, CellFormat::Duration},
                                      {400, L, CellFormat::Integer},   {1500, L, CellFormat::Text}};
        for (int col = 0; col < 11; ++col) layColumn(list, col, listColumns[col]);

        FlexGrid* urls = c_.fxgSession.value(4);
        // Column 2 is what the card-number copy takes; columns 3 and 4 are searched, and column 4
        // is the URL the pop-up menu acts on.
        resetGrid(urls, 5);
        const Column urlColumns[] = {{1900, L, CellFormat::DateTime}, {1200, L, CellFormat::Text}, {1500, L, CellFormat::Integer},
                                     {2500, L, CellFormat::Text},     {7000, L, CellFormat::Text}};
        for (int col = 0; col < 5; ++col) layColumn(urls, col, urlColumns[col]);

        FlexGrid* times = c_.fxgSession.value(2);
        // Two leading columns plus a pair for each interval index 0 .. B: 2 + 2(B + 1) = 2B + 4.
        resetGrid(times, 2 * B + 4);
        layColumn(times, 0, {1300, L, CellFormat::ShortDate});
        layColumn(times, 1, {900, R, CellFormat::Integer});
        for (int j = 0; j <= B; ++j) {
            layColumn(times, 2 + 2 * j, {1000, C, CellFormat::Integer});
            layColumn(times, 3 + 2 * j, {400, L, CellFormat::Integer});
        }

        // The chart: no hour columns when the stop hour is not after the start hour.
        c_.chart->setHours(intGraphStartTime, std::max(0, intGraphStopTime - intGraphStartTime));
        c_.chart->setEnabled(blnDBOpen);

        if (setDates) {
            const QDate today = appclock::now().date();
            // Today first, so the dates are set even with no database or no recorded rows.
            c_.dtpSessionStartDate->setDate(today);
            c_.dtpSessionEndDate->setDate(today);
            if (blnDBOpen) {
                double first = 0, last = 0;
                // The sessions' range replaces today; the events' range below only widens whatever
                // range is set by then.
                if (journals::firstAndLastByIdentifier(QStringLiteral("journ_sessions"), QStringLiteral("date_start"),
                                                       QStringLiteral("ID"), first, last)) {
                    c_.dtpSessionStartDate->setDate(dateOf(first));
                    c_.dtpSessionEndDate->setDate(dateOf(last));
                }
                if (journals::firstAndLastByIdentifier(QStringLiteral("events"), QStringLiteral("date_stamp"), QStringLiteral("rowid"),
                                                       first, last)) {
                    if (dateOf(first) < c_.dtpSessionStartDate->date()) c_.dtpSessionStartDate->setDate(dateOf(first));
                    if (dateOf(last) > c_.dtpSessionEndDate->date()) c_.dtpSessionEndDate->setDate(dateOf(last));
                }
            }
        }

        // Nothing to export or print until a run fills the grids.
        c_.cmdSessionExport->setEnabled(false);
        c_.mnuSessionExport->setEnabled(false);
        c_.cmdSessionPrint->setEnabled(false);
        c_.mnuSessionPrint->setEnabled(false);
        // During a run its finish sets the commands, so they are not turned on mid-run.
        if (!running_) setCommandsAfterSetUp();
    });
}

// The run's commands by the logged-on operator's right (nobody after a log-off).
void SessionJournalTab::setCommandsAfterSetUp() {
    // Both the operator's journal right and an open database are needed.
    const bool allowed = objCurrentUser.AccessJournals && blnDBOpen;
    c_.cmdSessionFilter->setEnabled(allowed);
    c_.mnuSessionApply->setEnabled(allowed);
}

// -------------------------------------------------------------- the run

void SessionJournalTab::setCommandsAfterWork() {
    // The chart (result 5) is neither exported nor printed; printing also needs a default printer
    // name.
    const bool notChart = selectedResult() != 5;
    const bool print = !strDefaultPrinterName.isEmpty() && notChart;
    c_.cmdSessionExport->setEnabled(notChart);
    c_.mnuSessionExport->setEnabled(notChart);
    c_.cmdSessionPrint->setEnabled(print);
    c_.mnuSessionPrint->setEnabled(print);
    c_.cmdSessionFilter->setEnabled(true);
    c_.mnuSessionApply->setEnabled(true);
}

void SessionJournalTab::cmdSessionFilter_Click() {
    // One run at a time, and none while a printout or an export reads a grid.
    if (running_ || journals::printing() || journals::exporting()) return;
    // Owned here so finish releases them on both the normal and the thrown path.
    std::unique_ptr<frmStatsProgress> progress;
    std::unique_ptr<BusyPointer> pointer;
    const auto finish = [&] {
        // Cut by a set-up: nothing to export, the commands by the right of
        // whoever is logged on now.
        const bool choices = !runCut_ || objCurrentUser.AccessJournals;
        if (runCut_) setCommandsAfterSetUp();
        else setCommandsAfterWork();
        for (QRadioButton* o : c_.optSessionFilter) o->setEnabled(choices);
        for (QCheckBox* b : c_.chkSessStatType) b->setEnabled(choices);
        pointer.reset();
        progress.reset();
        // The queries the run opened are closed on every exit.
        journals::closeQueries();
        running_ = false;
    };
    guardShow(QStringLiteral("frmMain.cmdSessionFilter_ClickError"), [&] {
        // The catch runs finish and rethrows, so guardShow still reports the error with the
        // commands restored.
        try {
            running_ = true;
            runCut_ = false;
            progress = std::make_unique<frmStatsProgress>(c_.window);
            progress->Form_Load();
            pointer = std::make_unique<BusyPointer>(
                QList<QWidget*>{c_.fxgSession.value(2), c_.fxgSession.value(1), c_.fxgSession.value(4), c_.fxgSession.value(3)});

            c_.cmdSessionExport->setEnabled(false);
            c_.cmdSessionFilter->setEnabled(false);
            c_.cmdSessionPrint->setEnabled(false);
            const int selected = periodIndex();
            for (auto it = c_.optSessionFilter.begin(); it != c_.optSessionFilter.end(); ++it)
                if (it.key() != selected) it.value()->setEnabled(false);
            // Every option ends up disabled, the selected one included, for the length of the run.
            c_.optSessionFilter[selected]->setEnabled(false);
            for (QCheckBox* b : c_.chkSessStatType) b->setEnabled(false);
            c_.mnuSessionApply->setEnabled(false);
            c_.mnuSessionExport->setEnabled(false);
            c_.mnuSessionPrint->setEnabled(false);

            // Marks results as present for tbsSessionResultType_Click; a later set-up clears it.
            blnSessionStatsRun = true;
            // Cleared before the work, so only a Stop or a set-up during it is seen by the checks
            // below.
            blnStatsStop = false;

            // The period's instants come from today and the date pickers, taken before the set-up
            // below.
            const auto [first, last] = journals::periodInstants(selected, appclock::now().date(), c_.dtpSessionStartDate->date(),
                                                                c_.dtpSessionEndDate->date());
            // Lays out empty grids; with running_ set it leaves the commands off, and it raises
            // setUps_.
            layOutGrids(false);

            // The progress caption of each type as a resource number, at index k - 1.
            static const qint32 runningTexts[] = {10430, 10431, 10432, 10700, 10433};
            for (int k = 1; k <= 5; ++k) {
                // Unticked types are skipped but still advance the overall bar.
                if (c_.chkSessStatType[k]->checkState() == Qt::Checked) {
                    progress->lblType->setText(modFunctions::funLoadResString(runningTexts[k - 1]));
                    // The chart reads the session query: when the list (type 3) is ticked it has
                    // already opened it, so the chart reuses it.
                    const bool listTicked = c_.chkSessStatType[3]->checkState() == Qt::Checked;
                    if (!blnStatsStop) {
                        switch (k) {
                        case 1: modStats::subProcessSessionStats(first, last); break;
                        case 2: modStats::subProcessSessionTimes(first, last); break;
                        case 3: journals::openSessionQuery(first, last); break;
                        case 4: journals::openUrlQuery(first, last); break;
                        case 5:
                            if (!listTicked) journals::openSessionQuery(first, last);
                            break;
                        }
                    }
                    // Checked again: a Stop while the data were prepared skips the fill.
                    if (!blnStatsStop) {
                        switch (k) {
                        case 1: modStats::subFillSessionStats(); break;
                        case 2: modStats::subFillSessionTimes(); break;
                        case 3: modStats::subFillSessionList(); break;
                        case 4: modStats::subFillURLList(); break;
                        case 5: modStats::subFillSessionLines(); break;
                        }
                        // Measured a few columns at a time: the per-day grid has two columns a place.
                        if (FlexGrid* g = c_.fxgSession.value(k))
                            for (int col = 0; col < g->cols() && !runCut_; col += 16) {
                                // Fitting in groups of 16 columns with the event loop turning
                                // between keeps the window responsive; a set-up meanwhile sets
                                // runCut_ and ends the fitting.
                                g->fitColumnsToText(col, col + 15);
                                QCoreApplication::processEvents();
                            }
                    }
                }
                // The overall bar advances by 100 per type: after type 3 it shows 300.
                progress->pgbStatType->setValue(k * 100);
                // The per-type bar restarts for the next type; after the last type it keeps its
                // value.
                if (k <= 4) progress->pgbStatProgress->setValue(0);
            }
            finish();
        } catch (...) {
            finish();
            throw;
        }
    });
}

void SessionJournalTab::mnuSessionApply_Click() {
    // The menu item runs the same handler, whose early checks still apply.
    guardShow(QStringLiteral("frmMain.mnuSessionApply_ClickError"), [&] { cmdSessionFilter_Click(); });
}

void SessionJournalTab::optSessionFilter_Click(int index) {
    guardShow(QStringLiteral("frmMain.optSessionFilter_ClickError"), [&] {
        // The date pickers are editable only for period option 6.
        c_.dtpSessionStartDate->setEnabled(index == 6);
        c_.dtpSessionEndDate->setEnabled(index == 6);
    });
}

void SessionJournalTab::optSessionFilter_DblClick(int index) {
    guardShow(QStringLiteral("frmMain.optSessionFilter_DblClickError"), [&] {
        // Disabled options ignore double clicks, so none starts a run while one is under way.
        if (!c_.optSessionFilter[index]->isEnabled()) return;
        c_.optSessionFilter[index]->setChecked(true);
        c_.dtpSessionStartDate->setEnabled(index == 6);
        c_.dtpSessionEndDate->setEnabled(index == 6);
        // A double click both chooses the period and starts the run when the database is open.
        if (blnDBOpen) cmdSessionFilter_Click();
    });
}

// ------------------------------------------------- result tabs, export, print

void SessionJournalTab::tbsSessionResultType_Click() {
    guardShow(QStringLiteral("frmMain.tbsSessionResultType_ClickError"), [&] {
        const int selected = selectedResult();
        // Only the chosen result's frame is shown.
        for (auto it = c_.fraSessionResults.begin(); it != c_.fraSessionResults.end(); ++it) it.value()->setVisible(it.key() == selected);
        // The commands follow the tab only once results exist and nothing is running or exporting;
        // otherwise they stay as the run, export or set-up left them.
        if (blnSessionStatsRun && !running_ && !exporting_) {
            const bool notChart = selected != 5;
            c_.cmdSessionExport->setEnabled(notChart);
            c_.mnuSessionExport->setEnabled(notChart);
            const bool print = !strDefaultPrinterName.isEmpty() && notChart;
            c_.cmdSessionPrint->setEnabled(print);
            c_.mnuSessionPrint->setEnabled(print);
        }
    });
}

void SessionJournalTab::cmdSessionExport_Click() {
    // The same exclusion as a run: one export at a time, and none during a run or a printout.
    if (running_ || journals::printing() || journals::exporting()) return;
    std::unique_ptr<BusyPointer> pointer;
    guardShow(QStringLiteral("frmMain.cmdSessionExport_ClickError"), [&] {
        // A set-up during the export has set the commands for the cleared grids.
        const int setUps = setUps_;
        const auto restore = [&] {
            // An unchanged set-up count means the grids still hold the exported results.
            if (setUps == setUps_) setCommandsAfterWork();
            pointer.reset();
            exporting_ = false;
        };
        try {
            exporting_ = true;
            // The busy pointer covers only the per-day and attendance grids.
            pointer = std::make_unique<BusyPointer>(QList<QWidget*>{c_.fxgSession.value(2), c_.fxgSession.value(1)});
            for (QPushButton* b : {c_.cmdSessionExport, c_.cmdSessionPrint, c_.cmdSessionFilter}) b->setEnabled(false);
            for (QAction* a : {c_.mnuSessionApply, c_.mnuSessionExport, c_.mnuSessionPrint}) a->setEnabled(false);
            switch (selectedResult()) {
            case 1: modStats::subExportSessionStats(); break;
            case 2: modStats::subExportSessionTimes(); break;
            case 3: modStats::subExportSessionList(); break;
            case 4: modStats::subExportURLList(); break;
            // The chart (5) has no export.
            default: break;
            }
            restore();
        } catch (...) {
            restore();
            throw;
        }
    });
}

void SessionJournalTab::mnuSessionExport_Click() {
    guardShow(QStringLiteral("frmMain.mnuSessionExport_ClickError"), [&] {
        // The menu item acts only when the button would, and through it.
        if (c_.cmdSessionExport->isEnabled()) c_.cmdSessionExport->click();
    });
}

void SessionJournalTab::cmdSessionPrint_Click() {
    guardShow(QStringLiteral("frmMain.cmdSessionPrint_ClickError"), [&] {
        const int selected = selectedResult();
        FlexGrid* grid = c_.fxgSession.value(selected);
        if (!grid) return;  // the chart is not printed
        // The function tab's caption, then the result tab's; subStatsPrint puts the program's name
        // before it.
        const QString title = captionOf(c_.tbsFunctions, c_.tbsFunctions->currentIndex()) + QStringLiteral(" - ") +
                              captionOf(c_.tbsSessionResultType, selected - 1);
        modStats::subStatsPrint(grid, title);
    });
}

void SessionJournalTab::mnuSessionPrint_Click() {
    guardShow(QStringLiteral("frmMain.mnuSessionPrint_ClickError"), [&] {
        if (c_.cmdSessionPrint->isEnabled()) c_.cmdSessionPrint->click();
    });
}

// ------------------------------------------------- the URL grid's selection

void SessionJournalTab::fxgSession_MouseDown(int index, Qt::MouseButton button, int row) {
    // Only the URL grid (4) handles these events.
    if (index != 4) return;
    guardShow(QStringLiteral("frmMain.fxgSession_MouseDownError"), [&] {
        FlexGrid* g = c_.fxgSession.value(4);
        // Row 0 is the header and rows beyond the grid hold no data: neither moves the highlight.
        if (row > 0 && row < g->rows() && row != g->row()) {
            g->setRow(row);
            fxgSession_RowColChange(4);
        }
        if (row > 0 && row < g->rows() && button == Qt::RightButton) {
            // The menu's items are refreshed before it pops up at the pointer.
            mnuSessionURLDropDown_Click();
            c_.mnuSessionURLDropDown->popup(QCursor::pos());
        }
    });
}

void SessionJournalTab::fxgSession_MenuKey(int index) {
    if (index != 4) return;
    guardShow(QStringLiteral("frmMain.fxgSession_MenuKeyError"), [&] {
        FlexGrid* g = c_.fxgSession.value(4);
        const int row = g->row();
        if (row < 1 || row >= g->rows()) return;
        // The highlight moves to the keyboard's current row first, so the menu acts on that row.
        if (row != lngSelSessionRow) fxgSession_RowColChange(4);
        mnuSessionURLDropDown_Click();
        contextkeys::popUp(c_.mnuSessionURLDropDown, g->keyboardMenuPoint());
    });
}

void SessionJournalTab::fxgSession_RowColChange(int index) {
    // inRowChange_ keeps this handler from running inside itself while it moves rows.
    if (index != 4 || inRowChange_) return;
    guardShow(QStringLiteral("frmMain.fxgSession_RowColChangeError"), [&] {
        inRowChange_ = true;
        // Resets the flag on every exit, the early return and a thrown error included.
        struct Done {
            bool& flag;
            ~Done() { flag = false; }
        } done{inRowChange_};
        FlexGrid* g = c_.fxgSession.value(4);
        const int r = g->row();
        // A header or out-of-range current row is not selectable: the grid goes back to the
        // highlighted row while that is still in range.
        if (r >= g->rows() || r < 1) {
            if (lngSelSessionRow > 0 && lngSelSessionRow < g->rows()) g->setRow(lngSelSessionRow);
            return;
        }
        // The grid may have fewer rows than when the highlight was set; clamping keeps
        // moveHighlight within it.
        if (lngSelSessionRow > g->rows() - 1) lngSelSessionRow = g->rows() - 1;
        g->setCol(0);
        // Unmarks the old highlighted row and marks r.
        g->moveHighlight(lngSelSessionRow, r);
        lngSelSessionRow = r;
    });
}

void SessionJournalTab::fxgSession_Click(int index) {
    if (index != 4) return;
    guardShow(QStringLiteral("frmMain.fxgSession_ClickError"), [&] {
        // The first click in a fresh list highlights its row; later moves go through rowColChange.
        if (lngSelSessionRow == 0) fxgSession_RowColChange(4);
    });
}

void SessionJournalTab::cmdSessionURLSearch_Click() {
    guardShow(QStringLiteral("frmMain.cmdSessionURLSearch_ClickError"), [&] {
        // Case-insensitive: both sides are lowered.
        const QString wanted = c_.txtSessionURLSearch->text().toLower();
        if (wanted.isEmpty()) return;
        // Focus goes to the button and back at the end; returning to the field selects its text
        // through eventFilter, so the next term replaces it.
        modGlobalFunctions::funSetFocus(c_.cmdSessionURLSearch);
        FlexGrid* g = c_.fxgSession.value(4);
        const auto matches = [&](int row) {
            // Columns 3 and 4 are searched as one text joined by a space.
            return (g->textMatrix(row, 3) + u' ' + g->textMatrix(row, 4)).toLower().contains(wanted);
        };
        const int current = g->row();
        int found = 0;
        // From the row after the current one to the end, then wrapping to rows 1 .. current: with
        // data rows 1 to 9 and current row 5, rows 6 to 9 are tried, then 1 to 5. With current row
        // 0 the first pass has already tried every row.
        for (int row = current + 1; row < g->rows() && !found; ++row)
            if (matches(row)) found = row;
        if (!found && current != 0)
            for (int row = 1; row <= current && !found; ++row)
                if (matches(row)) found = row;
        if (found) {
            g->setRow(found);
            fxgSession_RowColChange(4);
        } else {
            // Message 67 when nothing matches.
            modMessageManager::funMsg(67);
        }
        modGlobalFunctions::funSetFocus(c_.txtSessionURLSearch);
    });
}

void SessionJournalTab::txtSessionURLSearch_GotFocus() {
    guardShow(QStringLiteral("frmMain.txtSessionURLSearch_GotFocusError"), [&] { c_.txtSessionURLSearch->selectAll(); });
}

// ------------------------------------------------------- the pop-up menu

void SessionJournalTab::mnuSessionURLDropDown_Click() {
    guardShow(QStringLiteral("frmMain.mnuSessionURLDropDown_ClickError"), [&] {
        // The card-number copy reads the URL grid, so it is off while the history window supplies
        // the URL.
        c_.mnuSessionCardNumCopy->setEnabled(!journalHooks().historyWindowOpen());
    });
}

namespace {
// The URL the pop-up acts on: the history window's while it is open, else
// the URL grid's selected row; "" when there is none.
QString popupUrl(const SessionTabControls& c) {
    if (journalHooks().historyWindowOpen()) return journalHooks().historyUrl();
    FlexGrid* g = c.fxgSession.value(4);
    if (lngSelSessionRow > 0 && lngSelSessionRow < g->rows()) return g->textMatrix(lngSelSessionRow, 4);
    return {};
}
}  // namespace

void SessionJournalTab::mnuSessionURLCopy_Click() {
    guardShow(QStringLiteral("frmMain.mnuSessionURLCopy_ClickError"), [&] {
        const bool history = journalHooks().historyWindowOpen();
        // Without the history window a highlighted row is required.
        if (!history && lngSelSessionRow <= 0) return;
        const QString url = popupUrl(c_);
        // When the history window gives no URL, nothing is copied.
        if (history && url.isEmpty()) return;
        copyText(url);
    });
}

void SessionJournalTab::mnuSessionURLOpen_Click() {
    guardShow(QStringLiteral("frmMain.mnuSessionURLOpen_ClickError"), [&] {
        const bool history = journalHooks().historyWindowOpen();
        if (!history && lngSelSessionRow <= 0) return;
        const QString url = popupUrl(c_);
        if (history && url.isEmpty()) return;
        // The addresses come from the workstations: one that is no web page
        // is refused in plain words, as no failure of the program.
        if (!modWebAccess::funIsWebAddress(url)) {
            // The address is logged through funLogText and the user is told; nothing is opened.
            modGlobalFunctions::subWriteLog(QStringLiteral("A visited address that is no web page was not opened: ") +
                                            modGlobalFunctions::funLogText(url));
            modMessageManager::funMsg(0, modFunctions::funLoadResString(11033, url));
            return;
        }
        modWebAccess::subGotoWeb(url);
    });
}

void SessionJournalTab::mnuSessionCardNumCopy_Click() {
    guardShow(QStringLiteral("frmMain.mnuSessionCardNumCopy_ClickError"), [&] {
        // Refused while the history window is open, as the menu item's state also shows.
        if (journalHooks().historyWindowOpen() || lngSelSessionRow <= 0) return;
        FlexGrid* g = c_.fxgSession.value(4);
        // Column 2 of the highlighted row, while that row is still in the grid.
        if (lngSelSessionRow < g->rows()) copyText(g->textMatrix(lngSelSessionRow, 2));
    });
}

namespace modFunctions {
// Without a registered tab there is nothing to set up.
void subInitSessions(bool setDates) {
    if (SessionJournalTab* tab = SessionJournalTab::instance()) tab->subInitSessions(setDates);
}
}  // namespace modFunctions
