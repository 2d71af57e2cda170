// The orderly shutdown: the listener and every timer stop first, then every
// step runs in its order even when one fails, and the close of the main
// window leads to it (asking first while workstations are connected).
#include "shell_fixture.h"

#include "support/db_fixture.h"
#include "support/descriptors_taken.h"

#include "core/log_writer.h"
#include "core/registry_settings.h"
#include "core/resources.h"
#include "core/settings.h"
#include "core/user.h"
#include "core/workstation.h"
#include "database/db_files.h"
#include "database/db_main.h"
#include "database/journal.h"
#include "platform/registry_store.h"
#include "platform/sanitized_build.h"
#include "platform/sqlite_transaction.h"
#include "core/messages.h"
#include "server/traffic_boxes.h"
#include "server/workstation_server.h"
#include "shell/shell.h"
#include "shell/status_bar.h"
#include "shell/tray_icon.h"
#include "core/twips.h"

#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

namespace {
std::shared_ptr<clsWorkstation> connectedWorkstation(int n) {
    auto w = std::make_shared<clsWorkstation>();
    w->Key = QStringLiteral("Key: %1").arg(n);
    colWorkstations.add(w->Key, w);
    return w;
}

struct Shutdown : ::testing::Test {
    ShellEnv env;
    Shutdown() {
        env.load();
        for (auto* step : {&shell::calls().setUserSettings, &shell::calls().purgeURLsAtShutdown, &shell::calls().dbClose,
                           &shell::calls().dbCompact, &shell::calls().backupDB})
            *step = [] {};
        env.record();
        shell::calls().addEvent = [this](qint32 type, const QString& label) {
            env.steps << QStringLiteral("event %1: %2").arg(type).arg(label);
        };
        intLogURLs = 1;
        intLoggedURLTimeSpan = 2;
        intDBCompact = 1;
        intDBBackup = 1;
    }
};
}  // namespace

TEST_F(Shutdown, StopsFirstThenClosesSessionsSavesAndClosesTheDatabaseInOrder) {
    blnDBOpen = true;
    connectedWorkstation(1);
    connectedWorkstation(2);
    frmMain* w = env.window.get();
    w->tmrStatusBarUpdate.start();
    w->nidSystTray->add();

    modFunctions::funShutdownApplication();

    const QStringList expected = {"stopServer", "sessionClose", "sessionClose", "setUserSettings", "purgeURLsAtShutdown",
                                  "event 1: RorizArur -Derava & Dovera 1.9.300 - ชัทดาว์น", "dbClose", "dbCompact",
                                  "backupDB", "endProcess"};
    EXPECT_EQ(env.steps, expected);
    EXPECT_FALSE(w->tmrStatusBarUpdate.isActive());
    EXPECT_FALSE(w->tmrSystTrayUpdate.isActive());
    EXPECT_FALSE(w->nidSystTray->isAdded());
    EXPECT_EQ(w->minimumSize(), QSize(0, 0));  // unhooked
    EXPECT_EQ(w->stbStatus->panel(1)->picture(), 2);
    EXPECT_EQ(w->stbStatus->panel(1)->text(),
              QStringLiteral("กรุณารอสักครู่ขณะนี้ rorizarur Server กำลังจะปิดฐานข้อมูลปัจจุบัน..."));
}

TEST_F(Shutdown, AJournalExportUnderWayIsWrittenWholeBeforeAnythingElse) {
    shell::calls().finishJournalWork = [this] { env.steps << QStringLiteral("finishJournalWork"); };
    modFunctions::funShutdownApplication();
    EXPECT_EQ(env.steps, (QStringList{"finishJournalWork", "stopServer", "setUserSettings", "endProcess"}));
}

TEST_F(Shutdown, WithTheDatabaseClosedOnlyClosesConnectionsAndSavesSettings) {
    connectedWorkstation(1);
    modFunctions::funShutdownApplication();
    EXPECT_EQ(env.steps, (QStringList{"stopServer", "setUserSettings", "endProcess"}));
}

