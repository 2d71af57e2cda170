/*
 * Runs the income journal tab. The constructor presets the period, type and operator filters and
 * registers the tab in theTab, which the free modFunctions and modStats entry points reach through
 * instance(). A run (cmdIncomeFilter_Click) turns the commands off, turns the chosen period into
 * two instants and calls fillIncome. fillIncome counts the matching journ_income rows, sizes the
 * grid, and writes one row per record plus a total row and an optional hourly average row.
 * subInitIncome can arrive while a run or an export lets the event loop turn: it sets runCut_,
 * which the fill reads by reference and stops on, and it bumps setUps_, which keeps an export from
 * restoring command states saved before it.
 */
#include "journals/income_tab.h"

#include "core/app_error.h"
#include "core/clock.h"
#include "core/conversions.h"
#include "core/event_pump.h"
#include "core/resources.h"
#include "core/settings.h"
#include "database/journal.h"
#include "journals/busy_pointer.h"
#include "journals/exports.h"
#include "journals/flex_grid.h"
#include "journals/journal_reader.h"
#include "journals/periods.h"
#include "journals/printing.h"
#include "journals/stats.h"
#include "core/user.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <algorithm>
#include <cmath>
#include <optional>

using journals::CellFormat;

namespace {
// The one registered tab. The constructor sets it, and only the destructor of that same tab clears
// it.
IncomeJournalTab* theTab = nullptr;

QString res(qint32 number) { return modFunctions::funLoadResString(number); }

// The texts of the income types 1 to 5 and of any other type (a null reads
// as 0), as UTF-8: every row repeats one of them.
struct TypeTexts {
    QByteArray known[5] = {res(10313).toUtf8(), res(10314).toUtf8(), res(10315).toUtf8(), res(10831).toUtf8(), res(10986).toUtf8()};
    QByteArray unknown = res(10316).toUtf8();
    // Type 0, a negative type and any type above 5 all get the unknown text; type 4, for example,
    // reads known[3].
    const QByteArray& of(qint64 type) const { return type >= 1 && type <= 5 ? known[type - 1] : unknown; }
};

// The fill of both procedures; login only for the one-operator journal.
void fillIncome(double start, double end, const QString& types, const std::optional<QString>& login) {
    // Any exception inside is passed to guardRaise under this name. With the database closed or no
    // tab registered, the grid is left as it is.
    guardRaise(QStringLiteral("modStats.subFillIncomeError"), [&] {
        IncomeJournalTab* tab = IncomeJournalTab::instance();
        if (!blnDBOpen || !tab) return;
        const IncomeTabControls& c = tab->controls();
        FlexGrid* g = c.fxgIncome;

        // The conditions are joined with AND: whole days from start to end, the Type list and the
        // login when one is given. An empty type list adds no condition, so every type matches.
        journals::RowFilter f;
        f.addDays(QStringLiteral("date_stamp"), start, end);
        f.addNumberList(QStringLiteral("Type"), types);
        if (login) f.add(QStringLiteral("login = ?"), *login);
        // Column indexes into the cursor's row, in the order of the column list below.
        enum { Stamp, Type, Income, Label, Paid, Login, Time, Card, Client, Unlimited };
        // An empty order column makes the cursor walk the rows in ID order, in chunks.
        journals::JournalCursor q(QStringLiteral("journ_income"),
                                  {QStringLiteral("date_stamp"), QStringLiteral("Type"), QStringLiteral("income"), QStringLiteral("Label"),
                                   QStringLiteral("paid"), QStringLiteral("login"), QStringLiteral("Time"), QStringLiteral("card_id"),
                                   QStringLiteral("client_login"), QStringLiteral("unlimited_play")},
                                  QString(), QStringLiteral("ID"), f);
        // Counting lets the event loop run between days, so a set-up may come in here.
        const qint64 N = q.count();
        // A set-up while the rows were counted: the grid stays as it laid it out.
        const bool& stopped = tab->stopRequested();
        // stopped refers to the tab's flag itself, so every later read sees a set-up made while
        // the rows are written.
        if (stopped) return;

        // Row 0, the header, is kept; every row below it goes.
        g->cutToOneRow();
        // The average row is left out only while type box 3 is ticked. The choice is stored in
        // journals::incomeGridHasAverage.
        const bool average = c.chkTypeIncome[3]->checkState() != Qt::Checked;
        journals::incomeGridHasAverage() = average;
        // With no rows, export and print stay off and only the header remains.
        if (N == 0) {
            for (QPushButton* b : {c.cmdIncomeExport, c.cmdIncomePrint}) b->setEnabled(false);
            for (QAction* a : {c.mnuIncomeExport, c.mnuIncomePrint}) a->setEnabled(false);
        } else {
            // Rows are the header 0, data 1..N, the total N+1 and the average N+2; N = 10 with the
            // average gives 13. If growRows returns false, the fill ends with the commands still
            // off.
            if (!journals::growRows(g, static_cast<int>(N) + 2 + (average ? 1 : 0), &stopped)) return;
            g->setEnabled(true);
            // Summed in double: a single-precision sum loses the cents of a
            // long journal (10,000 rows of 19.99 would total 199,885.31).
            double totalIncome = 0, totalTime = 0;
            int i = 0;
            const QByteArray unlimited = res(11000).toUtf8(), yes = res(10311).toUtf8(), no = res(10312).toUtf8();
            const TypeTexts typeTexts;
            journals::CursorPump pump(q);
            // Reading stops at N rows even if the cursor has more, so the data rows never exceed
            // the grid laid out for the count.
            while (i < N && q.next()) {
                ++i;
                // A null number reads as 0.
                const double income = q.real(Income);
                totalIncome += income;
                g->setNumber(i, 0, q.real(Stamp));
                g->setNumber(i, 1, income);
                g->setTextUtf8(i, 2, q.utf8(Label));
                const qint64 type = q.integer(Type);
                g->setTextUtf8(i, 3, typeTexts.of(type));
                // Type 2 rows show the card number, or nothing when it is null; every other type
                // shows the client login.
                if (type == 2) {
                    if (!q.isNull(Card)) g->setNumber(i, 4, static_cast<double>(q.integer(Card)));
                } else {
                    g->setTextUtf8(i, 4, q.utf8(Client));
                }
                // Time is in days, as the 86400-seconds-a-day check below shows.
                const double time = q.real(Time);
                // Unlimited play shows its text. Otherwise a time under half a second, such as
                // 0.000005 days (0.432 s), rounds to 0 and leaves the cell empty. The total still
                // adds every row's time, unlimited rows included.
                if (q.yesNo(Unlimited)) g->setTextUtf8(i, 5, unlimited);
                else if (std::llround(std::fabs(time) * 86400.0) != 0) g->setNumber(i, 5, time);  // "00:00:00" shows empty
                g->setTextUtf8(i, 6, q.yesNo(Paid) ? yes : no);
                g->setTextUtf8(i, 7, q.utf8(Login));
                totalTime += time;
                // The step may let the event loop run; the check after it ends the fill when a
                // set-up came meanwhile.
                pump.step();
                if (stopped) return;
            }
            // The total row sits right after the last data row, and its caption carries the count
            // N in brackets.
            const int total = static_cast<int>(N) + 1;
            g->setClosingRow(total, QPalette::Dark, res(10387) + QStringLiteral(" (") + QString::number(N) + res(10303) + u')');
            g->setNumber(total, 1, totalIncome);
            // The total time goes in as formatted text, not as a number in the column's Duration
            // format.
            g->setTextMatrix(total, 5, modGlobalFunctions::funFormatTime(totalTime));
            if (average) {
                const int row = total + 1;
                g->setClosingRow(row, QPalette::Button, res(10654));
                // Without any time there is no hourly price: the cell stays empty.
                const double hours = modGlobalFunctions::funTimeToHours(totalTime);
                // The hourly price is total income divided by total hours; 300 over 0.25 days (6
                // hours) gives 50.
                if (hours != 0) g->setNumber(row, 1, totalIncome / hours);
            }
            c.cmdIncomeExport->setEnabled(true);
            c.mnuIncomeExport->setEnabled(true);
            c.mnuIncomePrint->setEnabled(true);
            // Print needs a default printer name. The print menu entry does not, because it only
            // clicks the button when the button is enabled.
            c.cmdIncomePrint->setEnabled(!strDefaultPrinterName.isEmpty());
        }
        g->showEnd();
    });
}
}  // namespace

