// The history window: its design, life, header, sessions tab, texts, copy,
// print and keys. The recharge and visited-page tabs are in history_tabs.cpp,
// the lock and the deletion of a recharge in recharge_deletion.cpp.
#include "dialogs/frm_card_history.h"

#include "catalogue/list_support.h"
#include "core/app_error.h"
#include "core/conversions.h"
#include "core/event_pump.h"
#include "core/helpers.h"
#include "core/reader_names.h"
#include "core/resources.h"
#include "core/settings.h"
#include "core/user.h"
#include "database/journal.h"
#include "database/queries.h"
#include "dialogs/dialog_support.h"
#include "journals/flex_grid.h"
#include "journals/printing.h"
#include "journals/stats.h"
#include "operators/dialog_common.h"
#include "operators/lock_pictures.h"
#include "resources/pictures.h"
#include "server/recharge_selection.h"

#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedLayout>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace dialogs;

// True from Form_Load until Form_Unload of a history window.
bool blnCardHistoryOpen = false;
// The highlighted row of the visited-page grid; highlightedUrl treats 0 or a row past the grid's
// end as no row.
qint32 lngSelHistoryURLRow = 0;

namespace {
// The window last loaded. It is cleared only when that same window unloads. current() and
// highlightedUrl() read it.
frmCardHistory* openWindow = nullptr;

// Each caption label is registered in the control array under its index, so later code reaches it
// as lbl[index]. Its object name carries the same index.
QLabel* captionLabel(QWidget* parent, ControlArray<QLabel>& array, int index) {
    QLabel* l = dialogcommon::plainLabel(parent);
    l->setObjectName(QStringLiteral("lbl_%1").arg(index));
    array.add(index, l);
    return l;
}

// Every tab's grid is made here, each with the same minimum size of 560 by 260.
FlexGrid* grid(QWidget* parent, const char* name) {
    auto* g = new FlexGrid(parent);
    g->setObjectName(QLatin1String(name));
    g->setMinimumSize(560, 260);
    return g;
}
}  // namespace

// The widgets are built before Form_Load, which sets fonts and the default button on them.
frmCardHistory::frmCardHistory(QWidget* owner) : QDialog(owner) {
    dialogcommon::fixedFrame(this);
    design();
    Form_Load();
}

// Form_Unload also runs from done(); the unloaded_ flag makes the second call do nothing.
frmCardHistory::~frmCardHistory() { Form_Unload(); }

frmCardHistory* frmCardHistory::current() { return openWindow; }

QString frmCardHistory::highlightedUrl() {
    frmCardHistory* w = openWindow;
    // Empty when no window is open or the row is 0 or beyond the grid; otherwise the text of
    // column 3 in that row.
    if (!w || lngSelHistoryURLRow <= 0 || lngSelHistoryURLRow >= w->fxgURLs->rows()) return {};
    return w->fxgURLs->textMatrix(lngSelHistoryURLRow, 3);
}