// A setting held back to be written with others (the known-workstation
// list) is on the disk when the program ends.
TEST_F(Shutdown, WritesTheSettingsHeldBack) {
    regsettings::setSoon(resources::registryName(), QStringLiteral("Workstations"), QStringLiteral("Mac Addresses"),
                         QStringLiteral("0200000000AA#PC-1#45000"));
    modFunctions::funShutdownApplication();
    QFile hive(platform::RegistryStore::forApp(resources::registryName()).hivePath(platform::RegRoot::LocalMachine));
    ASSERT_TRUE(hive.open(QIODevice::ReadOnly));
    EXPECT_TRUE(hive.readAll().contains("\"Mac Addresses\"=\"0200000000AA#PC-1#45000\""));
}

TEST_F(Shutdown, PurgesVisitedURLsOnlyWhenLoggedAndASpanIsSet) {
    struct Case {
        qint16 log, span;
        bool purge;
    };
    for (const Case& c : {Case{1, 0, false}, Case{0, 2, false}, Case{1, 2, true}}) {
        env.steps.clear();
        blnDBOpen = true;
        intLogURLs = c.log;
        intLoggedURLTimeSpan = c.span;
        modFunctions::funShutdownApplication();
        EXPECT_EQ(env.steps.contains("purgeURLsAtShutdown"), c.purge) << c.log << " " << c.span;
    }
}

TEST_F(Shutdown, EveryStepRunsWhenAnEarlierOneFailsAndEachFailureIsLogged) {
    blnDBOpen = true;
    connectedWorkstation(1);
    connectedWorkstation(2);
    int sessions = 0;
    shell::calls().sessionClose = [&](clsWorkstation& w) {
        ++sessions;
        if (w.Key == QLatin1String("Key: 1")) throw AppError(3022, QStringLiteral("session row refused"));
    };
    shell::calls().dbClose = [] { throw AppError(3024, QStringLiteral("close failed")); };
    shell::calls().setUserSettings = [] { throw AppError(75, QStringLiteral("hive not writable")); };

    modFunctions::funShutdownApplication();

    EXPECT_EQ(sessions, 2);
    for (const char* step : {"dbCompact", "backupDB", "endProcess"}) EXPECT_TRUE(env.steps.contains(step)) << step;
    const QString log = env.logText();
    EXPECT_TRUE(log.contains("modFunctions.funShutdownApplicationError (SessionClose)")) << log.toStdString();
    EXPECT_TRUE(log.contains("modFunctions.funShutdownApplicationError (DBClose)"));
    EXPECT_TRUE(log.contains("modFunctions.funShutdownApplicationError (UserSettings)"));
    EXPECT_TRUE(env.presenter.boxes.isEmpty());  // the shutdown asks nothing
}

TEST_F(Shutdown, ASecondRequestDuringTheShutdownJoinsIt) {
    blnDBOpen = true;
    connectedWorkstation(1);
    shell::calls().sessionClose = [](clsWorkstation&) { modFunctions::funShutdownApplication(); };
    modFunctions::funShutdownApplication();
    EXPECT_EQ(env.steps.count("endProcess"), 1);
}

TEST_F(Shutdown, ListenerAndEveryTimerStopAndConnectionsCloseWithoutAWord) {
    WorkstationServer server;
    server.setEndpoints({QHostAddress(QHostAddress::LocalHost), quint16(0), quint16(0)});
    server.subInitServer();
    ASSERT_TRUE(server.isListening());
    for (QTimer* t : {&server.tmrStateUpdade, &server.tmrCnxTest, &server.tmrScreenCapture, &server.tmrBackupDBToWorkstation})
        t->start();
    shell::calls().stopServer = [&server] { server.subStopServer(); };

    // A workstation's connection, seen from both ends.
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost, 0));
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, listener.serverPort());
    ASSERT_TRUE(listener.waitForNewConnection(3000));
    QTcpSocket* serverSide = listener.nextPendingConnection();
    ASSERT_TRUE(client.waitForConnected(3000));
    connectedWorkstation(1)->Cnx = serverSide;

    modFunctions::funShutdownApplication();

    EXPECT_FALSE(server.isListening());
    for (const QTimer* t : {&server.tmrActivateServer, &server.tmrStateUpdade, &server.tmrCnxTest, &server.tmrScreenCapture,
                            &server.tmrBackupDBToWorkstation})
        EXPECT_FALSE(t->isActive());
    EXPECT_TRUE(QTest::qWaitFor([&] { return client.state() == QAbstractSocket::UnconnectedState; }, 3000));
    EXPECT_EQ(client.readAll(), QByteArray());
}

