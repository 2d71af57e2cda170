// The frame of the options dialog: its life (loading in its 27 steps,
// activation, unloading), page switching, cancelling, and the wiring of
// every control to its handler.
#include "options/frm_options.h"

#include "core/app_error.h"
#include "core/helpers.h"
#include "core/messages.h"
#include "core/settings.h"
#include "core/twips.h"
#include "core/up_down.h"
#include "database/db_main.h"
#include "database/journal.h"
#include "operators/dialog_common.h"
#include "options/options_hooks.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTableWidget>
#include <QTimeEdit>
#include <QTimer>
#include <algorithm>

// Set at the start of Form_Load, and cleared by done and by the destructor.
bool blnOptionsOpen = false;
qint32 lngLockedDrivesPending = 0;

// Controls are built and their handlers connected before the table is built from the form and the
// editors connect; Form_Load comes last so every row and editor exists when loading starts.
frmOptions::frmOptions(QWidget* owner) : QDialog(owner) {
    // English, as its texts: so are the buttons of its boxes and of the
    // windows it opens.
    modMessageManager::setWindowLanguage(this, modMessageManager::Language::English);
    designFrame();
    connectHandlers();
    table_ = optionsmodel::buildTable(*this);
    optionsHooks().connectEditors(*this);
    Form_Load();
}

// Editors are disconnected before the controls go. Clearing the flag here also covers a dialog
// destroyed without passing through done.
frmOptions::~frmOptions() {
    optionsHooks().disconnectEditors(*this);
    blnOptionsOpen = false;
}

QString frmOptions::blankHomePage() { return QStringLiteral("about:blank"); }

// ------------------------------------------------------------------ loading

void frmOptions::Form_Load() {
    // guardShow reports a failure and gives false, so a failing step skips the rest of loading and
    // falls through to the locked state below.
    const bool loaded = guardShow(QStringLiteral("frmOptions.Form_LoadError"), [&] {
        blnOptionsOpen = true;
        modGlobalFunctions::subResetFonts(this);
        subLocalizeInterface();
        // The language packs and adapters are read once and kept, for fillLanguageList and
        // fillAdapterList to build their lists from.
        strLangPacks = modGlobalFunctions::funFindLangPacks();
        udtAdapterList = modIPHelper::funGetIPAdapters();
        // Step 4, the tab strip behind the pages: it stands above them here.

        std::vector<const optionsmodel::OptionRow*> rows;
        for (const auto& r : table_) rows.push_back(&r);
        // Rows are ordered by step, then by their order within the step; stable_sort keeps table
        // order for rows equal in both.
        std::stable_sort(rows.begin(), rows.end(), [](const auto* a, const auto* b) {
            return a->loadStep != b->loadStep ? a->loadStep < b->loadStep : a->loadOrder < b->loadOrder;
        });
        // Steps run from 5 to 24 in turn, each loading its own rows. Step 16 is done here instead,
        // so rows marked 16, or marked outside 5 to 24, are never loaded.
        for (int step = 5; step <= 24; ++step) {
            if (step == 16) {
                // The tariff and goods grids, filled by their editors.
                const QSignalBlocker quietTariffs(fxgRecharges);
                // Column widths are given in twips and converted to pixels.
                fxgRecharges->setRowCount(17);
                const int tariffWidths[] = {750, 700, 1000, 1600, 4000};
                for (int c = 0; c < 5; ++c) fxgRecharges->setColumnWidth(c, twips::toPixelsX(tariffWidths[c]));
                // (-1, -1) clears the current cell, so no tariff is selected before the editor
                // fills the grid.
                fxgRecharges->setCurrentCell(-1, -1);
                // With the database closed, both grids stay disabled and the add, modify and
                // delete buttons below are hidden.
                fxgRecharges->setEnabled(blnDBOpen);
                subFillRecharges();
                {
                    const QSignalBlocker quiet(cmbRechargeValidityType);
                    cmbRechargeValidityType->clear();
                    for (int code = 0; code <= 4; ++code)
                        cmbRechargeValidityType->addItem(modFunctions::funLoadResString(10995 + code), code);
                    // Codes 0 to 4 are stored as item data with consecutive resource strings;
                    // findData(2) selects the entry whose code is 2, wherever it sits.
                    cmbRechargeValidityType->setCurrentIndex(cmbRechargeValidityType->findData(2));
                }
                // No local service is selected before the goods grid is filled.
                lngSelectedService = 0;
                const QSignalBlocker quietGoods(fxgServices);
                fxgServices->setRowCount(17);
                const int goodsWidths[] = {2500, 1000, 600, 9000};
                for (int c = 0; c < 4; ++c) fxgServices->setColumnWidth(c, twips::toPixelsX(goodsWidths[c]));
                fxgServices->setCurrentCell(-1, -1);
                fxgServices->setEnabled(blnDBOpen);
                subFillLocalServices();
                for (QPushButton* b : {cmdRechargeAdd, cmdRechargeModify, cmdRechargeDelete, cmdServiceNew})
                    b->setVisible(blnDBOpen);
                // Hidden at load whether or not the database is open.
                for (QPushButton* b : {cmdServiceAdd, cmdServiceAddCancel, cmdServiceModify, cmdServiceDelete})
                    b->setVisible(false);
                continue;
            }
            for (const auto* r : rows)
                if (r->loadStep == step) r->load();
        }
        applyLoadedRules();

        // Cleared after the loading and the rules, so nothing they set counts as an edit.
        blnOptionsChanged = false;
        blnLockdownChanged = false;
        blnDBPasswordChanged = false;
        blnDBPathChanged = false;

        // With an administrator password the options open locked; without one, the lock box is
        // checked and the unlock handler runs at once.
        if (!strAdminPassword.isEmpty()) {
            subLockOptions();
        } else {
            chkLocked->setChecked(true);
            cmdUnlockOptions_Click();
        }
        // Disabled at load whatever value was loaded.
        txtSessClnRestoreIEHomePagePath->setEnabled(false);
        return true;
    });
    if (!loaded) {
        // The controls after the failing step still hold their design
        // values: the dialog can be looked through and cancelled, never
        // saved.
        subLockOptions();
        // With the lock box disabled as well, nothing can unlock the dialog, so Save stays out of
        // reach.
        chkLocked->setEnabled(false);
        loadFailed_ = true;
    }
}