void frmCardHistory::design() {
    lblCrdID = dialogcommon::plainLabel(this);
    QFont heading = lblCrdID->font();
    heading.setBold(true);
    lblCrdID->setFont(heading);
    lblCrdCredit = dialogcommon::plainLabel(this);
    lblCrdDteCreation = dialogcommon::plainLabel(this);
    lblCrdState = dialogcommon::plainLabel(this);
    lblCrdDteExpiry = dialogcommon::plainLabel(this);
    // The identity spans the top row, then caption and value pairs sit in columns 0-1 and 2-3; the
    // value columns 1 and 3 take the spare width.
    auto* header = new QGridLayout;
    header->addWidget(lblCrdID, 0, 0, 1, 4);
    header->addWidget(captionLabel(this, lbl, 7), 1, 0);
    header->addWidget(lblCrdCredit, 1, 1);
    header->addWidget(captionLabel(this, lbl, 9), 1, 2);
    header->addWidget(lblCrdDteCreation, 1, 3);
    header->addWidget(captionLabel(this, lbl, 11), 2, 0);
    header->addWidget(lblCrdState, 2, 1);
    header->addWidget(captionLabel(this, lbl, 1), 2, 2);
    header->addWidget(lblCrdDteExpiry, 2, 3);
    header->setColumnStretch(1, 1);
    header->setColumnStretch(3, 1);

    tbsTabs = new QTabBar(this);
    tbsTabs->setObjectName(QStringLiteral("tbsTabs"));
    // The tab texts stay empty until subLocalizeInterface sets them.
    for (int i = 0; i < 3; ++i) tbsTabs->addTab(QString());
    tbsTabs->setExpanding(false);
    auto* pages = new QWidget(this);
    auto* stack = new QGridLayout(pages);
    stack->setContentsMargins(0, 0, 0, 0);
    // Tab index i (from 0) matches frame fraHistory[i + 1]. All three frames share one grid cell
    // and only the first starts visible, so tbsTabs_Click switches tabs by visibility alone.
    QWidget* tabs[3] = {designRechargesTab(), designSessionsTab(), designUrlsTab()};
    for (int i = 0; i < 3; ++i) {
        auto* frame = static_cast<QFrame*>(tabs[i]);
        frame->setParent(pages);
        frame->setObjectName(QStringLiteral("fraHistory_%1").arg(i + 1));
        fraHistory.add(i + 1, frame);
        stack->addWidget(frame, 0, 0);
        frame->setVisible(i == 0);
    }

    cmdCopyExport = dialogcommon::button(this);
    cmdCopyExport->setObjectName(QStringLiteral("cmdCopyExport"));
    cmdCopyExport->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    cmdPrint = dialogcommon::button(this);
    cmdPrint->setObjectName(QStringLiteral("cmdPrint"));
    // The desktop's printer picture where its theme has one (a disk would say
    // "save"), else our own: the button has no caption, only the picture.
    cmdPrint->setIcon(QIcon::fromTheme(QStringLiteral("document-print"), QIcon(pictures::printer())));
    cmdClose = dialogcommon::button(this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdCopyExport);
    buttons->addWidget(cmdPrint);
    buttons->addStretch();
    buttons->addWidget(cmdClose);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addWidget(tbsTabs);
    layout->addWidget(pages, 1);
    layout->addLayout(buttons);
    resize(860, 560);

    // A tab chosen by the mouse, the arrow keys or the wheel shows its frame;
    // a click on the tab already in front runs the handler again too (it
    // puts back the tab's default button).
    connect(tbsTabs, &QTabBar::currentChanged, this, [this] { tbsTabs_Click(); });
    connect(tbsTabs, &QTabBar::tabBarClicked, this, [this](int index) {
        // Index -1 is a click beside the tabs, which is ignored.
        if (index >= 0 && index == tbsTabs->currentIndex()) tbsTabs_Click();
    });
    connect(cmdCopyExport, &QPushButton::clicked, this, &frmCardHistory::cmdCopyExport_Click);
    connect(cmdPrint, &QPushButton::clicked, this, &frmCardHistory::cmdPrint_Click);
    connect(cmdClose, &QPushButton::clicked, this, &frmCardHistory::cmdClose_Click);
    // A click and Enter on a grid run the same Click handler.
    connect(fxgRecharges, &FlexGrid::rowColChange, this, &frmCardHistory::fxgRecharges_RowColChange);
    connect(fxgRecharges, &FlexGrid::clickedCell, this, &frmCardHistory::fxgRecharges_Click);
    connect(fxgRecharges, &FlexGrid::enteredByKeyboard, this, &frmCardHistory::fxgRecharges_Click);
    connect(fxgURLs, &FlexGrid::rowColChange, this, &frmCardHistory::fxgURLs_RowColChange);
    connect(fxgURLs, &FlexGrid::clickedCell, this, &frmCardHistory::fxgURLs_Click);
    connect(fxgURLs, &FlexGrid::enteredByKeyboard, this, &frmCardHistory::fxgURLs_Click);
    connect(fxgURLs, &FlexGrid::mouseDown, this, &frmCardHistory::fxgURLs_MouseDown);
    connect(fxgURLs, &FlexGrid::contextMenuKey, this, &frmCardHistory::fxgURLs_MenuKey);
    connect(cmdSessionURLSearch, &QPushButton::clicked, this, &frmCardHistory::cmdSessionURLSearch_Click);
    connect(chkLocked, &QToolButton::clicked, this, &frmCardHistory::chkLocked_Click);
    connect(cmdUnlockOptions, &QPushButton::clicked, this, &frmCardHistory::cmdUnlockOptions_Click);
    connect(cmdDeleteRecharge, &QPushButton::clicked, this, &frmCardHistory::cmdDeleteRecharge_Click);
    // The window sees the keys before its controls do.
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
}

