#include "shell/startup.h"

#include "console/frm_wksn_shutdown.h"
#include "core/app_error.h"
#include "core/button_keys.h"
#include "core/clock.h"
#include "core/constants.h"
#include "core/dialog_focus.h"
#include "core/disk_full.h"
#include "core/helpers.h"
#include "core/logger.h"
#include "core/messages.h"
#include "core/program_switches.h"
#include "core/resources.h"
#include "core/settings.h"
#include "core/statusbar.h"
#include "core/system_settings.h"
#include "core/tab_order.h"
#include "core/toggle_accessible.h"
#include "core/user.h"
#include "database/db_main.h"
#include "database/journal.h"
#include "database/row_writers.h"
#include "dialogs/dialogs_install.h"
#include "operators/operator_hooks.h"
#include "options/options_hooks.h"
#include "platform/platform_hooks.h"
#include "platform/owner_only.h"
#include "platform/termination_signals.h"
#include "server/server_hooks.h"
#include "server/workstation_server.h"
#include "setup/setup_hooks.h"
#include "shell/command_line.h"
#include "shell/frm_main.h"
#include "shell/shell.h"
#include "shell/shell_calls.h"
#include "shell/status_bar.h"

#include <QApplication>
#include <QFrame>
#include <cstdio>

namespace {
QString& title() {
    static QString t;
    return t;
}
bool skipInstanceCheck = false;

QString versionLabel(qint32 text) {
    return startup::applicationTitle() + u' ' + appinfo::programVersion() + QStringLiteral(" - ") +
           modFunctions::funLoadResString(text);
}
}  // namespace

namespace startup {
QString applicationTitle() { return title().isEmpty() ? modFunctions::funLoadResString(10000) : title(); }

void loadMainWindow() {
    if (frmMain::instance()) return;
    auto* window = new frmMain;
    // The operator code finds the controls it gates on this window.
    setMainWindowForGating(window);
    window->Form_Load();
}

void installHooks() {
    platform::platformHooks().writeLog = [](const QString& text) { return modGlobalFunctions::subWriteOwnLog(text); };
    platform::platformHooks().noSpace = [](const QString& path) { diskfull::report(path); };
    serverHooks().shutdownApplication = [] { modFunctions::funShutdownApplication(); };
    serverHooks().refreshMinimizeToTray = [] {
        if (frmMain* w = frmMain::instance()) w->refreshMinimizeToTray();
    };
    dbhooks::shutdownApplication = [] { modFunctions::funShutdownApplication(); };
    OperatorHooks& operators = operatorHooks();
    operators.initViews = [] { modFunctions::subInitViews(); };
    operators.setOperatorPanel = [](const OperatorPanel& state) {
        frmMain* w = frmMain::instance();
        if (!w) return;
        StatusPanel* panel = w->stbStatus->panel(2);
        panel->setPicture(state.picture);
        panel->setText(state.text);
        panel->setToolTip(state.toolTip);
        panel->setBevel(state.raised ? StatusPanel::Bevel::Raised : StatusPanel::Bevel::None);
    };
    operators.initIncome = [] { shell::calls().initIncome(); };
    operators.initSessions = [](bool resetDates) { shell::calls().initSessions(resetDates); };
    operators.shutdownApplication = [] { modFunctions::funShutdownApplication(); };
    dbhooks::closeMainWindow = [] {
        if (frmMain* w = frmMain::instance()) w->close();
        else modFunctions::funShutdownApplication();
    };
    // The options dialog's Save re-initialises the views through the
    // start-up's own calls, whichever of them is built.
    OptionsHooks& options = optionsHooks();
    options.initCards = [] { shell::calls().initCards(); };
    options.initClients = [] { shell::calls().initClients(); };
    options.initWorkstations = [] { shell::calls().initWorkstations(); };
    options.initSessions = [](bool setDates) { shell::calls().initSessions(setDates); };
    options.initFrmMain = [] { shell::calls().initFrmMain(); };
    options.showSingleWorkstationView = [] {
        frmMain* w = frmMain::instance();
        if (!w) return;
        w->ucWorkstations_Select(1);
        w->shpWksnConsoleBackground->setBackgroundRole(QPalette::Button);
        w->fraWksnControls->setVisible(true);
        w->fraWksnConsoleControls->setVisible(false);
    };
    options.showWksnShutdownAllRestart = [](QWidget* owner) { frmWksnShutdown::showAllRestartOver(owner); };
    options.closeMainWindow = [] { dbhooks::closeMainWindow(); };
    options.localizeAllWindows = [] { frmMain::subLocalizeLoadedWindows(); };
    // The tariff, reference and goods editors on the options pages; they and
    // the first-run wizard reach the views through the start-up's calls.
    setup::installEditors();
    SetupHooks& setupViews = setupHooks();
    setupViews.initWorkstations = [] { shell::calls().initWorkstations(); };
    setupViews.initSessions = [](bool setDates) { shell::calls().initSessions(setDates); };
    setupViews.fillServices = [] { shell::calls().fillServices(); };
    dialogs::install();
}

namespace {
bool start(const QStringList& arguments) {
    const CommandLine line = parseCommandLine(arguments);
    blnDebugMode = line.debugMode;
    blnLogEvents = line.logEvents;
    intEventLevel = line.eventLevel;
    skipInstanceCheck = line.skipInstanceCheck;
    dteAppStart = appclock::nowDay();

    shell::Calls& c = shell::calls();
    modFunctions::funInitApp();
    c.loadMainWindow();
    // The program runs only on the family of systems it supports.
    if (c.platformId() != 2) {
        modMessageManager::funMsg(52);
        modFunctions::funShutdownApplication();
        return false;
    }
    if (blnDBOpen) c.addEvent(EventTypeCode::ServerStarted, versionLabel(10007));
    c.initWorkstations();
    c.initCards();
    c.initClients();
    c.initIncome();
    c.initServices();
    c.initSessions(true);
    c.initFrmMain();
    c.showMainWindow();
    c.fillCards(true);
    c.fillClients(true);
    c.fillServices();
    // The log-on, then the wizard: both modal, both before the listener.
    c.userLogoff(objCurrentUser, false);
    if (blnDBOpen && (intConfigWizard < 1 || intConfigWizardUser < 1)) c.setupWizard(frmMain::instance());
    // The listener opens two seconds from now, and never without the database.
    c.armListener(blnDBOpen);
    return true;
}

// A damaged settings file that a save could not keep, and so did not write
// over, ends the start with a box that says which file, which copy and what
// to do. The log may be out of reach (its folder may be the one that cannot
// be written, and its path is a setting): the text goes to standard error too.
void tellUnkeptDamagedHive(const QString& text) {
    QString line = text;
    line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    modGlobalFunctions::subWriteLog(QStringLiteral("modFunctions.MainError: ") + line);
    std::fprintf(stderr, "%s: %s\n", qPrintable(appinfo::programName()), line.toLocal8Bit().constData());
    std::fflush(stderr);
    modMessageManager::funMsg(1, text);
}
}  // namespace

bool run(const QStringList& arguments) {
    QString unkept;
    const bool started = guardShow(QStringLiteral("modFunctions.MainError"), [&] {
        try {
            return start(arguments);
        } catch (...) {
            unkept = settingstore::unkeptDamagedHiveText(resources::registryName());
            if (unkept.isEmpty()) throw;
        }
        return false;
    });
    if (!unkept.isEmpty()) tellUnkeptDamagedHive(unkept);
    return started;
}
}  // namespace startup