TEST_F(Shutdown, SavesThePlacementOfANormalWindowAndOnlyTheStateOtherwise) {
    frmMain* w = env.window.get();
    intMainWinTop = 1500;
    intMainWinLeft = 1200;
    intMainWinHeight = 7000;
    intMainWinWidth = 9000;

    w->setWindowState(Qt::WindowMaximized);
    modFunctions::funShutdownApplication();
    EXPECT_EQ(intMainWinState, 2);
    EXPECT_EQ(intMainWinTop, 1500);
    EXPECT_EQ(intMainWinWidth, 9000);

    w->setWindowState(Qt::WindowMinimized);
    modFunctions::funShutdownApplication();
    EXPECT_EQ(intMainWinState, 0);
    EXPECT_EQ(intMainWinHeight, 7000);

    w->setWindowState(Qt::WindowNoState);
    w->setGeometry(40, 30, 800, 600);
    modFunctions::funShutdownApplication();
    EXPECT_EQ(intMainWinState, 0);
    EXPECT_EQ(intMainWinWidth, twips::fromPixelsX(800));
    EXPECT_EQ(intMainWinHeight, twips::fromPixelsY(600));
}

TEST_F(Shutdown, ClosingTheWindowShutsDownAtOnceOrAsksWhileWorkstationsAreConnected) {
    frmMain* w = env.window.get();
    // No workstation: no question, no password.
    EXPECT_FALSE(w->close());
    EXPECT_EQ(env.steps.count("endProcess"), 1);
    EXPECT_TRUE(env.presenter.boxes.isEmpty());

    for (int i = 1; i <= 3; ++i) connectedWorkstation(i);
    struct Case {
        qint16 answer;
        QString password;
        bool shutdown, quitPassword;
    };
    const Case cases[] = {{modMessageManager::kNo, QString(), false, false},
                          {modMessageManager::kYes, QString(), true, false},
                          {modMessageManager::kYes, QStringLiteral("secret"), false, true}};
    for (const Case& c : cases) {
        env.steps.clear();
        objCurrentUser.Passwd = c.password;
        env.presenter.answer(c.answer);
        EXPECT_FALSE(w->close());  // the window is never unloaded
        ASSERT_NE(env.presenter.last(), nullptr);
        EXPECT_EQ(env.presenter.last()->number, 37);
        EXPECT_TRUE(env.presenter.last()->text.contains(u'3'));
        EXPECT_EQ(env.steps.contains("endProcess"), c.shutdown) << c.answer;
        EXPECT_EQ(env.steps.contains("quitPassword"), c.quitPassword) << c.answer;
    }
}

// With the real database calls: the file is closed, then compacted, then
// copied into the newest backup.
TEST(ShutdownOfTheDatabase, CompactsTheClosedFileAndBacksUpTheCompactedOne) {
    ShellEnv env;
    TestDatabase db(env);
    ASSERT_TRUE(db.open());
    {
        sqlite::Transaction t(dbMain);
        for (int i = 0; i < 3000; ++i) dbMain.run(QStringLiteral("INSERT INTO events (Label) VALUES (?)"), QString(150, u'x'));
        t.commit();
    }
    dbMain.run(QStringLiteral("DELETE FROM events"));
    dbMain.checkpoint();
    const qint64 before = QFileInfo(db.path()).size();
    intDBCompact = 1;
    intDBBackup = 1;

    modFunctions::funShutdownApplication();

    EXPECT_FALSE(dbMain.isOpen());
    EXPECT_LT(QFileInfo(db.path()).size(), before / 4);
    EXPECT_EQ(QFileInfo(dbfiles::backupPath(1)).size(), QFileInfo(db.path()).size());
    sqlite::Database raw;
    db.raw(raw);
    EXPECT_EQ(raw.scalar(QStringLiteral("SELECT count(*) FROM events WHERE Type = 1")).toInt(), 1);  // the shutdown event
}

