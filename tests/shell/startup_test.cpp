// The start-up: its order, the notices it raises, the wizard's condition, the
// single-instance check before anything is touched, and the listener that
// opens only two seconds after the log-on and the wizard.
#include "shell_fixture.h"

#include "support/db_fixture.h"

#include "core/helpers.h"
#include "core/program_switches.h"
#include "core/logger.h"
#include "core/registry_settings.h"
#include "core/resources.h"
#include "core/settings.h"
#include "core/statusbar.h"
#include "database/db_main.h"
#include "database/journal.h"
#include "platform/remote_registry.h"
#include "server/catalogue_lists.h"
#include "platform/registry_store.h"
#include "server/server_hooks.h"
#include "server/workstation_server.h"
#include "shell/startup.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QTest>
#include <gtest/gtest.h>

namespace {
const QString kRegistry = resources::registryName();

// Each test gets a fresh ShellEnv whose record() logs the calls made through shell::calls() as
// steps. The constructor then wraps the settings load, so every test starts from the same recorded
// hooks.
struct Startup : ::testing::Test {
    ShellEnv env;
    Startup() {
        env.record();
        // The connection test stays on this machine.
        auto& load = shell::calls().getSystemSettings;
        // The lambda captures the hook as it stands after record(), so the step is still recorded
        // and the real settings are still loaded. The two globals are set after inner(), so the
        // loaded values cannot overwrite them.
        load = [inner = load] {
            inner();
            intCnxTestActive = 0;
            strCnxTestServer = QStringLiteral("127.0.0.1");
        };
    }
    // startup::run opens the database and sets blnDBOpen, which are globals. Closing it here keeps
    // one test's open database from carrying into the next.
    ~Startup() override {
        modFunctionsDB::subDBClose();
        blnDBOpen = false;
    }
    // The steps leave out pendingCardCount, so the lists compared below hold only the other steps,
    // however often that one is called.
    QStringList steps() const { return env.stepsWithout({QStringLiteral("pendingCardCount")}); }
};
}  // namespace

TEST_F(Startup, RunsEveryStepInOrderOnANewInstallation) {
    QString startLabel;
    auto& addEvent = shell::calls().addEvent;
    // The hook keeps the label of the type 0 event and still passes every call on, so the addEvent
    // step is recorded and its row is written.
    addEvent = [inner = addEvent, &startLabel](qint32 type, const QString& label) {
        if (type == 0) startLabel = label;
        inner(type, label);
    };

    // An empty argument list means no switches, so the running-instance check is the first step.
    ASSERT_TRUE(startup::run({}));

    // The whole start on a new installation. The database steps come before the window, the lists
    // are filled after showMainWindow, the log-on and wizard follow, and armListener comes last.
    const QStringList expected = {
        "checkRunningServer", "initSettings",  "getConstServ",   "getSystemSettings", "getUserSettings",
        "initDB",             "cardsMaintenance", "clientsMaintenance", "usersTableEmpty", "loadMainWindow",
        "platformId",         "addEvent",      "initWorkstations", "initCards",        "initClients",
        "initIncome",         "initServices",  "initSessions",   "initFrmMain",       "showMainWindow",
        "fillCards",          "fillClients",   "fillServices",   "userLogoff",        "setupWizard",
        "armListener"};
    EXPECT_EQ(steps(), expected);
    EXPECT_TRUE(blnDBOpen);
    EXPECT_EQ(startLabel, QStringLiteral("RorizArur -Derava & Dovera 1.9.300 - เริ่มต้นระบบ"));
    // The same label must reach the events table as the row of Type 0, not only the hook.
    EXPECT_EQ(dbMain.scalar(QStringLiteral("SELECT Label FROM events WHERE Type = 0")).toString(), startLabel);
    EXPECT_FALSE(env.lastLogoffAsked);
    EXPECT_TRUE(env.window->isVisible());
    // No operator accounts and no administrator password: both notices.
    EXPECT_EQ(colStatusBarMessages.item("NO_USERS")->Text, QStringLiteral("No RorizArur users are currently defined"));
    EXPECT_EQ(colStatusBarMessages.item("NO_USERS")->ImageIndex, 2);
    EXPECT_EQ(colStatusBarMessages.item("NO_PWD")->ImageIndex, 4);
    EXPECT_FALSE(colStatusBarMessages.contains("NO_DB"));
    EXPECT_TRUE(env.presenter.boxes.isEmpty());
}