// What the handlers of the loaded controls would have derived from the
// values: loading fills the controls without running their handlers.
void frmOptions::applyLoadedRules() {
    // Runs in this order and ends with the general enabling rules, which see the state the
    // handlers above set.
    percentSpinner_Change(udDisconConRatio, txtDisconConRatio);
    percentSpinner_Change(udOffPeak, txtOffPeak);
    udMsg1CardMinutes_Change();
    udMsg2CardMinutes_Change();
    udStatsGraphStop_Change();
    cmbWksnDefaultMode_Click();
    optUsageDefault_Click();
    // Only the checked button of each radio group runs its handler, with its key as the mode.
    for (auto it = optPostpaidSsMode.begin(); it != optPostpaidSsMode.end(); ++it)
        if (it.value()->isChecked()) optPostpaidSsMode_Click(it.key());
    for (auto it = optPostpaidSsModeRechSubMode.begin(); it != optPostpaidSsModeRechSubMode.end(); ++it)
        if (it.value()->isChecked()) optPostpaidSsModeRechSubMode_Click(it.key());
    subApplyEnablingRules();
}

// Lists the adapters kept by Form_Load, each item holding its index in udtAdapterList. The one
// whose MAC address equals strServerMacAddress is selected and described in the tooltip; otherwise
// the first item is selected, or none (-1) when the list is empty.
void frmOptions::fillAdapterList() {
    // Blocked so that clearing, filling and selecting do not run cmbBindInterface_Click.
    const QSignalBlocker quiet(cmbBindInterface);
    cmbBindInterface->clear();
    cmbBindInterface->setToolTip(QString());
    int selected = -1;
    for (int i = 0; i < udtAdapterList.size(); ++i) {
        const IPAdapterInfo& a = udtAdapterList[i];
        // An Ethernet adapter without an address cannot take the listener.
        if (a.Type != 6 || a.IPAddresses.isEmpty()) continue;
        // The text is the adapter's first address, a dash and its description; only the first
        // address is shown.
        cmbBindInterface->addItem(a.IPAddresses.first() + QStringLiteral(" - ") + a.Description, i);
        if (a.MacAddress == strServerMacAddress) {
            selected = cmbBindInterface->count() - 1;
            cmbBindInterface->setToolTip(modFunctions::funLoadResString(10884) + a.IPAddresses.first() +
                                         modFunctions::funLoadResString(10885) + a.Description);
        }
    }
    if (selected < 0 && cmbBindInterface->count() > 0) selected = 0;
    cmbBindInterface->setCurrentIndex(selected);
}

