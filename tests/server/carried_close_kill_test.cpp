// The operator's end of use given while a workstation comes back on a new
// connection, the real program then killed (SIGKILL) before that connection
// took the session, and started again later, its clock put ahead: the
// workstation, never told, plays on and resumes; it is told then, and the
// account holds what it counted until it ended.
//
// The program runs as the crash test runs it (tests/server/crash_restart_test.cpp).
// Its window takes the operator's click, which a test cannot give: the row
// the click commits (carried_commands) is written into the database file
// while the program is down, as the program writes it.
#include "core/clock.h"
#include "server/protocol.h"
#include "support/fake_workstation.h"
#include "support/program_process.h"
#include "support/temp_env.h"
#include "support/day_units.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

using namespace protocol;

namespace {


// A workstation program as the test plays it: it counts with the wall
// clock, `ahead` seconds more where the program's clock was put ahead
// while it was down (the customer played on all that while).
struct Station {
    QString number;
    QString type;  // "2" card, "1" post-paid
    QString account;
    double credit0 = 0;
    qint32 session = 0;
    QElapsedTimer clock;
    qint64 ahead = 0;
    double lastCredit = 0;
    QString lastAmount;
    std::unique_ptr<FakeWorkstation> link;

    double played() const { return clock.elapsed() / 1000.0 + ahead; }
    bool postPaid() const { return type == QLatin1String("1"); }

    bool connect(quint16 port) {
        link = std::make_unique<FakeWorkstation>(port);
        if (!link->connectToServer()) return false;
        link->send(in::WorkstationName, {QStringLiteral("PC-") + number});
        link->send(in::ComputerName, {QStringLiteral("pc") + number, QStringLiteral("u"), QStringLiteral("0"),
                                      QStringLiteral("0200000000%1").arg(number.toInt(), 2, 10, QLatin1Char('0'))});
        return true;
    }
    // Its count first: a state below 5 ends the reading of counts.
    QByteArray report(const char* state = "6") {
        QByteArray bytes = encode(in::ConnectedTime, {QString::number(played() * kSecond, 'g', 17)});
        if (postPaid()) {
            lastAmount = QString::number(played() / 60, 'f', 2);
            bytes += encode(in::UserBalance, {lastAmount});
        } else {
            lastCredit = credit0 - played() * kSecond;
            bytes += encode(in::RemainingTime, {QString::number(lastCredit, 'g', 17)});
        }
        return bytes + encode(in::WorkstationState, {QString::fromLatin1(state)});
    }
    QByteArray resume() const {
        return QByteArray(in::SessionResume) + QStringLiteral("6#1#%1#%2#").arg(session).arg(type).toLatin1() + kEndTag;
    }
};

// Every station reports every 50 ms for `ms`.
void reportFor(int ms, std::vector<Station*> stations) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        for (Station* s : stations)
            if (s->link && s->link->isConnected()) s->link->sendRaw(s->report());
        FakeWorkstation::settle(50);
    }
}

}  // namespace

