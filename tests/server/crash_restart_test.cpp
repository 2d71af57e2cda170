// The server killed with SIGKILL while sessions run, and started again: no
// income row is lost, every account keeps its credit up to the last
// half-second write-back, and the workstations reconnect and resume their
// sessions, which then run and close as before.
//
// The server runs in a child process: this same test program, started with
// the filter of CrashRestart.DISABLED_ServerProcess (disabled, so that a
// plain run of the program leaves it out) and the environment variable
// RORIZARUR_CRASH_SERVER set to the parent's temporary folder. The child
// opens the parent's database and listens on a free loopback port, which it
// writes to a file; the parent plays the workstations.
#include "link_fixture.h"

#include "core/resources.h"
#include "core/settings.h"
#include "database/db_main.h"
#include "database/db_open.h"
#include "database/journal.h"
#include "platform/registry_store.h"
#include "support/db_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTimer>

using namespace protocol;

namespace {

const char* const kServerVariable = "RORIZARUR_CRASH_SERVER";
const QString kKey = QStringLiteral("crash test key");
constexpr double kSecond = 1.0 / 86400;
// The write-back commits every 500 ms; a report needs a moment to travel and
// be handled, and a loaded machine may run a tick late.
constexpr double kAllowedLoss = 0.5 * kSecond + 0.25 * kSecond;
constexpr int kReportMs = 50;

QString portFile(const QString& root) { return root + QStringLiteral("/server-port.txt"); }

// A workstation program as the parent plays it: its session counts down (or,
// post-paid, up) with the wall clock, and every report is remembered.
struct Customer {
    QString number;     // the workstation's number: names pc<number> and PC-<number>
    QString type;       // "2" card, "4" member, "1" post-paid
    QString account;
    double credit0 = 3600 * kSecond;
    qint32 session = 0;
    QElapsedTimer clock;
    double lastCredit = 0;
    std::unique_ptr<FakeWorkstation> link;

    double creditNow() const { return credit0 - clock.elapsed() / 1000.0 * kSecond; }
    double connectedNow() const { return clock.elapsed() / 1000.0 * kSecond; }

    void connect(quint16 port) {
        link = std::make_unique<FakeWorkstation>(port);
        ASSERT_TRUE(link->connectToServer());
        link->send(in::WorkstationName, {QStringLiteral("PC-") + number});
        link->send(in::ComputerName, {QStringLiteral("pc") + number, QStringLiteral("u"), QStringLiteral("0"),
                                      QStringLiteral("MAC") + number});
    }
    void report() {
        if (!link || !link->isConnected()) return;
        QByteArray bytes = encode(in::WorkstationState, {QStringLiteral("6")}) +
                           encode(in::ConnectedTime, {QString::number(connectedNow(), 'g', 17)});
        if (type == QLatin1String("1")) {
            bytes += encode(in::UserBalance, {QString::number(connectedNow() / kSecond / 60, 'f', 2)});
        } else {
            lastCredit = creditNow();
            bytes += encode(in::RemainingTime, {QString::number(lastCredit, 'g', 17)});
        }
        link->sendRaw(bytes);
    }
};

void runFor(int ms, std::vector<Customer>& customers) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        for (auto& c : customers) c.report();
        FakeWorkstation::settle(kReportMs);
    }
}

}  // namespace

// The server process of the test below; skipped when run on its own.
TEST(CrashRestart, DISABLED_ServerProcess) {
    const QString root = qEnvironmentVariable(kServerVariable);
    if (root.isEmpty()) GTEST_SKIP() << "runs only as the server process of CrashRestart.SessionsSurviveAKill";
    strDataFolder = root + QStringLiteral("/data/") + resources::registryName();
    strLogFilePath = strDataFolder + QStringLiteral("/server.log");
    platform::RegistryStore::resetAll();
    applyDefaultSettings();
    strDBPath = strDataFolder + QStringLiteral("/rorizarur.mdb");
    strDBBackupPath = strDataFolder;
    strDBPassword = kKey;
    blnDBOpen = modFunctionsDB::subInitDB();
    ASSERT_TRUE(blnDBOpen);

    WorkstationServer server;
    WorkstationServer::Endpoints ends;
    ends.bindAddress = QHostAddress(QHostAddress::LocalHost);
    ends.tcpPort = 0;
    ends.discoveryPort = 0;
    server.setEndpoints(ends);
    server.subInitServer();
    ASSERT_TRUE(server.isListening());
    server.tmrStateUpdade.start();
    QFile port(portFile(root) + QStringLiteral(".tmp"));
    ASSERT_TRUE(port.open(QIODevice::WriteOnly));
    port.write(QByteArray::number(server.listeningPort()));
    port.close();
    QFile::rename(port.fileName(), portFile(root));
    // Runs until killed; a lost child ends by itself.
    QEventLoop loop;
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    loop.exec();
}