// The data folder the program makes, and what it writes there, are for the
// program's own user only: the hives with the database key, the database,
// the log.
TEST_F(Startup, TheDataFolderItMakesAndTheFilesInItAreOwnerOnly) {
    // This removes the parent of the data folder as well, so startup::run must create both
    // folders. resetAll drops the hives held in memory so they are written anew.
    ASSERT_TRUE(QDir(QFileInfo(env.dataFolder()).absolutePath()).removeRecursively());
    platform::RegistryStore::resetAll();
    ASSERT_TRUE(startup::run({}));
    // Writing one line makes sure the log file exists before its permissions are checked.
    modGlobalFunctions::subWriteLog(QStringLiteral("a line"));
    // These are every group and other bit, so an empty result after masking means only owner bits
    // are set.
    const auto othersMay = QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                           QFileDevice::WriteOther | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    for (const QString& path : {QFileInfo(strDataFolder).absolutePath(), strDataFolder, env.machineHive(),
                                strDBPath, strLogFilePath}) {
        SCOPED_TRACE(path.toStdString());
        ASSERT_TRUE(QFileInfo::exists(path));
        EXPECT_EQ(QFileInfo(path).permissions() & othersMay, QFileDevice::Permissions());
    }
}

TEST_F(Startup, WithoutTheDatabaseRunsAsAConsoleWithoutServer) {
    bool armed = true;
    // armed starts true, so the test passes only if armListener is actually called with false, not
    // merely skipped.
    shell::calls().initDB = [] { return false; };
    shell::calls().armListener = [&armed](bool enabled) { armed = enabled; };

    ASSERT_TRUE(startup::run({}));

    const QStringList s = steps();
    // Every step that needs the open database is left out.
    for (const char* skipped : {"cardsMaintenance", "clientsMaintenance", "usersTableEmpty", "addEvent", "setupWizard"})
        EXPECT_FALSE(s.contains(skipped)) << skipped;
    EXPECT_TRUE(s.contains("userLogoff"));  // the log-on still happens
    EXPECT_FALSE(armed);
    EXPECT_EQ(colStatusBarMessages.item("NO_DB")->Text, QStringLiteral("เตือน! RorizArur -Derava & Doveraไม่ทำงาน(ฐานข้อมูลมีปัญหา)"));
    EXPECT_EQ(colStatusBarMessages.item("NO_DB")->ImageIndex, 4);
    EXPECT_FALSE(colStatusBarMessages.contains("NO_USERS"));
    EXPECT_TRUE(colStatusBarMessages.contains("NO_PWD"));
    EXPECT_TRUE(env.presenter.boxes.isEmpty());
}

TEST_F(Startup, FillsTheCardAndMemberListsThroughTheListsOwnFill) {
    QStringList fills;
    // The window's lists set the hooks when the window is built; the
    // recorders stand in for them from then on.
    auto& load = shell::calls().loadMainWindow;
    // The recorders are installed after inner(), because building the window sets these hooks and
    // would replace anything set before it.
    load = [inner = load, &fills] {
        inner();
        catalogueHooks().fillCards = [&fills](bool letEventsRun) { fills << QStringLiteral("cards %1").arg(letEventsRun); };
        catalogueHooks().fillClients = [&fills](bool letEventsRun) { fills << QStringLiteral("members %1").arg(letEventsRun); };
    };
    ASSERT_TRUE(startup::run({}));
    // The recorders refer to the local fills. Resetting them before the check means no later fill
    // can reach it once the test ends.
    resetCatalogueHooks();
    // Each list is filled once, with letEventsRun true ("1" from arg), cards before members.
    EXPECT_EQ(fills, (QStringList{"cards 1", "members 1"}));
}

TEST_F(Startup, MemberMaintenanceOnlyWithExpiryOn) {
    // Expiry off, written as a DWORD: card maintenance still runs, member maintenance does not.
    modINIFileFunctions::SetRegSettings(kRegistry, "Clients", "Enable Expiry", "0", modINIFileFunctions::REG_DWORD);
    ASSERT_TRUE(startup::run({}));
    EXPECT_TRUE(steps().contains("cardsMaintenance"));
    EXPECT_FALSE(steps().contains("clientsMaintenance"));
}

