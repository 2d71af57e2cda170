// Saving the options: every control converts its value first; only when all
// converted are they copied into the settings in memory, written, and the
// running system re-initialised. A new database password goes into the
// database file in step with the stored one.
#include "core/app_error.h"
#include "core/clock.h"
#include "core/messages.h"
#include "core/registry_settings.h"
#include "core/resources.h"
#include "core/scrambler.h"
#include "core/settings.h"
#include "core/workstation.h"
#include "database/db_main.h"
#include "database/journal.h"
#include "database/db_rekey.h"
#include "database/rates_in_force.h"
#include "options/frm_options.h"
#include "options/options_hooks.h"
#include "server/admission.h"
#include "server/lockdown.h"
#include "server/workstation_server.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <array>
#include <memory>
#include <optional>

namespace {
// Puts the database password back, in memory and in the store, after a
// save that could not key the database with the new one.
void restoreDatabasePassword(const QString& password) {
    strDBPassword = password;
    guardLog(QStringLiteral("frmOptions.cmdSave_ClickError (database password)"), [&] {
        const QString appKey = resources::registryName();
        modINIFileFunctions::SetRegSettings(appKey, QStringLiteral("DB"), QStringLiteral("Password"),
                                            scrambler::scramblePassword(password, appKey));
    });
}

// The lock-down as the settings in memory hold it: the switch, the seven
// choices and the drives.
std::array<qint32, 10> lockdownSettings() {
    return {intModifyLockdown, intLockNoClose, intLockNoAdminTools, intLockNoCPL, intLockDesktop, intLockIE,
            intLockNoCommonGroup, intLockNoFileSystemAccess, intLockNoFileSystemAccessType, lngLockedDrives};
}
}  // namespace

void frmOptions::cmdSave_Click() {
    guardShow(QStringLiteral("frmOptions.cmdSave_ClickError"), [&] {
        if (loadFailed_) return;
        saveSteps();
    });
}

void frmOptions::saveSteps() {
    OptionsHooks& hooks = optionsHooks();
    if (!workstationFilesFit()) return;

    // Step 1: every value converts, or nothing is copied.
    std::vector<std::function<void()>> copies;
    copies.reserve(table_.size());
    for (const auto& row : table_) copies.push_back(row.convert());

    // The password keys the open database: a new one is put into the file
    // first, checked, and installed right after the settings that hold it
    // are written. A new path rekeys nothing (that file is another one).
    const QString formerPassword = strDBPassword;
    const QString newPassword = txtDBPasswd->text();
    std::unique_ptr<modFunctionsDB::RekeyedDatabase> rekeyed;
    if (blnDBOpen && blnDBPasswordChanged && newPassword != formerPassword && txtDBPath->text() == strDBPath)
        rekeyed = std::make_unique<modFunctionsDB::RekeyedDatabase>(newPassword);

    const auto lockdownStored = lockdownSettings();
    for (const auto& copy : copies) copy();
    // Boxes ticked and unticked back change no workstation: only a setting
    // that differs from what is stored is applied and asks for a restart.
    const bool lockdownChanged = blnLockdownChanged && lockdownSettings() != lockdownStored;

    // Step 2: write.
    try {
        hooks.setSystemSettings();
    } catch (...) {
        if (rekeyed) restoreDatabasePassword(formerPassword);
        throw;
    }
    if (rekeyed) {
        try {
            rekeyed->install();
        } catch (...) {
            if (!rekeyed->replaced()) restoreDatabasePassword(formerPassword);
            throw;
        }
    }

    // Step 3: the views.
    hooks.initCards();
    hooks.initClients();
    hooks.initWorkstations();
    hooks.initSessions(true);
    hooks.initFrmMain();

    // Step 4: the listener, the connection test and every workstation's
    // configuration. Events run after each push, so workstations come and
    // go meanwhile: those present now and still connected are pushed, one
    // that connects meanwhile has its own push from its admission.
    if (blnDBOpen) {
        modFunctions::subInitServer();
        modFunctions::subInitCnxTesting();
        QList<std::shared_ptr<clsWorkstation>> pending;
        for (const auto& entry : colWorkstations) pending << entry.item;
        while (!pending.isEmpty()) {
            std::shared_ptr<clsWorkstation> next;
            for (const auto& entry : colWorkstations)
                if (pending.contains(entry.item)) {
                    next = entry.item;
                    break;
                }
            if (!next) break;
            pending.removeAll(next);
            modFunctions::funWorkstationInit(*next, false);
            QCoreApplication::processEvents();
        }
        // Every workstation connected has been sent the ratios and tariffs:
        // those it had before go out of force for the bounds of the sessions.
        ratesinforce::sentToAll(appclock::nowDay());
    }

    // Step 5: the single-workstation view with tile 1 selected.
    hooks.showSingleWorkstationView();

    // Step 6: the new lock-down goes to every workstation connected now.
    if (lockdownChanged) {
        QList<std::shared_ptr<clsWorkstation>> connected;
        for (const auto& entry : colWorkstations) connected << entry.item;
        for (const auto& w : connected)
            if (colWorkstations.indexOf(w.get()) > 0) modFunctions::subWorkstationLockdown(*w);
        if (!colWorkstations.isEmpty() && modMessageManager::funMsg(57) == modMessageManager::kYes)
            hooks.showWksnShutdownAllRestart(this);
    }

    // Steps 7 and 8: no backup and no compaction in this run once the
    // database's password or path changed; the operator may restart now.
    if (blnDBPasswordChanged) {
        intDBBackup = 0;
        intDBCompact = 0;
        if (modMessageManager::funMsg(43) == modMessageManager::kYes) hooks.closeMainWindow();
    }
    if (blnDBPathChanged) {
        intDBBackup = 0;
        intDBCompact = 0;
        if (modMessageManager::funMsg(49) == modMessageManager::kYes) hooks.closeMainWindow();
    }

    // Step 9: every loaded window takes the texts of the language chosen.
    hooks.localizeAllWindows();

    // Step 10.
    accept();
}