QWidget* frmCardHistory::designRechargesTab() {
    auto* frame = new QFrame(this);
    fxgRecharges = grid(frame, "fxgRecharges");
    fxgRecharges->setKeepsRows(true);  // a recharge is chosen by its row
    chkLocked = new QToolButton(frame);
    chkLocked->setObjectName(QStringLiteral("chkLocked"));
    chkLocked->setCheckable(true);
    chkLocked->setIcon(lockpictures::picture(1));
    chkLocked->setIconSize(QSize(24, 24));
    chkLocked->setAutoRaise(true);

    // The locked label, the unlocked label and the password panel all lie in cell 0,0 of one grid,
    // so whichever is shown takes the same place.
    fraLocked = new QFrame(frame);
    lblLocked = dialogcommon::plainLabel(fraLocked);
    lblUnlocked = dialogcommon::plainLabel(fraLocked);
    lblUnlocked->hide();
    fraAdminPassword = new QFrame(fraLocked);
    // Opaque: it lies over the two labels, which would show through it.
    fraAdminPassword->setAutoFillBackground(true);
    lblLockedPassword = dialogcommon::plainLabel(fraAdminPassword);
    txtLockedPassword = dialogcommon::passwordBox(fraAdminPassword, 0);
    txtLockedPassword->setObjectName(QStringLiteral("txtLockedPassword"));
    cmdUnlockOptions = dialogcommon::button(fraAdminPassword);
    cmdUnlockOptions->setObjectName(QStringLiteral("cmdUnlockOptions"));
    cmdUnlockOptions->setIcon(lockpictures::picture(2));
    auto* password = new QHBoxLayout(fraAdminPassword);
    password->setContentsMargins(0, 0, 0, 0);
    password->addWidget(lblLockedPassword);
    password->addWidget(txtLockedPassword);
    password->addWidget(cmdUnlockOptions);
    fraAdminPassword->hide();
    // The password panel lies over the two labels and hides them.
    fraAdminPassword->setAutoFillBackground(true);
    auto* lockStack = new QGridLayout(fraLocked);
    lockStack->setContentsMargins(0, 0, 0, 0);
    lockStack->addWidget(lblLocked, 0, 0);
    lockStack->addWidget(lblUnlocked, 0, 0);
    lockStack->addWidget(fraAdminPassword, 0, 0);

    cmdDeleteRecharge = dialogcommon::button(frame);
    cmdDeleteRecharge->setObjectName(QStringLiteral("cmdDeleteRecharge"));
    cmdDeleteRecharge->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    // The delete button starts hidden.
    cmdDeleteRecharge->hide();

    auto* lock = new QHBoxLayout;
    lock->addWidget(chkLocked);
    lock->addWidget(fraLocked, 1);
    lock->addWidget(cmdDeleteRecharge);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(fxgRecharges, 1);
    layout->addLayout(lock);
    return frame;
}

QWidget* frmCardHistory::designSessionsTab() {
    auto* frame = new QFrame(this);
    fxgSessions = grid(frame, "fxgSessions");
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(fxgSessions);
    return frame;
}