void frmOptions::fillLanguageList() {
    const QSignalBlocker quiet(cmbLanguage);
    cmbLanguage->clear();
    for (int i = 0; i < strLangPacks.size(); ++i) {
        const QStringList& column = strLangPacks[i];
        // Only packs whose sixth column is "True" are listed, under the name in their fifth
        // column, with the pack's index as item data.
        if (column.size() > 5 && column[5] == QLatin1String("True")) cmbLanguage->addItem(column[4], i);
    }
    // The list shows the languages in alphabetical order.
    cmbLanguage->model()->sort(0);
    // The selection is searched after sorting, by item data, because sorting moved the items. The
    // pack whose first column equals strInterfaceLanguage is chosen, else the first entry.
    int selected = -1;
    for (int e = 0; e < cmbLanguage->count(); ++e) {
        const int column = cmbLanguage->itemData(e).toInt();
        if (strLangPacks[column].value(0) == strInterfaceLanguage) selected = e;
    }
    if (selected < 0 && cmbLanguage->count() > 0) selected = 0;
    cmbLanguage->setCurrentIndex(selected);
}

// ------------------------------------------------------------- the frame

void frmOptions::tbsTabs_Click() {
    guardShow(QStringLiteral("frmOptions.tbsTabs_ClickError"), [&] {
        // Tabs count from 0 and pages from 1: tab 0 shows fraOptions[1] and hides every other
        // page.
        const int selected = tbsTabs->currentIndex() + 1;
        for (int i = 1; i <= fraOptions.size(); ++i) fraOptions[i]->setVisible(i == selected);
        // The post-paid page is set up again each time its tab is chosen.
        if (selected == 3) subInitPostpaidSs();
    });
}

void frmOptions::cmdCancel_Click() {
    guardShow(QStringLiteral("frmOptions.cmdCancel_ClickError"), [&] {
        // Without edits it closes at once; with edits, only after Yes to message 5.
        if (!blnOptionsChanged || modMessageManager::funMsg(5) == modMessageManager::kYes) reject();
    });
}

// Every way of closing passes through done, so the flag is cleared before exec returns.
void frmOptions::done(int result) {
    blnOptionsOpen = false;
    QDialog::done(result);
}

void frmOptions::keyPressEvent(QKeyEvent* event) {
    // Escape presses the cancel button, which asks before edits are lost.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        cmdCancel->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmOptions::closeEvent(QCloseEvent* event) {
    // The close box is the cancel button.
    event->ignore();
    // The event is ignored, so the dialog closes only if cancelling rejects it; a dialog that is
    // not visible is not asked.
    if (isVisible()) cmdCancel->click();
}

bool frmOptions::event(QEvent* event) {
    // The flag is cleared first, so the tab strip takes the focus only once per opening or return.
    if (event->type() == QEvent::WindowActivate && focusTabsOnActivation_) {
        // When the dialog opens and when it comes back from one of its own
        // windows; a message box closing does not move the focus.
        focusTabsOnActivation_ = false;
        // Any exception while focusing is caught here, so the activation still reaches QDialog.
        try {
            if (tbsTabs->isEnabled() && tbsTabs->isVisible()) tbsTabs->setFocus(Qt::ActiveWindowFocusReason);
        } catch (...) {
        }
    }
    return QDialog::event(event);
}