TEST_F(Startup, WizardRunsWhileEitherConfigWizardValueIsBelowOne) {
    struct Case {
        const char* machine;  // nullptr: absent
        const char* user;
        bool wizard;
    };
    // Worked cases: with no values at all the wizard runs. Machine "1" with no user value skips
    // it. User "0" brings it back despite machine "1". Both "1" skip it.
    const Case cases[] = {{nullptr, nullptr, true}, {"1", nullptr, false}, {"1", "0", true}, {"1", "1", false}};
    for (const Case& c : cases) {
        // A new environment per case gives each case its own settings and step list, which is why
        // fresh.steps is checked rather than the fixture's.
        ShellEnv fresh;
        fresh.record();
        if (c.machine) modINIFileFunctions::SetRegSettings(kRegistry, "General", "Config Wizard", c.machine);
        if (c.user) modINIFileFunctions::SetRegUserSettings(kRegistry, "General", "Config Wizard", c.user);
        ASSERT_TRUE(startup::run({}));
        EXPECT_EQ(fresh.steps.contains("setupWizard"), c.wizard)
            << (c.machine ? c.machine : "absent") << " / " << (c.user ? c.user : "absent");
        // The database is closed after each case so the next run opens it again.
        modFunctionsDB::subDBClose();
        blnDBOpen = false;
    }
}

// A damaged machine.reg whose copy cannot be made (something else stands at
// the copy's name) is not written over; the start ends with a box naming the
// file, the copy and why, and says so on standard error, where the log may
// not be reachable.
TEST_F(Startup, ADamagedMachineHiveThatCannotBeKeptEndsTheStartWithABoxThatNamesIt) {
    // The file starts with readable values and ends in a line that is no key and value pair.
    const QByteArray damaged = "[General]\n\"Config Wizard\"=\"1\"\n\"Current Settings Version\"=\"4\"\ngarbage\n";
    {
        QFile hive(env.machineHive());
        ASSERT_TRUE(hive.open(QIODevice::WriteOnly | QIODevice::Truncate));
        hive.write(damaged);
    }
    const QString copy = env.machineHive() + QStringLiteral(".damaged");
    // A folder at the copy's name makes the copy fail, which gives the "Is a directory" reason the
    // box must name.
    ASSERT_TRUE(QDir().mkdir(copy));
    // Without this the store would keep the hive already loaded instead of reading the damaged
    // file.
    platform::RegistryStore::resetAll();

    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(startup::run({}));
    const QString err = QString::fromStdString(::testing::internal::GetCapturedStderr());

    // Exactly one box is shown, and its number is 1.
    ASSERT_EQ(env.presenter.numbers(), QList<qint32>{1});
    const QString text = env.presenter.last()->text;
    for (const QString& part : {env.machineHive(), copy, QStringLiteral("Is a directory"), QStringLiteral("ย้ายไฟล์การตั้งค่าไปไว้ในที่ปลอดภัย")})
        EXPECT_TRUE(text.contains(part)) << part.toStdString() << " in " << text.toStdString();
    EXPECT_TRUE(err.contains(env.machineHive() + QStringLiteral(" ได้ไม่ครบทั้งไฟล์"))) << err.toStdString();
    EXPECT_TRUE(err.contains(copy)) << err.toStdString();
    QFile hive(env.machineHive());
    ASSERT_TRUE(hive.open(QIODevice::ReadOnly));
    // The damaged file is left byte for byte as it was written.
    EXPECT_EQ(hive.readAll(), damaged);
    // The start stops before the database is opened.
    EXPECT_FALSE(steps().contains("initDB"));
}