namespace modFunctions {

void funInitApp() {
    guardRaise(QStringLiteral("modFunctions.funInitAppError"), [] {
        shell::Calls& c = shell::calls();
        modConstDef::subInitCommonControls();
        title() = resources::builtinText(10000) ? *resources::builtinText(10000) : QString();
        modConstDef::subNoOp();
        // The data folder (neither call reports a failure).
        strDataFolder = modSpecialFolders::funGetSpecialFolderPath(modSpecialFolders::CSIDL_COMMON_APPDATA) + u'/' +
                        resources::registryName();
        platform::makeOwnerOnlyPath(strDataFolder);
        // A second instance ends here, before it upgrades settings or opens
        // and maintains the database of the one that runs.
        if (!skipInstanceCheck) c.checkRunningServer();

        c.initSettings(5);
        c.getConstServ();
        c.getSystemSettings();
        c.getUserSettings();
        title() = funLoadResString(10000);

        blnDBOpen = c.initDB();
        if (blnDBOpen) {
            c.cardsMaintenance();
            if (intCliEnableExpiry == 1) c.clientsMaintenance();
            if (c.usersTableEmpty()) funStatusBarMessageAdd(funLoadResString(10773), 2, QStringLiteral("NO_USERS"));
        } else {
            funStatusBarMessageAdd(funLoadResString(10369) + title() + funLoadResString(10370) + u'(' +
                                       funLoadResString(10371) + u')',
                                   4, QStringLiteral("NO_DB"));
        }
        objCurrentUser = clsUser{};
        if (strAdminPassword.isEmpty()) funStatusBarMessageAdd(funLoadResString(10719), 4, QStringLiteral("NO_PWD"));
        intEmptyGridRows = 19;
    });
}

int Main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    resources::useInterfaceFont();
    taborder::install();
    toggleaccessible::install();
    dialogfocus::install();
    buttonkeys::install();
    auto* server = new WorkstationServer(&app);
    Q_UNUSED(server);
    startup::installHooks();
    // The system's or the terminal's request to end runs the orderly
    // shutdown at once, without questions.
    platform::onTerminationRequest(&app, [] { funShutdownApplication(); });
    if (!startup::run(QApplication::arguments().mid(1))) return 1;
    return app.exec();
}

}  // namespace modFunctions

