// The first-run wizard's finishing: the entries become the system's state
// (workstation places, lock-down, a first tariff, the administrator
// password, a first operator, the mark that the wizard has run), the views
// and the connected workstations take them, and the wizard closes into the
// options dialog or the log-on of the new operator.
#include "core/app_error.h"
#include "core/messages.h"
#include "core/registry_settings.h"
#include "core/resources.h"
#include "core/scrambler.h"
#include "core/settings.h"
#include "core/statusbar.h"
#include "core/user.h"
#include "core/workstation.h"
#include "database/recharges_table.h"
#include "database/row_writers.h"
#include "options/options_model.h"
#include "server/admission.h"
#include "server/lockdown.h"
#include "setup/frm_setup_wizard.h"
#include "setup/setup_common.h"
#include "setup/setup_hooks.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QSpinBox>
#include <QTimeEdit>

void frmSetupWizard::cmdFinish_Click() {
    guardShow(QStringLiteral("frmSetupWizard.cmdFinish_ClickError"), [&] { subFinish(); });
}

void frmSetupWizard::subFinish() {
    guardShow(QStringLiteral("frmSetupWizard.subFinishError"), [&] {
        const QString appKey = resources::registryName();
        const QString general = QStringLiteral("General");

        // 1 and 2: the places and the lock-down, in memory (stored at 6).
        lngWorkstationCount = dtpNumWorkstations->value();
        intModifyLockdown = chkWksnLockdown->isChecked() ? 1 : 0;
        if (intModifyLockdown == 1) {
            intLockDesktop = 1;
            intLockIE = 1;
            intLockNoAdminTools = 1;
            intLockNoClose = 1;
            intLockNoCommonGroup = 0;
            intLockNoCPL = 1;
            intLockNoFileSystemAccess = 1;
        }

        // 3: the first tariff, a post-paid reference of its own (the step is
        // shown only while the table is empty, so it is reference 1).
        if (dtpRechargeTime->time() != QTime(0, 0) && !tariffWritten_) {
            RechargeRow t;
            t.time = optionsmodel::timeToDay(dtpRechargeTime->time());
            // Converted here: the table takes numbers only.
            t.price = setupcommon::readPrice(txtRechargePrice->text());
            t.validity = static_cast<qint16>(dtpRechargeValidity->value());
            t.validityType = static_cast<qint16>(cmbRechargeValidityType->currentData().toInt());
            t.caption = txtRechargeCaption->text();
            t.typePostpaidSs = t.typePrepaidSs = t.typeCard = t.typeClient = true;
            t.usageOrder = 1;
            modFunctionsDB::funDBAddRecharge(t);
            tariffWritten_ = true;
        }

        // 4: the administrator password, stored as its own dialog stores it.
        strAdminPassword = txtNewPassword->text();
        modINIFileFunctions::SetRegSettings(appKey, general, QStringLiteral("Password"),
                                            scrambler::scramblePassword(strAdminPassword, appKey));
        modFunctions::subAdminPasswordNotice(strAdminPassword);

        // 5: the first operator, with every right.
        if (!txtLogin->text().isEmpty() && !operatorWritten_) {
            clsUser user;
            user.login = txtLogin->text();
            user.FullName = txtFullName->text();
            user.Passwd = txtUserPasswd->text();
            user.AccessJournals = user.AccessUnblock = user.AccessDelRecharge = user.AccessCardCreation = true;
            user.AccessCards = user.AccessClientCreation = user.AccessClients = user.AccessMassCardCreation = true;
            if (modFunctionsDB::funDBAddUser(user)) {
                operatorWritten_ = true;
                modFunctions::subStatusBarMessageRemove(QStringLiteral("NO_USERS"));
                modINIFileFunctions::SetRegUserSettings(appKey, general, QStringLiteral("Last user"), user.login);
            } else {
                // The account was not made: the operator is told, and the
                // log-on keeps proposing what it proposed.
                modMessageManager::funMsg(70);
            }
        }

        // 6 to 8: stored, and the views rebuilt.
        modFunctions::subSetSystemSettings();
        setupHooks().initWorkstations();
        setupHooks().initSessions(true);

        // 9: every workstation connected now; events run after each, so one
        // that leaves meanwhile is passed over.
        QList<std::shared_ptr<clsWorkstation>> pending;
        for (const auto& entry : colWorkstations) pending << entry.item;
        for (const auto& w : pending) {
            if (colWorkstations.indexOf(w.get()) == 0) continue;
            modFunctions::funWorkstationInit(*w, false);
            modFunctions::subWorkstationLockdown(*w);
            QCoreApplication::processEvents();
        }

        // 10 and 11.
        const bool optionsNow = chkOptionsNow->isChecked();
        intConfigWizard = 1;
        modINIFileFunctions::SetRegSettings(appKey, general, QStringLiteral("Config Wizard"), QStringLiteral("1"));
        intConfigWizardUser = 1;
        modINIFileFunctions::SetRegUserSettings(appKey, general, QStringLiteral("Config Wizard"), QStringLiteral("1"));

        // 12 and 13.
        QWidget* owner = parentWidget();
        blnSetupFinished = true;
        Form_Unload();
        if (optionsNow) setupHooks().showOptions(owner);
        else setupHooks().userLogoff(objCurrentUser, false);
    });
}