TEST_F(Startup, SecondInstanceEndsBeforeSettingsOrDatabaseAreTouched) {
    // Another instance holds the lock in the data folder.
    QLockFile other(env.dataFolder() + QStringLiteral("/rorizarur.lock"));
    // tryLock(0) returns at once. It must succeed so that the run under test finds the lock taken.
    ASSERT_TRUE(other.tryLock(0));
    // This drops the fixture's wrapped hooks. Only the hooks set below are replaced, and record()
    // is called again so steps start empty.
    shell::resetCalls();
    env.steps.clear();
    auto& c = shell::calls();
    c.endProcess = [] {};
    c.loadMainWindow = [this] { env.load(); };
    env.record();
    bool ended = false;
    // Throwing AppError unwinds startup::run so it returns false, where the real ender would end
    // the test process.
    apphooks::setProcessEnder([&ended] {
        ended = true;
        throw AppError(0, QStringLiteral("process ended"));
    });

    EXPECT_FALSE(startup::run({}));
    // The ender is cleared at once so a later test cannot call the throwing lambda.
    apphooks::setProcessEnder(nullptr);

    EXPECT_TRUE(ended);
    // Box number 38 is shown exactly once.
    EXPECT_EQ(env.presenter.count(38), 1);
    // The check is the only recorded step, and no database file is created.
    EXPECT_EQ(env.steps, QStringList{"checkRunningServer"});
    EXPECT_FALSE(QFile::exists(env.dataFolder() + QStringLiteral("/rorizarur.mdb")));
}

TEST_F(Startup, SwitchMSkipsTheInstanceCheckAndSwitchesSetTheGlobals) {
    // "-m" skips the instance check. "/E:V" gives event level 5 with event logging on, and debug
    // mode stays off.
    ASSERT_TRUE(startup::run({"-m", "/E:V", "-L"}));
    EXPECT_FALSE(steps().contains("checkRunningServer"));
    EXPECT_EQ(intEventLevel, 5);
    EXPECT_TRUE(blnLogEvents);
    EXPECT_FALSE(blnDebugMode);
    // These globals outlive the test, so they are put back.
    blnLogEvents = false;
    intEventLevel = 0;
}

TEST_F(Startup, ListenerOpensTwoSecondsAfterLogOnAndWizardOnly) {
    WorkstationServer server;
    // Port 0 lets the system choose free ports on the loopback address.
    server.setEndpoints({QHostAddress(QHostAddress::LocalHost), quint16(0), quint16(0)});
    shell::resetCalls();
    env.steps.clear();
    auto& c = shell::calls();
    c.endProcess = [] {};
    c.loadMainWindow = [this] { env.load(); };
    // A no-op instance check means no lock is needed. The settings hook repeats the fixture's
    // loopback setup because resetCalls dropped it.
    c.checkRunningServer = [] {};
    c.getSystemSettings = [] {
        modFunctions::subGetSystemSettings();
        intCnxTestActive = 0;
        strCnxTestServer = QStringLiteral("127.0.0.1");
    };
    int dialogs = 0;
    // This runs inside both dialogs. The timer must not have started yet, so nothing can connect
    // during the log-on or the wizard.
    const auto notYet = [&] {
        ++dialogs;
        EXPECT_FALSE(server.tmrActivateServer.isActive());
        EXPECT_FALSE(server.isListening());
    };
    c.userLogoff = [&](clsUser&, bool) { notYet(); };
    c.setupWizard = [&](QWidget*) { notYet(); };

    ASSERT_TRUE(startup::run({}));

    EXPECT_EQ(dialogs, 2);
    EXPECT_TRUE(server.tmrActivateServer.isActive());
    // The timer is started only after both dialogs, with a 2000 ms interval. The server listens
    // once it fires, within the 5000 ms wait, and the timer is then inactive.
    EXPECT_EQ(server.tmrActivateServer.interval(), 2000);
    EXPECT_FALSE(server.isListening());
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.isListening(); }, 5000));
    EXPECT_FALSE(server.tmrActivateServer.isActive());
    // The listener is stopped before the server object is destroyed.
    server.subStopServer();
}

TEST_F(Startup, ListenerNeverArmsWithTheDatabaseClosed) {
    WorkstationServer server;
    server.setEndpoints({QHostAddress(QHostAddress::LocalHost), quint16(0), quint16(0)});
    shell::resetCalls();
    auto& c = shell::calls();
    c.endProcess = [] {};
    c.loadMainWindow = [this] { env.load(); };
    c.checkRunningServer = [] {};
    c.initDB = [] { return false; };
    c.userLogoff = [](clsUser&, bool) {};

    ASSERT_TRUE(startup::run({}));
    // With initDB failing, the timer is never started.
    EXPECT_FALSE(server.tmrActivateServer.isActive());
    EXPECT_FALSE(server.isListening());
}