// Registers this tab and its grid for the free functions and for journals::incomeGrid(). The
// filters then start at period 7 with types 2 to 4 ticked. Types 1 and 5 are unticked and hidden,
// so they stay out of typeList.
IncomeJournalTab::IncomeJournalTab(const IncomeTabControls& controls, QObject* parent) : QObject(parent), c_(controls) {
    theTab = this;
    journals::incomeGrid() = c_.fxgIncome;
    c_.optIncomeFilter[7]->setChecked(true);
    for (int i : {2, 3, 4}) c_.chkTypeIncome[i]->setChecked(true);
    for (int i : {1, 5}) {
        c_.chkTypeIncome[i]->setChecked(false);
        c_.chkTypeIncome[i]->hide();
    }
    c_.chkTypeEmp->setText(QStringLiteral("ประจำกะพนักงาน"));  // a fixed caption, not a text of the table
    // The design's box is narrower than that caption in the desktop's face:
    // the box takes the caption's width, the login box the rest of the line.
    const QRect login = c_.txtEmp->geometry();
    // The caption's right edge comes from its width or its preferred width, whichever is larger; x
    // 100 with a preferred width of 130 gives 230.
    const int captionRight = c_.chkTypeEmp->x() + std::max(c_.chkTypeEmp->width(), c_.chkTypeEmp->sizeHint().width());
    if (captionRight > login.x()) {
        c_.chkTypeEmp->resize(captionRight - c_.chkTypeEmp->x(), c_.chkTypeEmp->height());
        // The login box keeps its right edge, starts at the caption's edge and is never narrower
        // than 40. A box from 200 to 399 becomes 230 with width 170.
        c_.txtEmp->setGeometry(captionRight, login.y(), std::max(login.right() + 1 - captionRight, 40), login.height());
    }
    // The operator filter starts off, so a run covers every operator until the box is ticked.
    c_.chkTypeEmp->setChecked(false);
    c_.txtEmp->clear();
    c_.txtEmp->setEnabled(false);
    connectControls();
}

