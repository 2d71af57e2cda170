// The road of a customer session for each of the four kinds, played by the
// workstation simulator against the server: authorisation, the journal row,
// the running write-back, a recharge at the counter that comes back in the
// workstation's reports, the end, and the payment of the post-paid session.
#include "support/session_fixture.h"
#include "support/simulator_script.h"

#include "core/clock.h"
#include "database/db_main.h"
#include "server/account_lookup.h"
#include "server/carried_commands.h"
#include "server/link_send.h"
#include "server/operator_sessions.h"
#include "server/recharges.h"
#include "server/session_payment.h"
#include "server/workstation_server.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>


namespace {
std::shared_ptr<clsWorkstation> named(const QString& name) {
    for (const auto& e : colWorkstations)
        if (e.item->WorkstationName == name) return e.item;
    return nullptr;
}

// The simulator playing a script against the test's server, reporting every
// 100 ms; what it says is read as it comes, and it is killed at the end.
class Simulated {
public:
    Simulated(const QString& tool, quint16 port, const QString& script) {
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(tool, {"--server", "127.0.0.1", "--port", QString::number(port), "--state-interval", "100",
                              "--script", script});
    }
    ~Simulated() {
        process_.kill();
        process_.waitForFinished();
    }
    bool started() { return process_.waitForStarted(); }
    // Whether it has said `text` within `ms`.
    bool said(const char* text, int ms = 15000) {
        return FakeWorkstation::waitUntil([&] {
            output_ += process_.readAll();
            return output_.contains(text);
        }, ms);
    }
    const char* output() const { return output_.constData(); }

private:
    QProcess process_;
    QByteArray output_;
};
}  // namespace

class SimulatorSessions : public SessionTest {
protected:
    // Card 123456 (0.5) and the simulator playing `lines` on it, started;
    // null when the simulator was not built.
    std::unique_ptr<Simulated> playingOnACard(const QByteArray& lines) {
        const QString tool = simulatorTool();
        if (tool.isEmpty()) return nullptr;
        addCard({123456, 0.5});
        const QString script = writeSimulatorScript(env.root(), lines);
        EXPECT_FALSE(script.isEmpty());
        auto sim = std::make_unique<Simulated>(tool, server->listeningPort(), script);
        EXPECT_TRUE(sim->started());
        return sim;
    }
};