// Boxes that traffic queued (a failed message, a refused version) would open
// inside the shutdown's event pump and wait for a click that never comes, so
// that a SIGTERM never ended the program. Once the shutdown has begun every
// box is logged instead, and answered with its way out.
TEST_F(Shutdown, BoxesAreLoggedNotShownOnceTheShutdownHasBegun) {
    blnDBOpen = true;
    connectedWorkstation(1);
    QList<qint16> answers;
    shell::calls().sessionClose = [&](clsWorkstation&) {
        trafficboxes::post(44, QStringLiteral("frmMain.wskServ_DataArrivalError"));
        answers << modMessageManager::funMsg(91, QStringLiteral("PC-1"));  // a question: its way out is No
    };
    modFunctions::funShutdownApplication();
    EXPECT_TRUE(env.presenter.boxes.isEmpty());
    EXPECT_EQ(answers, QList<qint16>{modMessageManager::kNo});
    EXPECT_EQ(trafficboxes::pending(), 0);
    const QString log = env.logText();
    EXPECT_TRUE(log.contains(QStringLiteral("box 44 not shown during the shutdown")));
    EXPECT_TRUE(log.contains(QStringLiteral("frmMain.wskServ_DataArrivalError")));
    EXPECT_TRUE(log.contains(QStringLiteral("box 91 not shown during the shutdown")));

    // (Where the process end is replaced, boxes come back afterwards.)
    modMessageManager::funMsg(44, QStringLiteral("x"));
    EXPECT_EQ(env.presenter.count(44), 1);
}

// Texts still in a workstation's boxes when a SIGTERM ends the run: each
// has a log line of its own, whole, with how often it came (one line for a
// whole box kept the first texts only); those
// its waiting box had no room for were logged as they came, and the box's
// line says how many.
TEST_F(Shutdown, EachTextOfAWorkstationsBoxesHasALogLineOfItsOwn) {
    blnDBOpen = true;
    const trafficboxes::Owner owner{QStringLiteral("Key: 1"), 1, {}};
    const auto text = [](int n) { return QStringLiteral("text %1 line one\r\nline two of %1\r\nline three of %1").arg(n); };
    // As the log writes it: one line, its breaks shown.
    const auto logged = [&](int n) { return QString(text(n)).replace(u'\r', QStringLiteral("\\r")).replace(u'\n', QStringLiteral("\\n")); };
    env.presenter.whileOpen = [&](const modMessageManager::MessageBoxSpec&) {
        for (int n = 2; n <= 50; ++n) trafficboxes::post(0, text(n), {}, owner);
        trafficboxes::post(0, text(3), {}, owner);
        modFunctions::funShutdownApplication();
    };
    trafficboxes::post(0, text(1), {}, owner);
    QTest::qWait(20);

    const QString log = env.logText();
    EXPECT_TRUE(log.contains(QStringLiteral("box 0 of Key: 1 open when the shutdown began: ") + logged(1) + u'\r'));
    // The waiting box shows texts 2 to 7 and the start of 8.
    for (int n = 2; n <= 8; ++n) {
        SCOPED_TRACE(n);
        const QString line = QStringLiteral("box 0 of Key: 1 not shown during the shutdown: ") + logged(n);
        EXPECT_TRUE(log.contains(line + (n == 3 ? QStringLiteral(" (came 2 times)\r") : QStringLiteral("\r"))));
    }
    for (int n = 9; n <= 50; ++n) EXPECT_TRUE(log.contains(QStringLiteral("is full, not shown: ") + logged(n))) << n;
    EXPECT_TRUE(log.contains(
        QStringLiteral("box 0 of Key: 1 not shown during the shutdown: texts it had no room for, each logged as it came: 42")));
    EXPECT_EQ(log.count(QStringLiteral("box 0 of Key: 1 not shown during the shutdown: ")), 8);
}