QWidget* frmCardHistory::designUrlsTab() {
    auto* frame = new QFrame(this);
    fraSessionResultsURLSearch = new QFrame(frame);
    QLabel* caption = captionLabel(fraSessionResultsURLSearch, lbl, 33);
    txtSessionURLSearch = new QLineEdit(fraSessionResultsURLSearch);
    txtSessionURLSearch->setObjectName(QStringLiteral("txtSessionURLSearch"));
    // The search box's text is also selected in eventFilter on every focus-in.
    dialogcommon::selectAllOnFocus(txtSessionURLSearch);
    cmdSessionURLSearch = dialogcommon::button(fraSessionResultsURLSearch);
    cmdSessionURLSearch->setObjectName(QStringLiteral("cmdSessionURLSearch"));
    cmdSessionURLSearch->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    auto* search = new QHBoxLayout(fraSessionResultsURLSearch);
    search->setContentsMargins(0, 0, 0, 0);
    search->addWidget(caption);
    search->addWidget(txtSessionURLSearch, 1);
    search->addWidget(cmdSessionURLSearch);
    fxgURLs = grid(frame, "fxgURLs");
    fxgURLs->setKeepsRows(true);  // a page is chosen by its row
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(fraSessionResultsURLSearch);
    layout->addWidget(fxgURLs, 1);
    return frame;
}

// ------------------------------------------------------------ life

void frmCardHistory::Form_Load() {
    // The flags are set outside the guarded part, so the window counts as open even when that part
    // fails; Form_Unload clears them.
    blnCardHistoryOpen = true;
    openWindow = this;
    guardShow(QStringLiteral("frmCardHistory.Form_LoadError"), [this] {
        modGlobalFunctions::subResetFonts(this);
        // Close is the default button until a tab choice picks another one.
        setDefaultButton(cmdClose);
    });
}

void frmCardHistory::Form_Unload() {
    // Both done() and the destructor call this, so the second call returns here.
    if (unloaded_) return;
    unloaded_ = true;
    blnCardHistoryOpen = false;
    // openWindow is cleared only if it still points here, so a window loaded later stays
    // registered.
    if (openWindow == this) openWindow = nullptr;
}

void frmCardHistory::done(int result) {
    // Accept and reject end here, so the open flags are cleared as soon as the dialog closes,
    // before it is destroyed.
    Form_Unload();
    QDialog::done(result);
}

void frmCardHistory::subSetHistoryType(qint32 type) {
    // The type drives Form_Activate: 1 shows objHistoryCard, 2 shows objHistoryClient. Any other
    // value leaves the header and the sessions empty.
    guardRaise(QStringLiteral("frmCardHistory.subSetHistoryTypeError"), [&] { lngHistoryType = type; });
}

void frmCardHistory::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only the first show schedules the activation; activated_ records that it has run.
    activateOnceShown(this, activationScheduled_, [this] {
        Form_Activate();
        activated_ = true;
    });
}

void frmCardHistory::Form_Activate() {
    guardShow(QStringLiteral("frmCardHistory.Form_ActivateError"), [this] {
        // The subject is taken from the selection at activation, and everything below reads
        // objHistoryCard and objHistoryClient.
        objHistoryCard = objSelectedCard;
        objHistoryClient = objSelectedClient;
        lngSelRechargeRow = 0;
        showHeader();
        subInitRecharges();
        subInitSessions();
        subInitLocalURLs();
        subLocalizeInterface();
        // With no unlock password set, the padlock is ticked and its handler runs as if clicked.
        // This comes after the texts are localised.
        if (unlockPassword().isEmpty()) {
            chkLocked->setChecked(true);
            chkLocked_Click();
        }
        // Printing needs a default printer name; without one the button is disabled.
        cmdPrint->setEnabled(!strDefaultPrinterName.isEmpty());
    });
}

void frmCardHistory::showHeader() {
    if (lngHistoryType == 1) {
        const clsCard& c = *objHistoryCard;
        lblCrdID->setText(res(10147) + QString::number(c.ID));
        lblCrdCredit->setText(shown(catalogue::creditText(c.UnlimitedPlay, c.TimeCredit, 3)));
        lblCrdDteCreation->setText(shown(dateText(c.DateCreation)));
        lblCrdDteExpiry->setText(shown(dateText(c.DateExpiry)));
        lblCrdState->setText(res(c.Active ? 10199 : 10200));
    } else if (lngHistoryType == 2) {
        const clsClient& m = *objHistoryClient;
        lblCrdID->setText(res(10800) + m.login);
        lblCrdCredit->setText(shown(catalogue::creditText(m.UnlimitedPlay, m.TimeCredit, 3)));
        lblCrdDteCreation->setText(shown(dateText(m.DateCreation)));
        lblCrdState->setText(res(m.Active ? 10199 : 10200));
        // For a member the expiry caption and value are greyed, and show resource 10865, unless
        // intCliEnableExpiry is 1. A card always shows its expiry date.
        const bool expiry = intCliEnableExpiry == 1;
        lbl[1]->setEnabled(expiry);
        lblCrdDteExpiry->setEnabled(expiry);
        lblCrdDteExpiry->setText(expiry ? shown(dateText(m.DateExpiry)) : res(10865));
    }
}

