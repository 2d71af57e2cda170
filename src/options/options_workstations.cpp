// The Workstations page: the lock-down choices and the locked drives, the
// default mode, URL logging, and the warning messages with their delays and
// amount.
#include "core/app_error.h"
#include "core/helpers.h"
#include "core/messages.h"
#include "core/resources.h"
#include "core/settings.h"
#include "core/up_down.h"
#include "options/frm_options.h"
#include "options/frm_options_drives.h"
#include "options/options_model.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

void frmOptions::chkWksnLockdown_Click() {
    subApplyEnablingRules();
    markChanged();
    blnLockdownChanged = true;
}

void frmOptions::chkWksnLock_Click(int index) {
    markChanged();
    blnLockdownChanged = true;
    if (index == 4) subApplyEnablingRules();
}

void frmOptions::cmbWksnDefaultMode_Click() {
    if (cmbWksnDefaultMode->currentIndex() < 0) return;
    // A workstation that starts disconnected cannot start forced connected.
    if (cmbWksnDefaultMode->currentData().toInt() == 0) chkStartForceWksnsConnected->setChecked(false);
    subApplyEnablingRules();
}

void frmOptions::chkEnableLoggingURLs_Click() {
    markChanged();
    subApplyEnablingRules();
}

// The second warning comes before the first: each spinner moves the other
// when the pair would be out of order.
void frmOptions::udMsg1CardMinutes_Change() {
    guardShow(QStringLiteral("frmOptions.udMsg1CardMinutes_ChangeError"), [&] {
        if (udMsg2CardMinutes->value() >= udMsg1CardMinutes->value())
            udMsg2CardMinutes->setValue(udMsg1CardMinutes->value() - 1);
    });
}

void frmOptions::udMsg2CardMinutes_Change() {
    guardShow(QStringLiteral("frmOptions.udMsg2CardMinutes_ChangeError"), [&] {
        if (udMsg2CardMinutes->value() >= udMsg1CardMinutes->value())
            udMsg1CardMinutes->setValue(udMsg2CardMinutes->value() + 1);
    });
}

void frmOptions::txtMsgSSAmount_LostFocus() {
    guardShow(QStringLiteral("frmOptions.txtMsgSSAmount_LostFocusError"), [&] {
        if (txtMsgSSAmount->text().isEmpty()) txtMsgSSAmount->setText(QStringLiteral("0"));
        if (optionsmodel::readLocaleNumber(txtMsgSSAmount->text(), nullptr)) return;
        modMessageManager::funMsg(1, modFunctions::funLoadResString(10648));
        refocus(txtMsgSSAmount);
    });
}

// -------------------------------------------------------- locked drives

QString frmOptions::funWksnLockDrivesStr(qint32 mask) {
    return guardRaise(QStringLiteral("frmOptions.funWksnLockDrivesStrError"), [&] {
        QStringList letters;
        for (int n : drivemask::letters(mask)) letters << QString(QChar(u'A' + n));
        return letters.isEmpty() ? modFunctions::funLoadResString(10904) : letters.join(u',');
    });
}

void frmOptions::cmbWksnLockDrives_Click() {
    subApplyEnablingRules();
    markChanged();
    blnLockdownChanged = true;
}

void frmOptions::cmdWksnLockDrives_Click() {
    frmOptionsWksnLockDriveSelect window(this);
    openOwnWindow(window);
    cmbWksnLockDrives->setItemText(1, modFunctions::funLoadResString(10903, funWksnLockDrivesStr(lngLockedDrivesPending)));
    // Only a different set of drives is an edit.
    const bool different = lngLockedDrivesPending != lngLockedDrives;
    if (!blnOptionsChanged) blnOptionsChanged = different;
    if (!blnLockdownChanged) blnLockdownChanged = different;
}
