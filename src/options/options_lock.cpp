// The administrator-password lock of the options dialog and the enabling
// rules by which some controls follow others. The four lock procedures run
// statement by statement: a statement that fails is skipped, nothing is
// logged (how controls without an enabled state are passed over).
#include "core/helpers.h"
#include "core/messages.h"
#include "core/resources.h"
#include "core/settings.h"
#include "core/up_down.h"
#include "database/db_main.h"
#include "database/journal.h"
#include "options/frm_options.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTabBar>
#include <QTableWidget>
#include <QTimeEdit>

namespace {
template <class F>
void step(F&& statement) {
    try {
        statement();
    } catch (...) {
    }
}

// The name a control shares with the other members of its array.
QString arrayName(const QWidget* control) { return control->objectName().section(u'_', 0, 0); }

// A table is not empty; a test that cannot be made counts as "not empty".
bool tableHasRows(const TableCursor& cursor) {
    if (!blnDBOpen) return false;
    try {
        return cursor.hasRows();
    } catch (...) {
        return true;
    }
}
}  // namespace

void frmOptions::chkLocked_Click() {
    const bool v = chkLocked->isChecked();
    // Pressed by the keyboard (or a click, which focuses it), the padlock
    // keeps the focus wherever nothing is to be typed: it went to the tab
    // strip, where the next Space did nothing the operator meant. It goes
    // there straight, not by the password box first.
    QWidget* const after = chkLocked->hasFocus() ? static_cast<QWidget*>(chkLocked) : tbsTabs;
    const bool ask = v && !strAdminPassword.isEmpty();
    step([&] {
        fraAdminPassword->setVisible(ask);
        fraAdminPassword->raise();
    });
    step([&] { lblUnlocked->setVisible(v); });
    step([&] { lblLocked->setVisible(!v); });
    step([&] { setDefaultButton(v ? cmdUnlockOptions : cmdSave); });
    if (v) {
        step([&] { chkLocked->setToolTip(modFunctions::funLoadResString(10525)); });
        if (ask) step([&] { modGlobalFunctions::funSetFocus(txtLockedPassword); });
    } else {
        step([&] { subLockOptions(); });
        step([&] { modGlobalFunctions::funSetFocus(after); });
    }
    if (v) step([&] { txtLockedPassword->clear(); });
    if (v && !ask) step([&] { unlockOptions(after); });
}

void frmOptions::cmdUnlockOptions_Click() { unlockOptions(tbsTabs); }

void frmOptions::unlockOptions(QWidget* focusTo) {
    if (txtLockedPassword->text() == strAdminPassword) {
        step([&] { subUnlockOptions(); });
        step([&] { fraAdminPassword->hide(); });
        step([&] { lblUnlocked->show(); });
        step([&] { lblLocked->hide(); });
        step([&] { setDefaultButton(cmdSave); });
        step([&] { modGlobalFunctions::funSetFocus(focusTo); });
        return;
    }
    step([&] { modMessageManager::funMsg(3); });
    step([&] { txtLockedPassword->clear(); });
    step([&] { modGlobalFunctions::funSetFocus(txtLockedPassword); });
}

void frmOptions::unlockForAdministrator() {
    if (loadFailed_ || !locked_) return;
    chkLocked->setChecked(true);  // the password box, as a click on the padlock shows it
    txtLockedPassword->setText(strAdminPassword);
    cmdUnlockOptions_Click();
}

void frmOptions::subLockOptions() {
    static const QSet<QString> kStayEnabled = {
        QStringLiteral("tbsTabs"),          QStringLiteral("chkLocked"),        QStringLiteral("txtLockedPassword"),
        QStringLiteral("cmdUnlockOptions"), QStringLiteral("cmdCancel"),        QStringLiteral("fraAdminPassword"),
        QStringLiteral("fraLocked"),        QStringLiteral("lblLockedPassword"), QStringLiteral("lblLocked")};
    locked_ = true;
    step([&] { setLockPicture(1); });
    step([&] { chkLocked->setToolTip(modFunctions::funLoadResString(10523)); });
    step([&] { txtLockedPassword->clear(); });
    for (QWidget* c : controls_)
        if (!kStayEnabled.contains(arrayName(c))) step([&] { c->setEnabled(false); });
}