TEST(CarriedCloseAcrossAKill, TheWorkstationIsToldWhenItResumesAndItsPlayIsBooked) {
    for (const qint64 gap : {qint64(10), qint64(2 * 3600)}) {
        SCOPED_TRACE(testing::Message() << "started again " << gap << " s after the kill");
        TempEnv env;
        ProgramProcess program(QStringLiteral(RORIZARUR_PROGRAM_FILE));
        ASSERT_NE(program.port(), 0);
        ASSERT_TRUE(program.makeDatabase(env.dataFolder()));
        const auto scalar = [&](const QString& sql, const auto&... args) { return program.scalar(sql, args...); };
        program.database()->run(QStringLiteral("INSERT INTO cards (ID, time_credit, active, date_expiry, unlimited_play) "
                                               "VALUES (100001, ?, -1, 50000, 0)"),
                                3 * 3600 * kSecond);

        ASSERT_TRUE(program.start());
        Station card{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("100001"), 3 * 3600 * kSecond};
        Station postPaid{QStringLiteral("2"), QStringLiteral("1"), QString()};
        for (Station* s : {&card, &postPaid}) {
            ASSERT_TRUE(s->connect(program.port()));
            s->link->send(in::SessionOpen, {s->type, QStringLiteral("pw"), s->account, QStringLiteral("2")});
            ASSERT_TRUE(s->link->waitForReceived(out::SessionID)) << s->link->received().constData();
            ASSERT_TRUE(FakeWorkstation::waitUntil([&] { return s->link->received().endsWith(kEndTag); }));
            const QByteArray& got = s->link->received();
            const qsizetype at = got.indexOf(out::SessionID) + kTagLength;
            s->session = got.mid(at, got.indexOf(kEndTag, at) - at).toInt();
            s->clock.start();
        }
        reportFor(1200, {&card, &postPaid});

        // The links break half-open: the old connections stay, silent, and
        // each workstation is back at once on a new one, its resume waiting
        // for the old to fall silent. The program is killed meanwhile.
        std::vector<std::unique_ptr<FakeWorkstation>> old;
        for (Station* s : {&card, &postPaid}) {
            old.push_back(std::move(s->link));
            ASSERT_TRUE(s->connect(program.port()));
            s->link->sendRaw(s->resume() + s->report());
        }
        reportFor(1000, {&card, &postPaid});
        EXPECT_GT(scalar(QStringLiteral("SELECT COUNT(*) FROM kept_connections")).toInt(), 0)
            << "no resume waits";
        ASSERT_TRUE(program.kill());

        // The operator's end of use to both tiles, given before the kill.
        {
            const auto db = program.database();
            for (Station* s : {&card, &postPaid})
                db->run(QStringLiteral("INSERT INTO carried_commands (session_id, close, state_tag, given_at, run, "
                                      "connection, given_ms, workstation) VALUES (?, 1, '', ?, 'killed', 1, 0, ?)"),
                       s->session, toDayNumber(QDateTime::currentDateTime()), QStringLiteral("PC-") + s->number);
        }
        if (!program.putClockAhead(gap)) GTEST_SKIP() << "libfaketime is not installed (scripts/install-deps)";
        for (Station* s : {&card, &postPaid}) s->ahead = gap;
        ASSERT_TRUE(program.start());

        // Never told, each plays on and comes back once more.
        for (Station* s : {&card, &postPaid}) {
            SCOPED_TRACE(s->postPaid() ? "post-paid" : "card");
            ASSERT_TRUE(s->link->waitForDisconnected());
            ASSERT_TRUE(s->connect(program.port()));
            s->link->sendRaw(s->resume() + s->report());
        }
        for (Station* s : {&card, &postPaid}) {
            SCOPED_TRACE(s->postPaid() ? "post-paid" : "card");
            QElapsedTimer waited;
            waited.start();
            while (!s->link->received().contains(out::SessionClose) && waited.elapsed() < 15000)
                reportFor(200, {&card, &postPaid});
            ASSERT_TRUE(s->link->received().contains(out::SessionClose)) << "never told";
            // Told, it ends with its last count.
            s->link->sendRaw(s->report(s->postPaid() ? "4" : "2"));
        }
        const auto booked = [&] {
            return scalar(QStringLiteral("SELECT time_credit FROM cards WHERE ID = ?"), 100001).toDouble();
        };
        const auto paid = [&] {
            return scalar(QStringLiteral("SELECT COALESCE(SUM(income), 0) FROM journ_income WHERE session_id = ?"),
                          postPaid.session)
                .toDouble();
        };
        FakeWorkstation::waitUntil([&] {
            return std::abs(booked() - card.lastCredit) < 1e-9 && std::abs(paid() - postPaid.lastAmount.toDouble()) < 1e-4 &&
                   scalar(QStringLiteral("SELECT COUNT(*) FROM carried_commands")).toInt() == 0;
        }, 10000);
        EXPECT_NEAR(booked(), card.lastCredit, 1e-9)
            << (card.credit0 - booked()) / kSecond << " s booked of " << (card.credit0 - card.lastCredit) / kSecond;
        EXPECT_NEAR(paid(), postPaid.lastAmount.toDouble(), 1e-4) << "counted " << postPaid.lastAmount.toStdString();
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM carried_commands")).toInt(), 0)
            << "a close still waits";
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM journ_sessions WHERE date_end IS NULL")).toInt(), 0);
        ASSERT_TRUE(program.terminate());
    }
}