TEST_F(SimulatorSessions, EachKindRunsFromRequestToClose) {
    const QString tool = simulatorTool();
    if (tool.isEmpty()) GTEST_SKIP() << "simulator not built";
    addCard({123456, 0.5});
    addMember({"ann", "pw", 0.5});
    // The counter ends every session (below) once the server has seen what
    // the test checks; the workstations then leave.
    const QString script = writeSimulatorScript(env.root(),
                                                "@1 session card 123456\n@2 session member ann pw\n@4 session postpaid\n"
                                                "await session\nawait end\nclose\n");
    ASSERT_FALSE(script.isEmpty());
    server->tmrStateUpdade.start();
    QProcess sim;
    sim.setProcessChannelMode(QProcess::MergedChannels);
    sim.start(tool, {"--server", "127.0.0.1", "--port", QString::number(server->listeningPort()), "--count", "4",
                     "--state-interval", "100", "--script", script});
    ASSERT_TRUE(sim.waitForStarted());
    QByteArray output;
    const auto said = [&](const char* text, int times = 1) {
        return FakeWorkstation::waitUntil([&] {
            output += sim.readAll();
            return output.count(text) >= times;
        }, 15000);
    };
    ASSERT_TRUE(said("connected", 4)) << output.constData();
    ASSERT_TRUE(FakeWorkstation::waitUntil([] { return named("SIM-03") != nullptr; }));

    // The counter sells self-service time to workstation 3 and starts its session.
    const auto self = named("SIM-03");
    self->SelfServicePrePaid = std::make_shared<clsClient>();
    self->SelfServicePrePaid->TimeCredit = 1.0 / 24;
    modFunctions::subSelfservicePrePaidRecharge(*self->SelfServicePrePaid, 20, 1.0 / 24, "1 h", nullptr);
    modFunctions::subWorkstationSelfServicePrePaidSessionOpen(*self);

    // A recharge of the card in use reaches workstation 1, whether or not its
    // first report of the running session has arrived yet.
    ASSERT_TRUE(said("session id", 4)) << output.constData();
    clsCard card;
    card.ID = 123456;
    ASSERT_TRUE(FakeWorkstation::waitUntil([&] { return modFunctions::funCardInUse(card, true) != 0; }));
    const auto cardStation = sessionengine::workstationAt(modFunctions::funCardInUse(card, true));
    clsCard sold = *cardStation->CurrentCard;
    sold.TimeCredit += 1.0 / 24;
    modFunctions::subCardRecharge(sold, 20, 1.0 / 24, "1 h", cardStation);
    ASSERT_TRUE(said("recharged by")) << output.constData();

    // Every session has been written back running, the recharge came back in
    // the card's reports and the post-paid amount has reached the journal.
    const auto seen = [] {
        return dbMain.scalar(QStringLiteral("SELECT COUNT(*) FROM journ_sessions WHERE computer_name LIKE 'sim-%'")).toInt() == 4 &&
               dbMain.scalar(QStringLiteral("SELECT income FROM journ_income WHERE Type = 1")).toDouble() > 0;
    };
    ASSERT_TRUE(FakeWorkstation::waitUntil(seen, 15000)) << output.constData();
    ASSERT_TRUE(FakeWorkstation::waitUntil([&] { return cardStation->CurrentCard->TimeCredit > 0.5 + 1.0 / 48; }, 15000));
    for (const auto& e : colWorkstations)
        modGlobalFunctions::funSendData(e.item->Cnx, QByteArray(protocol::out::SessionClose) + protocol::kEndTag, true);

    ASSERT_TRUE(said("session ended", 4)) << output.constData();
    // What the workstations counted reads as the console's clock, never as
    // a fraction of a day ("connected 5.787e-05").
    const QString text = QString::fromUtf8(output);
    EXPECT_TRUE(text.contains(QStringLiteral("SIM-01: session accepted, credit 12:00:00"))) << output.constData();
    EXPECT_TRUE(text.contains(QStringLiteral("SIM-01: recharged by 01:00:00"))) << output.constData();
    const QString clock = QStringLiteral("\\d{2,}:[0-5]\\d:[0-5]\\d\\n");
    for (const char* n : {"01", "02", "03"})
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("SIM-%1: session ended, credit left ").arg(n) + clock)))
            << "SIM-" << n << ": " << output.constData();
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("SIM-04: session ended, amount due \\d+\\.\\d\\d, connected ") + clock)))
        << output.constData();
    // (Not waitForFinished(): it is false for a process that has ended already.)
    ASSERT_TRUE(FakeWorkstation::waitUntil([&] { return sim.state() == QProcess::NotRunning; }, 10000))
        << output.constData();
    FakeWorkstation::waitUntil([] { return colWorkstations.isEmpty(); });

    // Four sessions, each opened, seen running and closed.
    const auto rows = dbMain.query(QStringLiteral("SELECT type, computer_name, date_end FROM journ_sessions ORDER BY type"));
    ASSERT_EQ(rows.count(), 4);
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(rows.value(r, 0).toInt(), QList<int>({1, 2, 4, 5}).at(r));
        EXPECT_TRUE(rows.value(r, 1).toString().startsWith(QStringLiteral("sim-")));
        EXPECT_FALSE(rows.value(r, 2).isNull());
    }
    for (qint32 type : {54, 10, 16, 11}) EXPECT_EQ(eventTypes().count(type), 4) << type;
    // The card kept the recharge: its final report went above the start.
    EXPECT_GT(cardCredit(123456), 0.5 + 1.0 / 48);
    EXPECT_LT(memberCredit("ann"), 0.5);

    // The post-paid customer pays at the counter (the record is gone with its
    // connection: the console works on the record it shows).
    clsWorkstation postPaid;
    postPaid.StickySessionID = value("SELECT ID FROM journ_sessions WHERE type = ?", 1).toInt();
    modFunctions::subSessionPay(postPaid);
    const auto income = dbMain.query(QStringLiteral("SELECT income, paid FROM journ_income WHERE Type = 1"));
    ASSERT_EQ(income.count(), 1);
    EXPECT_GT(income.value(0, 0).toDouble(), 0);
    EXPECT_EQ(income.value(0, 1).toInt(), -1);
}