TEST_F(Startup, ConnectsTheLinkToTheDatabase) {
    TestDatabase db(env);
    ASSERT_TRUE(db.open());
    // This connects serverHooks to the open database.
    startup::installHooks();
    dbMain.run(QStringLiteral("INSERT INTO cards (ID) VALUES (123456)"));
    dbMain.run(QStringLiteral("INSERT INTO cards_pending (ID) VALUES (234567)"));
    dbMain.run(QStringLiteral("INSERT INTO clients (login, passwd) VALUES ('345678', 'old')"));
    // caption, time, price, post-paid, usage order
    const std::tuple<const char*, double, double, int, int> recharges[] = {
        {"B", 0.1, 10, -1, 2}, {"A", 0.05, 5, -1, 1}, {"C", 0.2, 20, -1, 0}, {"D", 0.3, 30, 0, 3}};
    for (const auto& [caption, time, price, postPaid, order] : recharges)
        dbMain.run(QStringLiteral("INSERT INTO recharges (caption, time, price, type_postpaid_ss, usage_order) VALUES (?, ?, ?, ?, ?)"),
                   QString::fromLatin1(caption), time, price, postPaid, order);

    ServerHooks& link = serverHooks();
    // A number counts as taken when it is a card, a pending card or a member login.
    for (qint32 n : {123456, 234567, 345678}) EXPECT_TRUE(link.cardNumberTaken(n)) << n;
    EXPECT_FALSE(link.cardNumberTaken(456789));

    const auto times = [](const QVector<PostPaidTariff>& tariffs) {
        QList<double> t;
        for (const PostPaidTariff& p : tariffs) t << p.time;
        return t;
    };
    // postPaidTariffs(1) gives A, B and C by time. postPaidTariffs(0) gives A (order 1) and B
    // (order 2) but not C (order 0), so index 1 is B with price 10.
    EXPECT_EQ(times(link.postPaidTariffs(1)), (QList<double>{0.05, 0.1, 0.2}));  // every one, by time
    EXPECT_EQ(times(link.postPaidTariffs(0)), (QList<double>{0.05, 0.1}));       // ordered ones, by their order
    EXPECT_FLOAT_EQ(link.postPaidTariffs(0).at(1).price, 10);

    EXPECT_TRUE(link.updateClientPassword(QStringLiteral("345678"), 0, QStringLiteral("new")));
    EXPECT_EQ(dbMain.scalar(QStringLiteral("SELECT passwd FROM clients WHERE login = '345678'")).toString(), "new");
}

// The platform's notices are the program's own lines: the lock-down's once a
// run is written while a workstation's report is handled whose share of the
// log (and all workstations' share) a flood has spent, and it counts as
// said only once the log has it.
TEST_F(Startup, ConnectsThePlatformNoticesToTheLogFile) {
    startup::installHooks();
    platform::setRemoteRegistry(nullptr);  // the program's own backend
    // This clears any earlier record of the notice, so the first connect must try to write it.
    platform::forgetRemoteRegistryNotice();
    const auto connect = [] {
        platform::RegHandle root = 0;
        return platform::remoteRegistry().connectUsers(QStringLiteral("\\\\PC01"), root);
    };
    const auto said = [&] { return env.logText().count(QStringLiteral("needs a Windows counter computer")); };
    // Sixty-four sources each write kAllBytesPerMinute / 64 characters, together spending the
    // allowance of all workstations before the report's source writes.
    for (int i = 1; i <= 64; ++i) {
        const logbudget::Scope flood(logbudget::Source{QStringLiteral("10.0.0.%1").arg(i), true});
        modGlobalFunctions::subWriteLog(QString(logbudget::kAllBytesPerMinute / 64, u'f'));
    }
    const logbudget::Scope report(logbudget::Source{QStringLiteral("10.0.1.1"), true});
    const QString log = strLogFilePath;
    // The first connect still returns kNotSupported, but the line cannot be written, so the notice
    // is not yet counted as said.
    strLogFilePath = env.dataFolder();  // a folder: no line can be written
    EXPECT_EQ(connect(), platform::regerror::kNotSupported);
    strLogFilePath = log;
    EXPECT_EQ(said(), 0);
    // With the log restored, the next connect writes the notice once. The third connect does not
    // repeat it.
    EXPECT_EQ(connect(), platform::regerror::kNotSupported);
    EXPECT_EQ(said(), 1);
    connect();
    EXPECT_EQ(said(), 1);
    // The record is cleared again so later tests do not start with the notice already said.
    platform::forgetRemoteRegistryNotice();
}