// Runs a child window modally, then asks for the tab strip to take the focus at the next
// activation.
void frmOptions::openOwnWindow(QDialog& window) {
    window.exec();
    focusTabsOnActivation_ = true;
    // If the dialog is already active again, no activation event will come, so one is posted.
    if (isActiveWindow()) QCoreApplication::postEvent(this, new QEvent(QEvent::WindowActivate));
}

bool frmOptions::eventFilter(QObject* watched, QEvent* event) {
    // Only the line edits it was installed on are handled. FocusOut is never consumed, so the box
    // still gets it.
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (!box) return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::FocusOut) {
        // Only a move of the focus inside the dialog: a message box or
        // another window coming up is no focus loss of the box.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && isVisible()) onFocusLost(box);
        return false;
    }
    // Keys in the two percent boxes go to percentKey with their spinner, whose answer decides
    // whether the key is consumed.
    if (box == txtDisconConRatio) return percentKey(udDisconConRatio, box, event);
    if (box == txtOffPeak) return percentKey(udOffPeak, box, event);
    return false;
}

// The zero-delay timer runs after the focus change under way, which would otherwise undo the
// refocus; with box as its context, the call is dropped if the box is destroyed first.
void frmOptions::refocus(QLineEdit* box) {
    // Once the move of the focus that is under way has ended.
    QTimer::singleShot(0, box, [box] {
        box->selectAll();
        modGlobalFunctions::funSetFocus(box);
    });
}

void frmOptions::onFocusLost(QLineEdit* box) {
    // Both port boxes share txtPort_LostFocus, and each percent box checks against its own
    // spinner.
    if (box == txtPortNum || box == txtTestServerPort) txtPort_LostFocus(box);
    else if (box == txtMsgSSAmount) txtMsgSSAmount_LostFocus();
    else if (box == txtCrdBonusThreshold) txtCrdBonusThreshold_LostFocus();
    else if (box == txtDisconConRatio) percentBox_LostFocus(udDisconConRatio, box);
    else if (box == txtOffPeak) percentBox_LostFocus(udOffPeak, box);
}

// ------------------------------------------------------------ the seams

void frmOptions::subFillRecharges() {
    // guardRaise passes a failure on to the caller; during Form_Load that ends the loading.
    guardRaise(QStringLiteral("frmOptions.subFillRechargesError"), [&] { optionsHooks().fillRecharges(*this); });
}

void frmOptions::subFillLocalServices() {
    guardRaise(QStringLiteral("frmOptions.subFillLocalServicesError"), [&] { optionsHooks().fillLocalServices(*this); });
}

void frmOptions::subInitPostpaidSs() {
    guardRaise(QStringLiteral("frmOptions.subInitPostpaidSsError"), [&] { optionsHooks().initPostpaidSs(*this); });
}

// ---------------------------------------------------------------- wiring

void frmOptions::whenChosen(QListWidget* list, QObject* context, std::function<void()> handler) {
    // A click always runs the handler.
    connect(list, &QListWidget::itemClicked, context, handler);
    // A selection change runs it only while the list has focus with a selected current item, as
    // when moving with the keys; selections made by code while the list lacks focus do not.
    connect(list, &QListWidget::itemSelectionChanged, context, [list, handler] {
        if (list->hasFocus() && list->currentItem() && list->currentItem()->isSelected()) handler();
    });
}