// ------------------------------------------------------------ sessions

void frmCardHistory::subInitSessions() {
    guardRaise(QStringLiteral("frmCardHistory.subInitSessionsError"), [this] {
        FlexGrid* g = fxgSessions;
        // There are six columns: the start date-time, the workstation text, then four durations
        // (total, connected, disconnected and off-peak).
        g->setCols(6);
        g->setRow(0);
        const int widths[6] = {1900, 1500, 1450, 1450, 1450, 1800};
        for (int c = 0; c < 6; ++c) {
            g->setColWidth(c, widths[c]);
            g->setColAlignment(c, Qt::AlignLeft);
            g->setColFormat(c, c == 0 ? journals::CellFormat::DateTime
                                      : c == 1 ? journals::CellFormat::Text : journals::CellFormat::Duration);
        }
        // The grid is cut to its header and one row before any early return, so a closed database
        // or an unknown type leaves an empty grid rather than old rows.
        g->cutToOneRow();
        g->setBackColor(1, 0, 1, 5, QColor());
        if (!blnDBOpen || (lngHistoryType != 1 && lngHistoryType != 2)) return;
        const bool card = lngHistoryType == 1;
        // Finds the sessions since the subject's creation date, by card ID for a card or by login
        // for a member; the other key is passed empty.
        modFunctionsDB::subQuerySession(card ? objHistoryCard->DateCreation : objHistoryClient->DateCreation, 0,
                                        card ? QString::number(objHistoryCard->ID) : QString(),
                                        card ? QString() : objHistoryClient->login);
        // The query leaves its rows in rsQuerySessions, which is read right after the call.
        const sqlite::QueryResult rows = rsQuerySessions;
        const int n = rows.count();
        if (n == 0) return;
        const int start = rows.column(QStringLiteral("date_start")), station = rows.column(QStringLiteral("workstation_name")),
                  connected = rows.column(QStringLiteral("time_connected")),
                  disconnected = rows.column(QStringLiteral("time_disconnected")),
                  offPeak = rows.column(QStringLiteral("time_connected_offpeak"));
        // n data rows, the header and two closing rows (totals and averages) make n + 3.
        journals::growRows(g, n + 3);
        double sums[4] = {0, 0, 0, 0};
        EventPump pump;
        for (int i = 0; i < n; ++i) {
            const int row = i + 1;
            const double times[3] = {rows.value(i, connected).toDouble(), rows.value(i, disconnected).toDouble(),
                                     rows.value(i, offPeak).toDouble()};
            // The total is the sum of the three parts. A zero part stays blank in its own column
            // but still adds to the sums. Example: 30, 0 and 15 show 45 in column 2 and a blank in
            // column 4.
            const double duration = times[0] + times[1] + times[2];
            g->setNumber(row, 0, rows.value(i, start).toDouble());
            g->setTextMatrix(row, 1, rows.value(i, station).toString());
            g->setNumber(row, 2, duration);
            for (int k = 0; k < 3; ++k)
                if (times[k] != 0) g->setNumber(row, 3 + k, times[k]);
            sums[0] += duration;
            for (int k = 0; k < 3; ++k) sums[k + 1] += times[k];
            pump.step();
        }
        // Row n+1 holds the sums, with the count of sessions in its caption; row n+2 holds the
        // averages.
        g->setClosingRow(n + 1, QPalette::Dark, res(10387) + QStringLiteral(" (") + QString::number(n) + res(10410) + u')');
        g->setClosingRow(n + 2, QPalette::Button, res(10388));
        for (int k = 0; k < 4; ++k) {
            g->setNumber(n + 1, 2 + k, sums[k]);
            // n is at least 1 here, since n == 0 returned earlier. Example: a total of 90 over 3
            // sessions averages 30.
            g->setNumber(n + 2, 2 + k, sums[k] / n);
        }
        g->showEnd();
    });
}