// A SIGTERM while a box that workstation traffic raised is open runs the
// shutdown inside that box's event loop, and the program ends there: the box
// on screen and every box still waiting are logged, and what each was to do
// once closed (a customer's message writes its event) is done before the
// database closes.
TEST_F(Shutdown, TrafficBoxesOpenOrWaitingWhenItBeginsAreLoggedAndFollowedUp) {
    blnDBOpen = true;
    int sigterms = 0;
    env.presenter.whileOpen = [&](const modMessageManager::MessageBoxSpec&) {
        if (sigterms++ == 0) modFunctions::funShutdownApplication();
    };
    for (const char* text : {"first", "second", "third"})
        trafficboxes::post(0, QString::fromLatin1(text),
                           [this, text] { env.steps << QStringLiteral("event: %1").arg(QLatin1String(text)); });
    QTest::qWait(20);  // the first box opens, and the shutdown runs inside it

    EXPECT_EQ(env.presenter.boxes.size(), 1);
    EXPECT_EQ(trafficboxes::pending(), 0);
    for (const char* text : {"first", "second", "third"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(env.steps.count(QStringLiteral("event: %1").arg(QLatin1String(text))), 1);
        EXPECT_LT(env.steps.indexOf(QStringLiteral("event: %1").arg(QLatin1String(text))), env.steps.indexOf("dbClose"));
    }
    const QString log = env.logText();
    EXPECT_TRUE(log.contains(QStringLiteral("box 0 open when the shutdown began")));
    EXPECT_TRUE(log.contains(QStringLiteral("not shown during the shutdown: ")));
    EXPECT_EQ(log.count(QStringLiteral("box 0 not shown during the shutdown")), 2);
    EXPECT_TRUE(log.contains(QStringLiteral("third")));
}

// The first line of a run may find every descriptor held by connections, and
// wait for one. The shutdown closes the connections and ends the process:
// what waits is written before the end, a customer's text still in a box
// among it.
TEST_F(Shutdown, LinesWaitingForADescriptorAreWrittenBeforeTheProcessEnds) {
    // The sanitized build checks with the undefined-behaviour sanitizer the
    // type of every object the first time a call on its type is seen, and
    // makes a pipe to do so, which no descriptor is left for here: the
    // shutdown calls on too many types for them to be seen before. The
    // lines' wait and their writing once a descriptor is free are the
    // log's own, run sanitized by LogFile.LinesAreWrittenWhileNoDescriptorIsFree.
    if (platform::kSanitizedBuild) GTEST_SKIP() << "the sanitizers' type checks need descriptors (scripts/test --sanitize)";
    blnDBOpen = true;
    connectedWorkstation(1);
    logwriter::close();  // no file open yet, as before the first line of a run
    DescriptorsTaken taken;
    ASSERT_TRUE(taken.all());
    trafficboxes::post(0, QStringLiteral("please come to workstation 1"), {},
                       trafficboxes::Owner{QStringLiteral("Key: 1"), 1, {}});
    shell::calls().sessionClose = [&](clsWorkstation&) { taken.giveBack(); };  // its descriptor comes free
    int waitingAtTheEnd = -1;
    shell::calls().endProcess = [&] { waitingAtTheEnd = logwriter::waiting(); };
    modFunctions::funShutdownApplication();
    EXPECT_EQ(waitingAtTheEnd, 0);
    EXPECT_TRUE(env.logText().contains(QStringLiteral(" - modMessageManager: box 0 of Key: 1 not shown during the "
                                                      "shutdown: please come to workstation 1\r\n")));
}
