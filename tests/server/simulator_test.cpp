// The workstation simulator against the server: discovery, connection, the
// push byte for byte, liveness by state reports and the drop 30 s after it
// falls silent; several simulators side by side and scripts that repeat.
#include "support/link_fixture.h"
#include "support/refused_port.h"
#include "support/simulator_script.h"

#include "core/clock.h"
#include "core/constants.h"
#include "server/admission.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

using SimulatorRun = LinkTest;

TEST_F(SimulatorRun, FindsConnectsIsKeptAliveAndDroppedWhenSilent) {
    const QString tool = simulatorTool();
    if (tool.isEmpty()) GTEST_SKIP() << "simulator not built";
    quint16 replyPort = 0;
    {
        QUdpSocket probe;
        ASSERT_TRUE(probe.bind(QHostAddress::LocalHost, 0));
        replyPort = probe.localPort();
    }
    conConstRecord.cnxUdpPortWksn = static_cast<qint16>(replyPort);
    appclock::setNow(fromDayNumber(45000.5));
    appclock::freezeMonotonic(1000000);

    const QString script = writeSimulatorScript(env.root(), "wait 500\nsilent\nwait 600000\n");
    ASSERT_FALSE(script.isEmpty());
    QProcess sim;
    sim.setProcessChannelMode(QProcess::MergedChannels);
    sim.start(tool, {"--discover", "127.0.0.1", "--udp-server-port", QString::number(server->discoveryPort()),
                     "--udp-reply-port", QString::number(replyPort), "--port",
                     QString::number(server->listeningPort()), "--state-interval", "100", "--script", script,
                     "--record", env.root()});
    ASSERT_TRUE(sim.waitForStarted());
    QByteArray output;
    const auto said = [&](const char* text) {
        return FakeWorkstation::waitUntil([&] {
            output += sim.readAll();
            return output.contains(text);
        }, 10000);
    };
    ASSERT_TRUE(said("stops reporting")) << output.constData();
    ASSERT_EQ(colWorkstations.count(), 1);
    const auto rec = record(1);
    EXPECT_EQ(rec->WorkstationName, QStringLiteral("SIM-01"));
    EXPECT_EQ(rec->State, 2);
    EXPECT_EQ(eventTypes().first(), 52);

    QFile received(env.root() + QStringLiteral("/wksn1.bin"));
    ASSERT_TRUE(received.open(QIODevice::ReadOnly));
    EXPECT_TRUE(received.readAll().startsWith(configpush::configurationMessages()));

    appclock::advance(30000);
    server->tmrStateUpdade_Timer();
    EXPECT_EQ(colWorkstations.count(), 1);
    appclock::advance(500);
    server->tmrStateUpdade_Timer();
    EXPECT_TRUE(colWorkstations.isEmpty());
    EXPECT_EQ(eventTypes().last(), 50);
    EXPECT_TRUE(said("disconnected by the server")) << output.constData();
    EXPECT_TRUE(FakeWorkstation::waitUntil([&] { return sim.state() == QProcess::NotRunning; }));
}

TEST_F(SimulatorRun, AScriptGoesOnAfterReconnectAndSaysWhatItCouldNotSend) {
    const QString tool = simulatorTool();
    if (tool.isEmpty()) GTEST_SKIP() << "simulator not built";
    const QString script = writeSimulatorScript(env.root(),
                                                "chat before\nreconnect\nchat after\nwait 3000\nchat lost\nwait 600000\n");
    ASSERT_FALSE(script.isEmpty());
    QProcess sim;
    sim.setProcessChannelMode(QProcess::MergedChannels);
    sim.start(tool, {"--server", "127.0.0.1", "--port", QString::number(server->listeningPort()), "--state-interval",
                     "100", "--script", script, "--reconnect"});
    ASSERT_TRUE(sim.waitForStarted());
    QByteArray output;
    const auto chatted = [](const QString& text) {
        for (const auto& e : colWorkstations)
            if (e.item->ChatHistory.join(u'\n').contains(text)) return e.item;
        return std::shared_ptr<clsWorkstation>();
    };
    // The line after "reconnect" runs, on the new connection.
    ASSERT_TRUE(FakeWorkstation::waitUntil([&] { return chatted(QStringLiteral("after")) != nullptr; }, 10000))
        << sim.readAll().constData();
    const auto second = chatted(QStringLiteral("after"));
    EXPECT_TRUE(FakeWorkstation::waitUntil([&] { return chatted(QStringLiteral("before")) == nullptr; }));  // dropped

    // The link goes down and stays down: the next message is said, not lost silently.
    server->subStopServer();
    server->wskServ_Close(WorkstationServer::indexOf(*second));
    EXPECT_TRUE(FakeWorkstation::waitUntil([&] {
        output += sim.readAll();
        return output.contains("cannot send ChatMessage: not connected");
    }, 10000)) << output.constData();
    sim.kill();
    sim.waitForFinished();
}