// ------------------------------------------------------------ texts

void frmCardHistory::subLocalizeInterface() {
    guardShow(QStringLiteral("frmCardHistory.subLocalizeInterfaceError"), [this] {
        modGlobalFunctions::subSetCharset(this, intInterfaceLanguageCharset);
        // The second part of the title is resource 10818 for a member and 10532 for anything else.
        setWindowTitle(res(10000) + QStringLiteral(" - ") + res(lngHistoryType == 2 ? 10818 : 10532));
        tbsTabs->setTabText(0, res(10536));
        tbsTabs->setTabText(1, res(10534));
        tbsTabs->setTabText(2, res(10697));
        // Each as a table of its tab: the tab list beside it says the tab's caption.
        fxgRecharges->nameAfter(modGlobalFunctions::funTableName(res(10536)));
        fxgSessions->nameAfter(modGlobalFunctions::funTableName(res(10534)));
        fxgURLs->nameAfter(modGlobalFunctions::funTableName(res(10697)));
        lbl[1]->setText(res(10135));
        lbl[7]->setText(res(10133));
        lbl[9]->setText(res(10134));
        lbl[11]->setText(res(10184));
        lbl[33]->setText(res(10187));
        cmdClose->setText(res(10533));
        cmdDeleteRecharge->setToolTip(res(10561));
        cmdSessionURLSearch->setToolTip(res(10718));
        cmdCopyExport->setToolTip(res(10963));
        cmdPrint->setToolTip(modStats::funPrintTip());
        // Its name says what it does; its tip, where it prints.
        cmdPrint->setAccessibleName(res(10965));
        lblLocked->setText(res(10556));
        lblLockedPassword->setText(res(10116));
        txtLockedPassword->setToolTip(res(objCurrentUser.AccessDelRecharge ? 10558 : 10917));
        lblUnlocked->setText(res(10557));
        cmdUnlockOptions->setToolTip(res(10559));
        chkLocked->setToolTip(res(10559));
        // What the padlock is, ticked while unlocking is asked for or done:
        // its tip says what a click does ("คลิกที่นี้เพื่อเปิดใช้งาน", ticked,
        // once said the opposite of the window).
        modGlobalFunctions::subSetReaderCaption(chkLocked, res(11113));
        // The session and visited-page grids share their first two header texts, 10403 and 10405.
        const qint32 sessions[6] = {10403, 10405, 10409, 10406, 10407, 10408};
        // Headers are written only when a grid already has its expected count of columns, so a
        // grid that was not set up is left alone.
        if (fxgSessions->cols() == 6)
            for (int c = 0; c < 6; ++c) fxgSessions->setTextMatrix(0, c, res(sessions[c]));
        const qint32 recharges[3] = {10293, 10294, 10297};
        if (fxgRecharges->cols() == 3)
            for (int c = 0; c < 3; ++c) fxgRecharges->setTextMatrix(0, c, res(recharges[c]));
        const qint32 urls[4] = {10403, 10405, 10695, 10696};
        if (fxgURLs->cols() == 4)
            for (int c = 0; c < 4; ++c) fxgURLs->setTextMatrix(0, c, res(urls[c]));
        // Columns are fitted after the header texts are in, since those texts are part of what is
        // measured.
        fitColumns();
        modGlobalFunctions::subNameControls(this);
    });
}

void frmCardHistory::fitColumns() {
    fxgRecharges->fitColumnsToText(1);
    fxgSessions->fitColumnsToText(5);
    fxgURLs->fitColumnsToText(2);
}

// ------------------------------------------------------------ tabs, copy, print, keys

int frmCardHistory::selectedTab() const { return tbsTabs->currentIndex() + 1; }

// Tab 1 is recharges, 2 is sessions and any other is visited pages; copy and print act on this
// grid.
FlexGrid* frmCardHistory::selectedGrid() const {
    switch (selectedTab()) {
    case 1: return fxgRecharges;
    case 2: return fxgSessions;
    default: return fxgURLs;
    }
}