IncomeJournalTab::~IncomeJournalTab() {
    // Only the registered tab clears the registration, so destroying an older tab after a newer
    // one was built leaves the newer one in place.
    if (theTab == this) {
        theTab = nullptr;
        journals::incomeGrid() = nullptr;
    }
}

IncomeJournalTab* IncomeJournalTab::instance() { return theTab; }

// The radio buttons and type boxes are wired by their map keys, so each handler receives the index
// of its control. The radio buttons also get this object as an event filter for their double
// clicks.
void IncomeJournalTab::connectControls() {
    for (auto it = c_.optIncomeFilter.begin(); it != c_.optIncomeFilter.end(); ++it) {
        const int index = it.key();
        connect(it.value(), &QRadioButton::clicked, this, [this, index] { optIncomeFilter_Click(index); });
        it.value()->installEventFilter(this);
    }
    for (auto it = c_.chkTypeIncome.begin(); it != c_.chkTypeIncome.end(); ++it) {
        const int index = it.key();
        connect(it.value(), &QCheckBox::clicked, this, [this, index] { chkTypeIncome_Click(index); });
    }
    connect(c_.chkTypeEmp, &QCheckBox::clicked, this, [this] { chkTypeEmp_Click(); });
    connect(c_.cmdIncomeFilter, &QPushButton::clicked, this, [this] { cmdIncomeFilter_Click(); });
    connect(c_.mnuIncomeApply, &QAction::triggered, this, [this] { mnuIncomeApply_Click(); });
    connect(c_.cmdIncomeExport, &QPushButton::clicked, this, [this] { cmdIncomeExport_Click(); });
    connect(c_.mnuIncomeExport, &QAction::triggered, this, [this] { mnuIncomeExport_Click(); });
    connect(c_.cmdIncomePrint, &QPushButton::clicked, this, [this] { cmdIncomePrint_Click(); });
    connect(c_.mnuIncomePrint, &QAction::triggered, this, [this] { mnuIncomePrint_Click(); });
}

// A double click on one of the period buttons runs its handler and is consumed; every other event
// goes on as usual.
bool IncomeJournalTab::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick)
        for (auto it = c_.optIncomeFilter.begin(); it != c_.optIncomeFilter.end(); ++it)
            if (it.value() == watched) {
                optIncomeFilter_DblClick(it.key());
                return true;
            }
    return QObject::eventFilter(watched, event);
}

