// The program itself killed with SIGKILL while sessions run, and started
// again: no income row is lost, every account keeps its credit up to the last
// half-second write-back, and the workstations reconnect and resume their
// sessions, which then run and close as before.
//
// The test runs the real program (temporary XDG_* and HOME, offscreen, no
// single-instance check) with a machine hive that keeps it on 127.0.0.1: a
// free TCP port, no discovery, no Internet connection test. Its first start
// creates the database, which the test fills with cards and members through
// the key the program stored; the test then plays the workstations.
#include "server/protocol.h"
#include "support/fake_workstation.h"
#include "support/program_process.h"
#include "support/temp_env.h"
#include "support/day_units.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

using namespace protocol;

namespace {

// The write-back commits every 500 ms; a report needs a moment to travel and
// be handled, and a loaded machine may run a tick late.
constexpr double kAllowedLoss = 0.5 * kSecond + 0.25 * kSecond;
constexpr int kReportMs = 50;

// A workstation program as the test plays it: its session counts down (or,
// post-paid, up) with the wall clock, and every report is remembered.
struct Customer {
    QString number;  // the workstation's number: names pc<number> and PC-<number>
    QString type;    // "2" card, "4" member, "1" post-paid
    QString account;
    double credit0 = 3600 * kSecond;
    // The state it reports: below 5 while the session waits to run (its
    // row then sees no pass).
    QString state = QStringLiteral("6");
    // Opened in the moment before the kill: nothing of it was seen running.
    bool late = false;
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
                                      QStringLiteral("0200000000%1").arg(number.toInt(), 2, 10, QLatin1Char('0'))});
    }
    void report() {
        if (!link || !link->isConnected()) return;
        QByteArray bytes = encode(in::WorkstationState, {state}) +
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

TEST(CrashRestart, SessionsSurviveAKillOfTheProgram) {
    TempEnv env;
    ProgramProcess program(QStringLiteral(RORIZARUR_PROGRAM_FILE));
    ASSERT_NE(program.port(), 0);

    // The first start makes the database; the café's cards and members go in.
    ASSERT_TRUE(program.makeDatabase(env.dataFolder()));
    {
        const auto db = program.database();
        db->run(QStringLiteral("INSERT INTO cards (ID, time_credit, active, date_expiry, unlimited_play) VALUES "
                               "(100001, ?1, -1, 50000, 0), (100002, ?1, -1, 50000, 0), (100003, ?1, -1, 50000, 0), "
                               "(100004, ?1, -1, 50000, 0)"),
                3600 * kSecond);
        db->run(QStringLiteral("INSERT INTO clients (login, passwd, time_credit, active, date_expiry, unlimited_play) "
                               "VALUES ('ann', 'pw', ?1, -1, 50000, 0), ('bob', 'pw', ?1, -1, 50000, 0)"),
                3600 * kSecond);
    }
    const auto scalar = [&](const QString& sql, const auto&... args) { return program.scalar(sql, args...); };

    ASSERT_TRUE(program.start());
    std::vector<Customer> customers;
    const auto open = [&](const char* number, const char* type, const char* account) {
        Customer& c = customers.emplace_back();
        c.number = QString::fromLatin1(number);
        c.type = QString::fromLatin1(type);
        c.account = QString::fromLatin1(account);
        c.connect(program.port());
        c.link->send(in::SessionOpen, {c.type, QStringLiteral("pw"), c.account, QStringLiteral("2")});
        EXPECT_TRUE(c.link->waitForReceived(out::SessionID)) << c.link->received().constData();
        EXPECT_TRUE(FakeWorkstation::waitUntil([&] { return c.link->received().endsWith(kEndTag); }));
        const QByteArray& got = c.link->received();
        const qsizetype at = got.indexOf(out::SessionID) + kTagLength;
        c.session = got.mid(at, got.indexOf(kEndTag, at) - at).toInt();
        c.clock.start();
        return &c;
    };
    for (const auto& [number, type, account] : std::vector<std::tuple<const char*, const char*, const char*>>{
             {"1", "2", "100001"}, {"2", "2", "100002"}, {"3", "4", "ann"}, {"4", "4", "bob"}, {"5", "1", ""}, {"6", "1", ""}})
        open(number, type, account);
    // Sessions the kill finds between their open and the first pass that
    // sees them running: waiting to run (their workstations report state 2),
    // opened and reported running a moment before, opened and never
    // reported.
    for (const auto& [number, type, account, state] : std::vector<std::tuple<const char*, const char*, const char*, const char*>>{
             {"7", "2", "100003", "2"}, {"8", "1", "", "2"}}) {
        Customer* c = open(number, type, account);
        c->state = QString::fromLatin1(state);
        c->late = true;
    }
    runFor(1700, customers);
    for (const auto& [number, type, account, reports] : std::vector<std::tuple<const char*, const char*, const char*, bool>>{
             {"9", "2", "100004", true}, {"10", "1", "", false}}) {
        Customer* c = open(number, type, account);
        c->late = true;
        if (reports) c->report();
    }

    std::vector<double> creditAtKill;
    for (const auto& c : customers) creditAtKill.push_back(c.lastCredit);
    ASSERT_TRUE(program.kill());

    ASSERT_TRUE(program.start());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM journ_income WHERE Type = 1")).toInt(), 4);
    // The rows the kill left open end at their last write-back.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM journ_sessions WHERE date_end IS NULL")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM journ_sessions WHERE "
                                    "ABS(date_end - date_start - COALESCE(time_connected, 0)) < 1e-9")).toInt(), 10);
    EXPECT_GE(scalar(QStringLiteral("SELECT COUNT(*) FROM journ_sessions WHERE time_connected > 0")).toInt(), 6);
    const double endedAtOpening = scalar(QStringLiteral("SELECT MAX(date_end) FROM journ_sessions")).toDouble();
    for (size_t i = 0; i < customers.size(); ++i) {
        const Customer& c = customers[i];
        if (c.type == QLatin1String("1") || c.late) continue;
        const double stored = c.type == QLatin1String("2")
                                  ? scalar(QStringLiteral("SELECT time_credit FROM cards WHERE ID = ?"), c.account.toInt()).toDouble()
                                  : scalar(QStringLiteral("SELECT time_credit FROM clients WHERE login = ?"), c.account).toDouble();
        SCOPED_TRACE(c.account.toStdString());
        EXPECT_GE(stored, creditAtKill[i] - 1e-12);
        EXPECT_LE(stored - creditAtKill[i], kAllowedLoss) << (stored - creditAtKill[i]) / kSecond << " s behind";
    }

    // The workstations notice the lost link, connect again and resume; the
    // sessions that were waiting run now.
    for (auto& c : customers) {
        c.state = QStringLiteral("6");
        ASSERT_TRUE(c.link->waitForDisconnected());
        c.connect(program.port());
        c.link->sendRaw(QByteArray(in::SessionResume) + QStringLiteral("6#1#%1#%2#").arg(c.session).arg(c.type).toLatin1() +
                        kEndTag);
    }
    runFor(1200, customers);
    for (const Customer& c : customers) {
        SCOPED_TRACE("workstation " + c.number.toStdString());
        if (c.type == QLatin1String("2"))
            EXPECT_NEAR(scalar(QStringLiteral("SELECT time_credit FROM cards WHERE ID = ?"), c.account.toInt()).toDouble(),
                        c.lastCredit, kAllowedLoss);
        if (c.type == QLatin1String("1"))
            EXPECT_GT(scalar(QStringLiteral("SELECT income FROM journ_income WHERE session_id = ?"), c.session).toDouble(), 0);
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM events WHERE Type = 19")).toInt(), 10);

    // The resumed sessions end as any other: the next tick closes them and
    // stamps their end anew.
    for (auto& c : customers) c.link->send(in::WorkstationState, {QStringLiteral("2")});
    EXPECT_TRUE(FakeWorkstation::waitUntil([&] {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM events WHERE Type = 11")).toInt() == 10;
    }, 10000));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM journ_sessions WHERE date_end > ?"), endedAtOpening).toInt(), 10);
    ASSERT_TRUE(program.terminate());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM journ_sessions")).toInt(), 10);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM journ_income")).toInt(), 4);
}