void frmCardHistory::setDefaultButton(QPushButton* button) {
    // Every push button but the given one is made non-default, so at most one is default.
    for (QPushButton* b : findChildren<QPushButton*>()) b->setDefault(b == button);
}

void frmCardHistory::tbsTabs_Click() {
    guardShow(QStringLiteral("frmCardHistory.tbsTabs_ClickError"), [this] {
        const int tab = selectedTab();
        for (int i = 1; i <= 3; ++i) fraHistory[i]->setVisible(i == tab);
        // Each tab gets its own default button: unlock on recharges, close on sessions and search
        // on visited pages.
        setDefaultButton(tab == 1 ? cmdUnlockOptions : tab == 2 ? cmdClose : cmdSessionURLSearch);
    });
}

void frmCardHistory::cmdCopyExport_Click() {
    guardShow(QStringLiteral("frmCardHistory.cmdCopyExport_ClickError"), [this] {
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        QString subject = lblCrdID->text();
        while (subject.startsWith(u' ')) subject.remove(0, 1);
        // The lines are the identity, credit, creation and expiry, a blank line, the tab caption,
        // then the grid as text, joined with CR LF. The state is not part of them.
        const QStringList lines = {subject,
                                   lbl[7]->text() + u' ' + lblCrdCredit->text(),
                                   lbl[9]->text() + u' ' + lblCrdDteCreation->text(),
                                   lbl[1]->text() + u' ' + lblCrdDteExpiry->text(),
                                   QString(),
                                   tbsTabs->tabText(tbsTabs->currentIndex()),
                                   modFunctions::funExportFlexGrigToText(selectedGrid())};
        clipboard->setText(lines.join(QStringLiteral("\r\n")));
        // Focus returns to the tab bar after copying.
        modGlobalFunctions::funSetFocus(tbsTabs);
    });
}

void frmCardHistory::cmdPrint_Click() {
    guardShow(QStringLiteral("frmCardHistory.cmdPrint_ClickError"), [this] {
        // The printout's title is the identity followed by the caption of the tab in front.
        modStats::subStatsPrint(selectedGrid(), lblCrdID->text() + QStringLiteral(" - ") +
                                                    tbsTabs->tabText(tbsTabs->currentIndex()));
    });
}

void frmCardHistory::cmdClose_Click() {
    // reject() goes through done(), which unloads the window.
    guardShow(QStringLiteral("frmCardHistory.cmdClose_ClickError"), [this] { reject(); });
}

void frmCardHistory::Form_KeyUp(int key, Qt::KeyboardModifiers modifiers) {
    guardShow(QStringLiteral("frmCardHistory.Form_KeyUpError"), [&] {
        // Only Ctrl on its own counts: Ctrl+Shift+C and Ctrl+Alt+P do nothing. click() goes
        // through the button, so a disabled Print button ignores Ctrl+P.
        if ((modifiers & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier)) != Qt::ControlModifier) return;
        if (key == Qt::Key_C) cmdCopyExport->click();
        else if (key == Qt::Key_P) cmdPrint->click();
    });
}

bool frmCardHistory::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        // Only the first press and the release of C and P are tracked; auto-repeats and other keys
        // pass through.
        if (key->isAutoRepeat() || (key->key() != Qt::Key_C && key->key() != Qt::Key_P)) break;
        // Slot 0 is for C and slot 1 for P. It holds the modifiers seen at the press, since Ctrl
        // may be let go before the letter.
        Qt::KeyboardModifiers& atPress = modifiersAtPress_[key->key() == Qt::Key_C ? 0 : 1];
        if (event->type() == QEvent::KeyPress) {
            atPress = key->modifiers();
            break;
        }
        // On release the modifiers from the press win. If none were recorded, the release's own
        // modifiers are used.
        const Qt::KeyboardModifiers held = atPress ? atPress : key->modifiers();
        atPress = {};
        Form_KeyUp(key->key(), held);
        return true;  // handled once, not again by each parent
    }
    case QEvent::FocusIn:
        // However the search box gets focus, its text is selected.
        if (watched == txtSessionURLSearch) txtSessionURLSearch->selectAll();
        break;
    default: break;
    }
    return QDialog::eventFilter(watched, event);
}