// Returns the first checked button among keys 0 to 8, or 0 when none is checked.
int IncomeJournalTab::periodIndex() const {
    for (int i = 0; i <= 8; ++i)
        if (c_.optIncomeFilter.contains(i) && c_.optIncomeFilter[i]->isChecked()) return i;
    return 0;
}

// QMap walks its keys in ascending order, so ticking 4, 2 and 3 gives "2,3,4". With none ticked
// the result is "", which the fill's filter treats as every type.
QString IncomeJournalTab::typeList() const {
    QStringList types;
    for (auto it = c_.chkTypeIncome.begin(); it != c_.chkTypeIncome.end(); ++it)
        if (it.value()->checkState() == Qt::Checked) types << QString::number(it.key());
    return types.join(u',');
}

// Lays the grid and the controls out afresh. It may run during a fill or an export; both are
// allowed to end without overwriting what is set here.
void IncomeJournalTab::subInitIncome() {
    // A run under way stops: its fill returns at its next turn of the event
    // loop and writes nothing into the grid laid out here.
    if (running_) runCut_ = true;
    guardRaise(QStringLiteral("modFunctions.subInitIncomeError"), [&] {
        // An export still writing the grid ends first.
        journals::finishExport();
        // Counted so that an export in progress does not put back the command states it saved
        // before this set-up.
        ++setUps_;
        FlexGrid* g = c_.fxgIncome;
        // Two rows: the header and one empty row. The fill later cuts back to the header.
        g->setCols(8);
        g->setRows(2);
        g->setRow(0);
        struct Column {
            int width;
            Qt::Alignment alignment;
            CellFormat format;
        };
        // Per column, from 0: date stamp, income, label, type text, card or client, time, paid,
        // login, as fillIncome writes them.
        const Column columns[] = {{1900, Qt::AlignLeft, CellFormat::DateTime}, {900, Qt::AlignRight, CellFormat::Amount},
                                  {2500, Qt::AlignLeft, CellFormat::Text},     {1200, Qt::AlignLeft, CellFormat::Text},
                                  {1500, Qt::AlignLeft, CellFormat::Integer},  {1000, Qt::AlignRight, CellFormat::Duration},
                                  {500, Qt::AlignLeft, CellFormat::Text},      {1500, Qt::AlignLeft, CellFormat::Text}};
        for (int col = 0; col < 8; ++col) {
            g->setColWidth(col, columns[col].width);
            g->setColAlignment(col, columns[col].alignment);
            g->setColFormat(col, columns[col].format);
        }
        // Clears everything below the header.
        g->clearRows(1);
        g->setEnabled(blnDBOpen);

        const QDate today = appclock::now().date();
        c_.dtpStartDate->setDate(today);
        c_.dtpEndDate->setDate(today);
        double first = 0, last = 0;
        // The date boxes show today or, when the journal has rows, the dates of its first and last
        // row by ID.
        if (blnDBOpen &&
            journals::firstAndLastByIdentifier(QStringLiteral("journ_income"), QStringLiteral("date_stamp"), QStringLiteral("ID"), first, last)) {
            c_.dtpStartDate->setDate(fromDayNumber(first).date());
            c_.dtpEndDate->setDate(fromDayNumber(last).date());
        }
        for (QPushButton* b : {c_.cmdIncomeExport, c_.cmdIncomePrint}) b->setEnabled(false);
        for (QAction* a : {c_.mnuIncomeExport, c_.mnuIncomePrint}) a->setEnabled(false);
        // The run commands need an open database and the user's journal right, and they stay off
        // while a run is still ending.
        const bool allowed = blnDBOpen && objCurrentUser.AccessJournals;
        c_.cmdIncomeFilter->setEnabled(allowed && !running_);
        c_.mnuIncomeApply->setEnabled(allowed && !running_);
    });
}

// Only period 6 lets the user pick the dates. The run passes the boxes' dates to periodInstants
// whatever the period.
void IncomeJournalTab::optIncomeFilter_Click(int index) {
    guardShow(QStringLiteral("frmMain.optIncomeFilter_ClickError"), [&] {
        c_.dtpStartDate->setEnabled(index == 6);
        c_.dtpEndDate->setEnabled(index == 6);
    });
}