TEST_F(SimulatorRun, NumbersFromTheFirstAndRepeatsRoundsOnConnectionsOfTheirOwn) {
    const QString tool = simulatorTool();
    if (tool.isEmpty()) GTEST_SKIP() << "simulator not built";
    // Three rounds, each on a connection of its own ("connect" right
    // after "close" waits for the close), then half a second of rounds
    // that never wait, then the end.
    const QString script = writeSimulatorScript(env.root(),
                                                "wait 300\nclose\nconnect\nrepeat 3\nstate 2\nrepeat for 0.5\nclose\n");
    ASSERT_FALSE(script.isEmpty());
    QProcess sim;
    sim.setProcessChannelMode(QProcess::MergedChannels);
    sim.start(tool, {"--server", "127.0.0.1", "--port", QString::number(server->listeningPort()), "--first", "7",
                     "--count", "2", "--state-interval", "100", "--script", script});
    ASSERT_TRUE(sim.waitForStarted());
    QSet<QString> names;
    QByteArray output;
    // The simulator ends by itself once both scripts have run out after their "close".
    ASSERT_TRUE(FakeWorkstation::waitUntil([&] {
        for (const auto& e : colWorkstations)
            if (!e.item->WorkstationName.isEmpty()) names.insert(e.item->WorkstationName);
        output += sim.readAll();
        return sim.state() == QProcess::NotRunning;
    }, 15000)) << output.constData();
    output += sim.readAll();
    EXPECT_EQ(names, QSet<QString>({QStringLiteral("SIM-07"), QStringLiteral("SIM-08")}));
    EXPECT_EQ(output.count("SIM-07: connected"), 4) << output.constData();
    EXPECT_EQ(output.count("SIM-08: connected"), 4) << output.constData();
    EXPECT_FALSE(output.contains("cannot")) << output.constData();
    EXPECT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.isEmpty(); }));
}

// A simulator that cannot reach the server says so within a few seconds,
// with the address and port it tried, and ends: one refused at once, one
// whose attempt the server never answers (a listener whose queue is full
// drops it). It used to print nothing and wait without end.
TEST_F(SimulatorRun, SaysWithinSecondsThatItCannotConnectAndWhereItTried) {
    const QString tool = simulatorTool();
    if (tool.isEmpty()) GTEST_SKIP() << "simulator not built";
    const RefusedPort closed;
    ASSERT_NE(closed.port(), 0);
    QTcpServer intruder;  // nobody else can take the port while the test waits
    ASSERT_FALSE(intruder.listen(QHostAddress::LocalHost, closed.port()));
    // A queue of one, taken by the first connection and never accepted.
    QTcpServer full;
    full.setListenBacklogSize(0);
    ASSERT_TRUE(full.listen(QHostAddress::LocalHost, 0));
    full.pauseAccepting();
    QTcpSocket first;
    first.connectToHost(QHostAddress::LocalHost, full.serverPort());
    ASSERT_TRUE(first.waitForConnected(2000));

    struct Run {
        quint16 port;
        const char* why;
    } runs[] = {{closed.port(), "(Connection refused)"}, {full.serverPort(), "(no answer in 5 s)"}};
    QProcess sims[2];
    for (int i = 0; i < 2; ++i) {
        sims[i].setProcessChannelMode(QProcess::MergedChannels);
        sims[i].start(tool, {"--server", "127.0.0.1", "--port", QString::number(runs[i].port)});
        ASSERT_TRUE(sims[i].waitForStarted());
    }
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(runs[i].why);
        QByteArray output;
        ASSERT_TRUE(FakeWorkstation::waitUntil([&] {
            output += sims[i].readAll();
            return sims[i].state() == QProcess::NotRunning;
        }, 8000)) << output.constData();
        output += sims[i].readAll();
        EXPECT_TRUE(output.contains("SIM-01: cannot connect to 127.0.0.1:" + QByteArray::number(runs[i].port) + ' ' +
                                    runs[i].why))
            << output.constData();
        EXPECT_EQ(sims[i].exitCode(), 1);
    }
}
