/*
 * Binds each entry of shell::Calls to the routine the program runs for it. Some entries are
 * lambdas that fix arguments, fetch a global or skip work when there is no workstation server.
 * calls() builds the table once, on first use, and returns the same instance on every call.
 * Callers such as the main window reach the routines through it, for example
 * shell::calls().userLogoff. resetCalls puts every entry back to these defaults.
 */
#include "shell/shell_calls.h"

#include "console/console.h"
#include "catalogue/catalogue.h"
#include "core/constants.h"
#include "core/helpers.h"
#include "core/settings.h"
#include "database/db_main.h"
#include "database/db_open.h"
#include "database/frm_db_maintenance.h"
#include "database/journal.h"
#include "database/purges.h"
#include "journals/exports.h"
#include "journals/income_tab.h"
#include "journals/session_tab.h"
#include "operators/logon.h"
#include "operators/frm_passwd_change.h"
#include "operators/frm_passwd_change_user.h"
#include "operators/frm_user_admin.h"
#include "options/frm_options.h"
#include "platform/process_end.h"
#include "server/catalogue_lists.h"
#include "server/session_engine.h"
#include "server/workstation_server.h"
#include "setup/frm_setup_wizard.h"
#include "shell/frm_main.h"
#include "shell/shell.h"
#include "shell/startup.h"

namespace {
// Builds a fresh table on each call. Only calls() and resetCalls use it.
shell::Calls defaults() {
    shell::Calls c;
    c.checkRunningServer = &modFunctions::subCheckForRunningServer;
    c.initSettings = &modGlobalFunctions::funInitSettings;
    // Always fills the global conConstRecord.
    c.getConstServ = [] { modGlobalFunctions::subGetConstServ(conConstRecord); };
    c.getSystemSettings = &modFunctions::subGetSystemSettings;
    c.getUserSettings = &modFunctions::subGetUserSettings;
    c.initDB = &modFunctionsDB::subInitDB;
    c.cardsMaintenance = &modFunctionsDB::subCardsMaintenance;
    c.clientsMaintenance = &modFunctionsDB::subClientsMaintenance;
    // Reports empty when rsUsers has no rows.
    c.usersTableEmpty = [] { return !rsUsers.hasRows(); };
    c.loadMainWindow = &startup::loadMainWindow;
    // This platform is of the family the program supports.
    c.platformId = [] { return 2; };
    // Only the event type and the label are passed on. The other fields are given as zero or an
    // empty string.
    c.addEvent = [](qint32 type, const QString& label) {
        modFunctionsDB::subDBAddEvent(type, 0, 0, QString(), 0, label, 0);
    };
    c.initWorkstations = &modFunctions::subInitWorkstations;
    c.initIncome = &modFunctions::subInitIncome;
    c.initSessions = &modFunctions::subInitSessions;
    c.initCards = &modFunctions::subInitCards;
    c.initClients = &modFunctions::subInitClients;
    c.initServices = &modFunctions::subInitServices;
    c.initFrmMain = &modFunctions::subInitFrmMain;
    c.showMainWindow = [] {
        if (frmMain* w = frmMain::instance()) w->show();
    };
    // Through the hooks the lists set, as the session engine reaches them.
    c.fillCards = [](bool letEventsRun) { catalogueHooks().fillCards(letEventsRun); };
    c.fillClients = [](bool letEventsRun) { catalogueHooks().fillClients(letEventsRun); };
    c.fillServices = &modFunctions::subFillServices;
    c.userLogoff = [](clsUser& user, bool ask) { modFunctions::funUserLogoff(user, ask); };
    c.setupWizard = &modFunctions::subShowSetupWizard;
    // Starts or stops the server's activation timer. It does nothing without a server.
    c.armListener = [](bool enabled) {
        WorkstationServer* server = WorkstationServer::instance();
        if (!server) return;
        if (enabled) server->tmrActivateServer.start();
        else server->tmrActivateServer.stop();
    };

    c.finishJournalWork = &journals::finishExport;
    c.showOptions = &modFunctions::subShowOptions;
    c.showUserAdmin = &modFunctions::subShowUserAdmin;
    c.showPasswdChange = &modFunctions::subShowPasswdChange;
    c.showPasswdChangeUser = &modFunctions::subShowPasswdChangeUser;
    c.showDBMaintenance = &modFunctionsDB::subShowDBMaintenance;
    c.quitPassword = &modFunctions::subQuitPassword;
    // Requires the pending cards record set to be open before counting. If the result cannot be
    // converted, toInt yields 0.
    c.pendingCardCount = [] {
        dbdetail::requireOpen(rsCardsPending);
        return dbMain.scalar(QStringLiteral("SELECT COUNT(*) FROM cards_pending")).toInt();
    };

    // Does nothing when no server exists.
    c.stopServer = [] {
        if (WorkstationServer* server = WorkstationServer::instance()) server->subStopServer();
    };
    c.sessionClose = &modFunctions::subSessionClose;
    c.setUserSettings = &modFunctions::subSetUserSettings;
    c.purgeURLsAtShutdown = [] { modFunctionsDB::funDBPurgeURLsAtShutdown(); };
    c.dbClose = &modFunctionsDB::subDBClose;
    c.dbCompact = &modFunctionsDB::subDBCompact;
    c.backupDB = &modFunctionsDB::subBackupDB;
    // Every file is closed or written atomically by now: nothing is left to
    // flush, and nothing may run after the shutdown.
    c.endProcess = [] { platform::endProcess(0); };

    return c;
}
}  // namespace

namespace shell {
Calls& calls() {
    // The function-local static is initialised once, on the first call, and kept until the process
    // ends.
    static Calls c = defaults();
    return c;
}
// Replaces every entry, discarding any entries set since the first call.
void resetCalls() { calls() = defaults(); }
}  // namespace shell