void IncomeJournalTab::optIncomeFilter_DblClick(int index) {
    guardShow(QStringLiteral("frmMain.optIncomeFilter_DblClickError"), [&] {
        // A disabled button ignores the double click; during a run every period button is off.
        // Otherwise the button is selected and the run starts at once when the database is open.
        if (!c_.optIncomeFilter[index]->isEnabled()) return;
        c_.optIncomeFilter[index]->setChecked(true);
        c_.dtpStartDate->setEnabled(index == 6);
        c_.dtpEndDate->setEnabled(index == 6);
        if (blnDBOpen) cmdIncomeFilter_Click();
    });
}

void IncomeJournalTab::chkTypeIncome_Click(int) {
    guardShow(QStringLiteral("frmMain.chkTypeIncome_ClickError"), [&] {
        // A run or an export in progress keeps its commands off until it ends.
        if (running_ || exporting_) return;
        // The run commands are on exactly while at least one type is ticked.
        const bool any = !typeList().isEmpty();
        c_.cmdIncomeFilter->setEnabled(any);
        c_.mnuIncomeApply->setEnabled(any);
    });
}

void IncomeJournalTab::chkTypeEmp_Click() {
    guardShow(QStringLiteral("frmMain.chkTypeEmpFilter_ClickError"), [&] {
        c_.txtEmp->setEnabled(c_.chkTypeEmp->checkState() == Qt::Checked);
    });
}

// Runs the journal for the chosen period, types and operator. The commands and period buttons are
// all off during the run and come back through restore.
void IncomeJournalTab::cmdIncomeFilter_Click() {
    // One run at a time, and none while a printout or an export reads a grid.
    if (running_ || journals::printing() || journals::exporting()) return;
    std::unique_ptr<BusyPointer> pointer;
    // Ends the run: the busy pointer goes, and the run commands and period buttons come back.
    // After a cut they follow the current user's rights instead of simply being switched on.
    const auto restore = [&] {
        pointer.reset();
        // Cut by a set-up: the commands by the right of whoever is logged on now.
        const bool allowed = !runCut_ || (blnDBOpen && objCurrentUser.AccessJournals);
        c_.cmdIncomeFilter->setEnabled(allowed);
        c_.mnuIncomeApply->setEnabled(allowed);
        for (QRadioButton* o : c_.optIncomeFilter) o->setEnabled(!runCut_ || objCurrentUser.AccessJournals);
        running_ = false;
    };
    // The columns as this run's rows need them (also those a failure left),
    // from the set widths: not as wide as the long texts of a run before.
    const auto fitColumns = [&] {
        if (!runCut_) c_.fxgIncome->fitColumnsToText();
    };
    guardShow(QStringLiteral("frmMain.cmdIncomeFilter_ClickError"), [&] {
        try {
            // Set first, so that a click re-entering this handler returns at once and a set-up can
            // mark this run as cut.
            running_ = true;
            runCut_ = false;
            pointer = std::make_unique<BusyPointer>(QList<QWidget*>{c_.fxgIncome});
            for (QPushButton* b : {c_.cmdIncomeExport, c_.cmdIncomePrint, c_.cmdIncomeFilter}) b->setEnabled(false);
            for (QAction* a : {c_.mnuIncomeApply, c_.mnuIncomeExport, c_.mnuIncomePrint}) a->setEnabled(false);
            const int selected = periodIndex();
            for (auto it = c_.optIncomeFilter.begin(); it != c_.optIncomeFilter.end(); ++it)
                if (it.key() != selected) it.value()->setEnabled(false);
            // The selected button goes off too, so no period can be clicked or double-clicked
            // during the run.
            c_.optIncomeFilter[selected]->setEnabled(false);

            // periodInstants turns the period index, today and the two date boxes into the run's
            // first and last instants. In the filter, a 0 leaves that side unbounded.
            const auto [first, last] =
                journals::periodInstants(selected, appclock::now().date(), c_.dtpStartDate->date(), c_.dtpEndDate->date());
            const QString types = typeList();
            if (c_.chkTypeEmp->checkState() == Qt::Checked) {
                // An empty login box is filled with the current user's login, so the one-operator
                // run always has a login.
                if (c_.txtEmp->text().isEmpty()) c_.txtEmp->setText(objCurrentUser.login);
                modStats::subFillIncome1(first, last, types, c_.txtEmp->text());
            } else {
                // Export and print are switched on by the fill itself when it wrote rows.
                modStats::subFillIncome(first, last, types);
            }
            fitColumns();
            restore();
        } catch (...) {
            // The commands come back before the failure is reported (not
            // over a grid a set-up has cleared).
            const bool cut = runCut_;
            fitColumns();
            restore();
            // Only when no set-up came between: whatever rows the failed fill wrote can still be
            // exported and printed.
            if (!cut) {
                c_.cmdIncomeExport->setEnabled(true);
                c_.mnuIncomeExport->setEnabled(true);
                c_.mnuIncomePrint->setEnabled(true);
                c_.cmdIncomePrint->setEnabled(!strDefaultPrinterName.isEmpty());
            }
            // Rethrown so that guardShow reports it.
            throw;
        }
    });
}

