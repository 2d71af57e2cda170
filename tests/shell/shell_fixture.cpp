/*
 * Builds and tears down the shell's test environment. The constructor resets settings and globals
 * and replaces each shell::calls() hook that would open a dialog, end the process or reach the
 * server with a no-op or a counter. load() creates the main window once, on demand, and the
 * destructor destroys that window before resetting the hooks, closing the database and clearing
 * the globals. record() wraps the hooks as they stand when it is called, so a hook a test replaces
 * afterwards runs without adding its name to `steps`.
 */
#include "shell_fixture.h"

#include "core/constants.h"
#include "core/program_switches.h"
#include "core/settings.h"
#include "core/user.h"
#include "core/workstation.h"
#include "database/db_main.h"
#include "database/journal.h"
#include "operators/operator_hooks.h"
#include "platform/platform_hooks.h"
#include "server/server_hooks.h"
#include "shell/dialog_flags.h"
#include "shell/shell.h"

ShellEnv::ShellEnv() {
    conConstRecord = clsConstRecord{};
    modFunctions::subGetSystemSettings();
    modFunctions::subGetUserSettings();
    blnDBOpen = false;
    blnDebugMode = false;
    objCurrentUser = clsUser{};
    colWorkstations.clear();
    intEmptyGridRows = 19;
    blnRechargeOpen = blnCardHistoryOpen = blnSetupWizardOpen = blnLogonOpen = blnCardMassAddOpen = blnOptionsOpen = false;
    shell::setTrayAvailableForTests(1);

    // Reset first, so the replacements below are laid over the defaults rather than over a
    // previous test's hooks.
    shell::resetCalls();
    shell::Calls& c = shell::calls();
    c.endProcess = [] {};
    // A shell path that loads the main window reuses this environment's single window.
    c.loadMainWindow = [this] { load(); };
    c.userLogoff = [this](clsUser&, bool ask) {
        ++logoffs;
        // Only the latest call's `ask` flag is kept; `logoffs` counts every call.
        lastLogoffAsked = ask;
    };
    for (auto* dialog : {&c.showOptions, &c.showUserAdmin, &c.showPasswdChange, &c.showPasswdChangeUser,
                         &c.showDBMaintenance, &c.quitPassword, &c.setupWizard})
        *dialog = [](QWidget*) {};
    c.checkRunningServer = [] {};
    c.stopServer = [] {};
    c.sessionClose = [](clsWorkstation&) {};
}

ShellEnv::~ShellEnv() {
    // The window goes first, before the hooks and the database it may still use are reset.
    window.reset();
    resetOperatorHooks();
    resetServerHooks();
    platform::resetPlatformHooks();
    dbhooks::shutdownApplication = [] {};
    dbhooks::closeMainWindow = [] {};
    modFunctionsDB::subDBClose();
    intEventLevel = 0;
    blnLogEvents = false;
    shell::resetCalls();
    shell::setTrayAvailableForTests(-1);
    colWorkstations.clear();
    objCurrentUser = clsUser{};
    blnDBOpen = false;
    blnDebugMode = false;
    conConstRecord = clsConstRecord{};
}

frmMain* ShellEnv::load() {
    // Form_Load runs only when the window is created; later calls return the same window
    // unchanged.
    if (!window) {
        window = std::make_unique<frmMain>();
        window->Form_Load();
    }
    return window.get();
}

void ShellEnv::record() {
    shell::Calls& c = shell::calls();
// The member's name is stringized, so `steps` gets e.g. "stopServer" for c.stopServer.
#define RECORD(member) recordCall(c.member, QStringLiteral(#member), steps)
    RECORD(checkRunningServer);
    RECORD(initSettings);
    RECORD(getConstServ);
    RECORD(getSystemSettings);
    RECORD(getUserSettings);
    RECORD(initDB);
    RECORD(cardsMaintenance);
    RECORD(clientsMaintenance);
    RECORD(usersTableEmpty);
    RECORD(loadMainWindow);
    RECORD(platformId);
    RECORD(addEvent);
    RECORD(initWorkstations);
    RECORD(initCards);
    RECORD(initClients);
    RECORD(initIncome);
    RECORD(initServices);
    RECORD(initSessions);
    RECORD(initFrmMain);
    RECORD(showMainWindow);
    RECORD(fillCards);
    RECORD(fillClients);
    RECORD(fillServices);
    RECORD(userLogoff);
    RECORD(setupWizard);
    RECORD(armListener);
    RECORD(showOptions);
    RECORD(showUserAdmin);
    RECORD(showPasswdChange);
    RECORD(showPasswdChangeUser);
    RECORD(showDBMaintenance);
    RECORD(quitPassword);
    RECORD(pendingCardCount);
    RECORD(stopServer);
    RECORD(sessionClose);
    RECORD(setUserSettings);
    RECORD(purgeURLsAtShutdown);
    RECORD(dbClose);
    RECORD(dbCompact);
    RECORD(backupDB);
    RECORD(endProcess);
#undef RECORD
}

// Keeps the recorded order and any repeats, e.g. {a, b, a} without {b} gives {a, a}.
QStringList ShellEnv::stepsWithout(const QStringList& ignored) const {
    QStringList out;
    for (const QString& s : steps)
        if (!ignored.contains(s)) out << s;
    return out;
}