void frmOptions::connectHandlers() {
    // These controls only mark the options as changed; those with handlers of their own are
    // connected again further down.
    const auto changed = [this] { markChanged(); };
    // Wraps a member handler so whenChosen can call it.
    const auto chosen = [this](QListWidget* list, void (frmOptions::*handler)()) {
        whenChosen(list, this, [this, handler] { (this->*handler)(); });
    };
    for (QCheckBox* c : {chkCliAutoPurge, chkCnxTesting, chkCrdAutoPurge, chkEnablePause, chkForbidIE, chkForbidMozilla,
                         chkForbidNetscape, chkForbidOE, chkHideCardNum, chkMsgCard, chkMsgSS, chkSessBatchEnd,
                         chkSessBatchStart, chkSessClnAlignDesktopIcons, chkSessClnDeleteDocHistory,
                         chkSessClnRestoreBackground, chkSessClnRestoreIEHomePage, chkSessClnRestoreIESettings,
                         chkSessClnRestoreIMs, chkStartForceWksnsConnected, chkWksnNotification,
                         // Saved like the others: an edit of them is an edit too.
                         chkBackupDBSendToWksn, chkCompactDB})
        connect(c, &QCheckBox::toggled, this, changed);
    for (QComboBox* c : {cmbLanguage, cmbSessBatchStyle, cmbURLtimespan, cmbWksnDefaultState})
        connect(c, &QComboBox::currentIndexChanged, this, changed);
    for (QLineEdit* t : {txtAppName, txtCrdBonusThreshold, txtMonFormat, txtMonSymbol, txtMsgSSAmount, txtPathBlocked,
                         txtPathIntro, txtPathLogo, txtPathNoCredit, txtPathSessionEnd, txtPathSessionPaused,
                         txtSessBatchEnd, txtSessBatchStart, txtSessClnRestoreBackgroundPath,
                         txtSessClnRestoreIEHomePagePath, txtTestServerName, txtCliBonusThreshold})
        connect(t, &QLineEdit::textChanged, this, changed);
    for (UpDown* u : {udCliListFillInterval, udCliPurgeDelta, udCrdListFillInterval, udCrdPurgeDelta, udNberWorkstations,
                      udFollowInterval})
        connect(u, &UpDown::valueChanged, this, changed);
    for (QTimeEdit* t : {dtpCrdBonusTime, dtpCliBonusTime, dtpOffPeakHourStart, dtpOffPeakHourStop, dtpPostpaidSsBaseIncr,
                         dtpPostpaidSsEndIncr, dtpPostpaidSsMinTime, dtpPostpaidSsGraceTime})
        connect(t, &QTimeEdit::timeChanged, this, changed);
    connect(dtpNumDaysInMonth, &QDateEdit::dateChanged, this, changed);

    for (QLineEdit* t : {txtMonSymbol, txtMonFormat, txtDBPasswd, txtPortNum, txtTestServerName, txtTestServerPort,
                         txtMsgSSAmount, txtAppName, txtSessClnRestoreIEHomePagePath, txtCrdBonusThreshold,
                         txtCrdTypeNew, txtRechargeCaption, txtRechargePrice, txtServiceLabel, txtServicePrice,
                         txtServiceStock, txtServiceStockAlert})
        dialogcommon::selectAllOnFocus(t);
    // The focus-loss checks and percent keys in eventFilter apply only to the boxes listed here.
    for (QLineEdit* t : {txtPortNum, txtTestServerPort, txtMsgSSAmount, txtCrdBonusThreshold, txtDisconConRatio, txtOffPeak})
        t->installEventFilter(this);

    connect(tbsTabs, &QTabBar::currentChanged, this, [this] { tbsTabs_Click(); });
    connect(cmdSave, &QPushButton::clicked, this, [this] { cmdSave_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    connect(chkLocked, &QPushButton::toggled, this, [this] { chkLocked_Click(); });
    connect(cmdUnlockOptions, &QPushButton::clicked, this, [this] { cmdUnlockOptions_Click(); });

    // General page.
    connect(cmbBindInterface, &QComboBox::currentIndexChanged, this, [this] { cmbBindInterface_Click(); });
    connect(optWksnCnxAuto, &QRadioButton::toggled, this, [this] { optWksnCnx_Click(); });
    connect(txtPortNum, &QLineEdit::textChanged, this, [this] { txtPort_Change(txtPortNum); });
    connect(txtTestServerPort, &QLineEdit::textChanged, this, [this] { txtPort_Change(txtTestServerPort); });
    connect(chkBackupDB, &QCheckBox::toggled, this, [this] { chkBackupDB_Click(); });
    connect(cmdDBPath, &QPushButton::clicked, this, [this] { cmdDBPath_Click(); });
    connect(cmdDBBackupPath, &QPushButton::clicked, this, [this] { cmdDBBackupPath_Click(); });
    connect(txtDBPath, &QLineEdit::textChanged, this, [this] { txtDBPath_Change(); });
    connect(txtDBPasswd, &QLineEdit::textChanged, this, [this] { txtDBPasswd_Change(); });
    connect(txtDBBackupPath, &QLineEdit::textChanged, this, [this] { txtDBBackupPath_Change(); });

    // Usage modes and time ratios.
    for (QCheckBox* sw : {chkUsageSelfServicePostPaid, chkUsageSelfServicePrePaid, chkUsageCards, chkUsageClients})
        connect(sw, &QCheckBox::toggled, this, [this, sw] { chkUsage_Click(sw); });
    for (QRadioButton* o : optUsageDefault)
        connect(o, &QRadioButton::toggled, this, [this](bool on) {
            // toggled fires for the button turned off as well; only the one turned on runs the
            // handler.
            if (on) optUsageDefault_Click();
        });
    connect(udDisconConRatio, &UpDown::valueChanged, this, [this] { percentSpinner_Change(udDisconConRatio, txtDisconConRatio); });
    connect(udOffPeak, &UpDown::valueChanged, this, [this] { percentSpinner_Change(udOffPeak, txtOffPeak); });
    for (UpDown* u : {udDisconConRatio, udOffPeak}) {
        QLineEdit* box = u == udDisconConRatio ? txtDisconConRatio : txtOffPeak;
        // A click on either arrow moves the focus to the spinner's box.
        const auto toBox = [box] { modGlobalFunctions::funSetFocus(box); };
        connect(u, &UpDown::upClicked, this, toBox);
        connect(u, &UpDown::downClicked, this, toBox);
    }

    // Workstations page.
    connect(chkWksnLockdown, &QCheckBox::toggled, this, [this] { chkWksnLockdown_Click(); });
    for (auto it = chkWksnLock.begin(); it != chkWksnLock.end(); ++it)
        connect(it.value(), &QCheckBox::toggled, this, [this, i = it.key()] { chkWksnLock_Click(i); });
    // Here the rule runs before the options are marked changed, while the two minute spinners
    // below mark first.
    connect(cmbWksnDefaultMode, &QComboBox::currentIndexChanged, this, [this] {
        cmbWksnDefaultMode_Click();
        markChanged();
    });
    connect(chkEnableLoggingURLs, &QCheckBox::toggled, this, [this] { chkEnableLoggingURLs_Click(); });
    connect(udMsg1CardMinutes, &UpDown::valueChanged, this, [this] {
        markChanged();
        udMsg1CardMinutes_Change();
    });
    connect(udMsg2CardMinutes, &UpDown::valueChanged, this, [this] {
        markChanged();
        udMsg2CardMinutes_Change();
    });
    connect(cmbWksnLockDrives, &QComboBox::currentIndexChanged, this, [this] { cmbWksnLockDrives_Click(); });
    connect(cmdWksnLockDrives, &QPushButton::clicked, this, [this] { cmdWksnLockDrives_Click(); });

    // Message and logo files.
    connect(chkWksnMsgLogoUpload, &QCheckBox::toggled, this, [this] { chkWksnMsgLogoUpload_Click(); });
    const QPushButton* const browse[] = {cmdPathIntro, cmdPathBlocked, cmdPathNoCredit, cmdPathSessionEnd, cmdPathSessionPaused, cmdPathLogo};
    const QPushButton* const shell[] = {cmdShellIntro, cmdShellBlocked, cmdShellNoCredit, cmdShellSessionEnd, cmdShellSessionPaused, cmdShellLogo};
    const QPushButton* const preview[] = {cmdPrevIntro, cmdPrevBlocked, cmdPrevNoCredit, cmdPrevSessionEnd, cmdPrevSessionPaused, cmdPrevLogo};
    // The three arrays share one row order, so row n's browse, shell and preview buttons all pass
    // n.
    for (int row = 0; row < 6; ++row) {
        connect(browse[row], &QPushButton::clicked, this, [this, row] { cmdPath_Click(row); });
        connect(shell[row], &QPushButton::clicked, this, [this, row] { cmdShell_Click(row); });
        connect(preview[row], &QPushButton::clicked, this, [this, row] { cmdPrev_Click(row); });
    }

    // Clean-up, batch files, forbidden applications.
    connect(cmdBlankIEHomePage, &QPushButton::clicked, this, [this] { cmdBlankIEHomePage_Click(); });
    connect(cmdPathBackground, &QPushButton::clicked, this, [this] { cmdPathBackground_Click(); });
    connect(cmdRetreaveCurrentBackground, &QPushButton::clicked, this, [this] { cmdRetreaveCurrentBackground_Click(); });
    connect(cmdSessBachStartPath, &QPushButton::clicked, this, [this] { cmdSessBachPath_Click(true); });
    connect(cmdSessBachEndPath, &QPushButton::clicked, this, [this] { cmdSessBachPath_Click(false); });
    connect(cmdSessBachStartOpen, &QPushButton::clicked, this, [this] { cmdSessBachOpen_Click(true); });
    connect(cmdSessBachEndOpen, &QPushButton::clicked, this, [this] { cmdSessBachOpen_Click(false); });
    connect(txtAppName, &QLineEdit::textChanged, this, [this] { txtAppName_Change(); });
    connect(cmdForbidAppAdd, &QPushButton::clicked, this, [this] { cmdForbidAppAdd_Click(); });
    connect(cmdForbidAppDelete, &QPushButton::clicked, this, [this] { cmdForbidAppDelete_Click(); });
    chosen(lstKilledApps, &frmOptions::lstKilledApps_Click);
    connect(cmdPathForbidApps, &QPushButton::clicked, this, [this] { cmdPathForbidApps_Click(); });

    // Post-paid modes.
    for (auto it = optPostpaidSsMode.begin(); it != optPostpaidSsMode.end(); ++it)
        connect(it.value(), &QRadioButton::toggled, this, [this, i = it.key()](bool on) {
            if (on) optPostpaidSsMode_Click(i);
        });
    for (auto it = optPostpaidSsModeRechSubMode.begin(); it != optPostpaidSsModeRechSubMode.end(); ++it)
        connect(it.value(), &QRadioButton::toggled, this, [this, i = it.key()](bool on) {
            if (on) optPostpaidSsModeRechSubMode_Click(i);
        });

    // Cards and members page.
    connect(chkCrdBonus, &QCheckBox::toggled, this, [this] { chkCrdBonus_Click(); });
    connect(chkCliBonus, &QCheckBox::toggled, this, [this] { chkCliBonus_Click(); });
    connect(chkCliEnableExpiry, &QCheckBox::toggled, this, [this] { chkCliEnableExpiry_Click(); });
    connect(txtCrdTypeNew, &QLineEdit::textChanged, this, [this] { txtCrdTypeNew_Change(); });
    connect(cmdCrdTypeAdd, &QPushButton::clicked, this, [this] { cmdCrdTypeAdd_Click(); });
    connect(cmdCrdTypeDelete, &QPushButton::clicked, this, [this] { cmdCrdTypeDelete_Click(); });
    chosen(lstCardTypes, &frmOptions::lstCardTypes_Click);

    // Statistics page.
    connect(cmdStatsTimeAdd, &QPushButton::clicked, this, [this] { cmdStatsTimeAdd_Click(); });
    connect(cmdStatsTimeDelete, &QPushButton::clicked, this, [this] { cmdStatsTimeDelete_Click(); });
    chosen(lstStatsTimes, &frmOptions::lstStatsTimes_Click);
    connect(udStatsGraphStart, &UpDown::valueChanged, this, [this] { udStatsGraphStart_Change(); });
    connect(udStatsGraphStop, &UpDown::valueChanged, this, [this] { udStatsGraphStop_Change(); });
}

namespace modFunctions {
void subShowOptions(QWidget* owner) {
    // The dialog lives on the stack for a single exec, and its destructor disconnects the editors;
    // a failure is shown under the menu handler's procedure name.
    guardShow(QStringLiteral("frmMain.mnuOptions_ClickError"), [owner] {
        frmOptions dialog(owner);
        dialog.exec();
    });
}
}  // namespace modFunctions