void frmOptions::subUnlockOptions() {
    step([&] { setLockPicture(2); });
    step([&] { chkLocked->setToolTip(modFunctions::funLoadResString(10525)); });
    for (QWidget* c : controls_) {
        const QString name = arrayName(c);
        // The goods editor's stock choice and the second graph type keep their state.
        if (name == QLatin1String("optServiceStockMode") || c->objectName() == QLatin1String("optStatsGraphType_1")) continue;
        step([&] { c->setEnabled(true); });
    }
    locked_ = false;
    // Until an entry of their list is clicked.
    step([&] { cmdStatsTimeDelete->setEnabled(false); });
    step([&] { cmdCrdTypeDelete->setEnabled(false); });
    step([&] { subApplyEnablingRules(); });
}

void frmOptions::subApplyEnablingRules() {
    if (locked_) return;
    const auto enable = [](std::initializer_list<QWidget*> controls, bool on) {
        for (QWidget* c : controls) step([&] { c->setEnabled(on); });
    };
    const bool lockdown = chkWksnLockdown->isChecked();
    for (QCheckBox* c : chkWksnLock) enable({c}, lockdown);
    // While a new article is entered (its Add button shown) the goods grid
    // stays disabled: a click on a row would load that article over the
    // typed one, and Add would then store a second copy of it.
    step([&] { fxgServices->setEnabled(tableHasRows(rsServices) && cmdServiceAdd->isHidden()); });
    step([&] { fxgRecharges->setEnabled(tableHasRows(rsRecharges)); });
    enable({chkBackupDBSendToWksn, txtDBBackupPath, cmdDBBackupPath}, chkBackupDB->isChecked());
    enable({dtpCrdBonusTime, txtCrdBonusThreshold, lbl[67], lbl[68]}, chkCrdBonus->isChecked());
    enable({dtpCliBonusTime, txtCliBonusThreshold, lbl[18], lbl[19]}, chkCliBonus->isChecked());
    enable({chkCliAutoPurge, udCliPurgeDelta, lblCliPurgeDelta, lbl[15]}, chkCliEnableExpiry->isChecked());
    enable({txtPortNum, lbl[3]}, optWksnCnxManual->isChecked());
    const bool drives = lockdown && chkWksnLock[4]->isChecked();
    enable({cmbWksnLockDrives}, drives);
    enable({cmdWksnLockDrives}, drives && cmbWksnLockDrives->currentIndex() == 1);
    enable({cmbURLtimespan}, chkEnableLoggingURLs->isChecked());
    const bool files = chkWksnMsgLogoUpload->isChecked();
    for (int i = 70; i <= 75; ++i) enable({lbl[i]}, files);
    enable({txtPathIntro, txtPathBlocked, txtPathLogo, txtPathNoCredit, txtPathSessionEnd, txtPathSessionPaused,
            cmdPathIntro, cmdPathBlocked, cmdPathLogo, cmdPathNoCredit, cmdPathSessionEnd, cmdPathSessionPaused,
            cmdShellIntro, cmdShellBlocked, cmdShellLogo, cmdShellNoCredit, cmdShellSessionEnd, cmdShellSessionPaused,
            cmdPrevIntro, cmdPrevBlocked, cmdPrevLogo, cmdPrevNoCredit, cmdPrevSessionEnd, cmdPrevSessionPaused},
           files);
    enable({chkStartForceWksnsConnected},
           cmbWksnDefaultMode->currentIndex() >= 0 && cmbWksnDefaultMode->currentData().toInt() == 1);
    enable({optUsageDefault[1]}, chkUsageSelfServicePostPaid->isChecked());
    enable({optUsageDefault[5]}, chkUsageSelfServicePrePaid->isChecked());
    enable({optUsageDefault[2]}, chkUsageCards->isChecked());
    enable({optUsageDefault[4]}, chkUsageClients->isChecked());
    enable({dtpPostpaidSsEndIncr, lbl[89]}, optPostpaidSsModeRechSubMode[2]->isChecked());
}