// "unplug" is a pulled cable: the old connection stays open and silent (the
// server sees no close, and its resume waits for the liveness check), the
// workstation connects anew and resumes; its customer ends meanwhile, and
// once the old connection is found silent the session is resumed and ended
// with what the workstation counted.
TEST_F(SimulatorSessions, UnplugLeavesTheOldConnectionHalfOpenAndResumesOnANewOne) {
    const auto played = playingOnACard("session card 123456\nawait session\nwait 400\nunplug\nwait 600\nend\nwait 600000\n");
    if (!played) GTEST_SKIP() << "simulator not built";
    Simulated& sim = *played;
    ASSERT_TRUE(sim.said("session ended")) << sim.output();
    EXPECT_TRUE(sim.said("SIM-01: pulls its cable", 0)) << sim.output();
    ASSERT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.count() == 2; })) << sim.output();
    const auto old = record(1);
    const auto back = record(2);
    ASSERT_NE(old, back);
    const qint32 session = old->SessionID;
    ASSERT_GT(session, 0);
    // The old connection is open, holds the session and says nothing: no
    // close reaches the server, and the heartbeats it is sent are taken.
    EXPECT_TRUE(FakeWorkstation::waitUntil([&] { return back->ReportsAwaitingResume.size() >= 2; }));
    FakeWorkstation::settle(500);
    EXPECT_EQ(colWorkstations.count(), 2);
    EXPECT_EQ(old->Cnx->state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(old->SessionID, session);
    EXPECT_EQ(back->ResumesAwaitingHolder.size(), 1);
    EXPECT_EQ(back->SessionID, -1);
    EXPECT_TRUE(value("SELECT date_end FROM journ_sessions WHERE ID = ?", session).isNull());

    // The liveness check finds it silent: it is dropped, the resume takes the
    // session, and the end its customer reported meanwhile ends it.
    old->LastStateUpdateMs = appclock::monotonicMs() - WorkstationServer::livenessLimitMs() - 1;
    server->tmrStateUpdade_Timer();
    server->tmrStateUpdade_Timer();
    EXPECT_FALSE(colWorkstations.item(old->Key));
    EXPECT_TRUE(back->ResumesAwaitingHolder.isEmpty());
    EXPECT_TRUE(back->ReportsAwaitingResume.isEmpty());
    EXPECT_EQ(back->StickySessionID, session);
    EXPECT_EQ(back->SessionID, -1);
    EXPECT_FALSE(value("SELECT date_end FROM journ_sessions WHERE ID = ?", session).isNull());
    EXPECT_LT(cardCredit(123456), 0.5);
    EXPECT_NEAR(cardCredit(123456), back->CurrentCard->TimeCredit, 1e-9);
}

// The operator ends the use while the resume waits: the close, given to the
// old connection's record, is carried, and the simulated workstation, told
// once its new connection has taken the session, ends with what it counted,
// which the card then holds. Before, it was never told and played on.
TEST_F(SimulatorSessions, AnEndOfUseGivenWhileTheResumeWaitsReachesTheWorkstation) {
    const auto played = playingOnACard("session card 123456\nawait session\nwait 400\nunplug\nawait end\nwait 600000\n");
    if (!played) GTEST_SKIP() << "simulator not built";
    Simulated& sim = *played;
    ASSERT_TRUE(FakeWorkstation::waitUntil(
        [this] { return colWorkstations.count() == 2 && record(2) && !record(2)->ResumesAwaitingHolder.isEmpty(); },
        15000))
        << sim.output();
    const auto old = record(1);
    const qint32 session = old->SessionID;
    ASSERT_GT(session, 0);
    carriedcommands::give(*old, protocol::out::SessionClose);
    EXPECT_FALSE(sim.said("session ended", 500)) << "nothing reaches the workstation before its new connection takes over";

    old->LastStateUpdateMs = appclock::monotonicMs() - WorkstationServer::livenessLimitMs() - 1;
    server->tmrStateUpdade_Timer();
    ASSERT_TRUE(sim.said("session ended")) << sim.output();
    const QRegularExpressionMatch left =
        QRegularExpression(QStringLiteral("credit left (\\d+):(\\d\\d):(\\d\\d)")).match(QString::fromLatin1(sim.output()));
    ASSERT_TRUE(left.hasMatch()) << sim.output();
    const double seconds = left.captured(1).toInt() * 3600 + left.captured(2).toInt() * 60 + left.captured(3).toInt();
    ASSERT_TRUE(FakeWorkstation::waitUntil(
        [&] { return !value("SELECT date_end FROM journ_sessions WHERE ID = ?", session).isNull(); }));
    EXPECT_NEAR(cardCredit(123456) * 86400, seconds, 1.0);
}