TEST(CrashRestart, SessionsSurviveAKill) {
    TempEnv env;
    TestDatabase db(env, kKey);
    ASSERT_TRUE(db.open());
    dbMain.run(QStringLiteral("INSERT INTO cards (ID, time_credit, active, date_expiry, unlimited_play) VALUES "
                              "(100001, ?1, -1, 50000, 0), (100002, ?1, -1, 50000, 0)"),
               3600 * kSecond);
    dbMain.run(QStringLiteral("INSERT INTO clients (login, passwd, time_credit, active, date_expiry, unlimited_play) "
                              "VALUES ('ann', 'pw', ?1, -1, 50000, 0), ('bob', 'pw', ?1, -1, 50000, 0)"),
               3600 * kSecond);
    db.close();

    QProcess server;
    const auto startServer = [&]() -> quint16 {
        QFile::remove(portFile(env.root()));
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QString::fromLatin1(kServerVariable), env.root());
        server.setProcessEnvironment(e);
        server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=CrashRestart.DISABLED_ServerProcess"),
                                                               QStringLiteral("--gtest_also_run_disabled_tests")});
        EXPECT_TRUE(server.waitForStarted());
        QFile f(portFile(env.root()));
        EXPECT_TRUE(FakeWorkstation::waitUntil([&] { return f.exists(); }, 20000));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return static_cast<quint16>(f.readAll().toUInt());
    };
    const auto readOnly = [&](sqlite::Database& raw) { db.raw(raw); };

    quint16 port = startServer();
    ASSERT_NE(port, 0);
    std::vector<Customer> customers;
    for (const auto& [number, type, account] : std::vector<std::tuple<const char*, const char*, const char*>>{
             {"1", "2", "100001"}, {"2", "2", "100002"}, {"3", "4", "ann"}, {"4", "4", "bob"}, {"5", "1", ""}, {"6", "1", ""}}) {
        Customer& c = customers.emplace_back();
        c.number = QString::fromLatin1(number);
        c.type = QString::fromLatin1(type);
        c.account = QString::fromLatin1(account);
        c.connect(port);
        c.link->send(in::SessionOpen, {c.type, QStringLiteral("pw"), c.account, QStringLiteral("2")});
        ASSERT_TRUE(c.link->waitForReceived(out::SessionID));
        ASSERT_TRUE(FakeWorkstation::waitUntil([&] { return c.link->received().endsWith(kEndTag); }));
        const QByteArray& got = c.link->received();
        const qsizetype at = got.indexOf(out::SessionID) + kTagLength;
        c.session = got.mid(at, got.indexOf(kEndTag, at) - at).toInt();
        c.clock.start();
    }
    runFor(1700, customers);

    std::vector<double> creditAtKill;
    for (const auto& c : customers) creditAtKill.push_back(c.lastCredit);
    server.kill();
    ASSERT_TRUE(server.waitForFinished(5000));
    EXPECT_EQ(server.exitStatus(), QProcess::CrashExit);

    port = startServer();
    ASSERT_NE(port, 0);
    {
        sqlite::Database raw;
        readOnly(raw);
        EXPECT_EQ(raw.scalar(QStringLiteral("SELECT COUNT(*) FROM journ_income WHERE Type = 1")).toInt(), 2);
        EXPECT_EQ(raw.scalar(QStringLiteral("SELECT COUNT(*) FROM journ_sessions WHERE date_end IS NULL")).toInt(), 6);
        for (size_t i = 0; i < customers.size(); ++i) {
            const Customer& c = customers[i];
            if (c.type == QLatin1String("1")) continue;
            const double stored =
                c.type == QLatin1String("2")
                    ? raw.scalar(QStringLiteral("SELECT time_credit FROM cards WHERE ID = ?"), c.account.toInt()).toDouble()
                    : raw.scalar(QStringLiteral("SELECT time_credit FROM clients WHERE login = ?"), c.account).toDouble();
            SCOPED_TRACE(c.account.toStdString());
            EXPECT_GE(stored, creditAtKill[i] - 1e-12);
            EXPECT_LE(stored - creditAtKill[i], kAllowedLoss) << (stored - creditAtKill[i]) / kSecond << " s behind";
        }
    }

    // The workstations notice the lost link, connect again and resume.
    for (auto& c : customers) {
        ASSERT_TRUE(c.link->waitForDisconnected());
        c.connect(port);
        c.link->sendRaw(QByteArray(in::SessionResume) + QStringLiteral("6#1#%1#%2#").arg(c.session).arg(c.type).toLatin1() +
                        kEndTag);
    }
    runFor(1200, customers);
    {
        sqlite::Database raw;
        readOnly(raw);
        for (const Customer& c : customers) {
            SCOPED_TRACE(c.account.toStdString());
            if (c.type == QLatin1String("2"))
                EXPECT_NEAR(raw.scalar(QStringLiteral("SELECT time_credit FROM cards WHERE ID = ?"), c.account.toInt()).toDouble(),
                            c.lastCredit, kAllowedLoss);
            if (c.type == QLatin1String("1"))
                EXPECT_GT(raw.scalar(QStringLiteral("SELECT income FROM journ_income WHERE session_id = ?"), c.session).toDouble(), 0);
        }
        EXPECT_EQ(raw.scalar(QStringLiteral("SELECT COUNT(*) FROM events WHERE Type = 19")).toInt(), 6);
    }

    // The sessions end as any other: the next tick closes them.
    for (auto& c : customers) c.link->send(in::WorkstationState, {QStringLiteral("2")});
    FakeWorkstation::settle(1200);
    {
        sqlite::Database raw;
        readOnly(raw);
        EXPECT_EQ(raw.scalar(QStringLiteral("SELECT COUNT(*) FROM journ_sessions")).toInt(), 6);
        EXPECT_EQ(raw.scalar(QStringLiteral("SELECT COUNT(*) FROM journ_sessions WHERE date_end IS NULL")).toInt(), 0);
        EXPECT_EQ(raw.scalar(QStringLiteral("SELECT COUNT(*) FROM journ_income")).toInt(), 2);
    }
    server.kill();
    server.waitForFinished(5000);
}