void IncomeJournalTab::mnuIncomeApply_Click() {
    guardShow(QStringLiteral("frmMain.mnuIncomeApply_ClickError"), [&] { cmdIncomeFilter_Click(); });
}

// Declines while a run, a printout or an export is going. exporting_ keeps the type boxes from
// switching the run commands on meanwhile.
void IncomeJournalTab::cmdIncomeExport_Click() {
    if (running_ || journals::printing() || journals::exporting()) return;
    // The tab's commands stay off while the grid is written and come back as
    // they were, unless the tab was set up afresh meanwhile.
    QList<QPair<QObject*, bool>> commands;
    for (QPushButton* b : {c_.cmdIncomeFilter, c_.cmdIncomeExport, c_.cmdIncomePrint}) commands.append({b, b->isEnabled()});
    for (QAction* a : {c_.mnuIncomeApply, c_.mnuIncomeExport, c_.mnuIncomePrint}) commands.append({a, a->isEnabled()});
    // The set-up count at the start. A different count at the end means the set-up's command
    // states are left as they are.
    const int setUps = setUps_;
    std::unique_ptr<BusyPointer> pointer;
    const auto restore = [&] {
        if (setUps == setUps_)
            for (const auto& [command, enabled] : commands) command->setProperty("enabled", enabled);
        pointer.reset();
        exporting_ = false;
    };
    guardShow(QStringLiteral("frmMain.cmdIncomeExport_ClickError"), [&] {
        try {
            exporting_ = true;
            pointer = std::make_unique<BusyPointer>(QList<QWidget*>{c_.fxgIncome});
            for (const auto& command : commands) command.first->setProperty("enabled", false);
            // subExportIncome writes the grid out; a failure still passes through restore before
            // it is reported.
            modStats::subExportIncome();
            restore();
        } catch (...) {
            restore();
            throw;
        }
    });
}

void IncomeJournalTab::mnuIncomeExport_Click() {
    guardShow(QStringLiteral("frmMain.mnuIncomeExport_ClickError"), [&] {
        // The menu entry does only what the button may do now: while the button is disabled,
        // nothing happens.
        if (c_.cmdIncomeExport->isEnabled()) c_.cmdIncomeExport->click();
    });
}

void IncomeJournalTab::cmdIncomePrint_Click() {
    guardShow(QStringLiteral("frmMain.cmdIncomePrint_ClickError"), [&] {
        // The printout's title is the caption of the current tab.
        QString title = c_.tbsFunctions->tabText(c_.tbsFunctions->currentIndex());
        // "&&" in a caption shows one "&" on screen, so the title gets the single character.
        title.replace(QStringLiteral("&&"), QStringLiteral("&"));
        modStats::subStatsPrint(c_.fxgIncome, title);
    });
}

void IncomeJournalTab::mnuIncomePrint_Click() {
    guardShow(QStringLiteral("frmMain.mnuIncomePrint_ClickError"), [&] {
        if (c_.cmdIncomePrint->isEnabled()) c_.cmdIncomePrint->click();
    });
}

namespace modFunctions {
void subInitIncome() {
    // Does nothing while no tab is registered.
    if (IncomeJournalTab* tab = IncomeJournalTab::instance()) tab->subInitIncome();
}
}  // namespace modFunctions

namespace modStats {
// nullopt means no login condition, so rows of every operator.
void subFillIncome(double start, double end, const QString& types) { fillIncome(start, end, types, std::nullopt); }
// The same fill restricted to rows whose login equals the given one.
void subFillIncome1(double start, double end, const QString& types, const QString& login) { fillIncome(start, end, types, login); }
}  // namespace modStats
