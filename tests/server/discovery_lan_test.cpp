// Discovery on a LAN: two private network namespaces joined by a veth pair
// stand in for the café's network, the server on one side, a workstation on
// the other. Workstations broadcast their request; the server answers the
// requests that reach the adapter of its "Mac address", and no other.
#include "server_on_a_lan.h"
#include "support/simulator_script.h"

#include "core/constants.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QNetworkDatagram>
#include <QProcess>
#include <QUdpSocket>

class DiscoveryOnALan : public ServerOnALan {
protected:
    void SetUp() override {
        ServerOnALan::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(lan.enterWorkstationSide());
        ASSERT_TRUE(requester.bind(QHostAddress::AnyIPv4, 0));
        ASSERT_TRUE(listener.bind(QHostAddress::AnyIPv4, 0));
        // The server runs on side A, on the adapter its settings name.
        conConstRecord.cnxUdpPortWksn = static_cast<qint16>(listener.localPort());
        listenOnTheServerSide();
        ASSERT_NE(server->discoveryPort(), 0);
    }

    // The replies that reach the workstation side for one request to `target`.
    QList<QByteArray> ask(const char* target) {
        requester.writeDatagram(QByteArray(protocol::kDiscoveryRequest), QHostAddress(QLatin1String(target)),
                                server->discoveryPort());
        FakeWorkstation::waitUntil([&] { return listener.hasPendingDatagrams(); }, 2000);
        FakeWorkstation::settle(50);
        QList<QByteArray> replies;
        while (listener.hasPendingDatagrams()) {
            const QNetworkDatagram d = listener.receiveDatagram();
            EXPECT_EQ(d.senderAddress().toString(), QLatin1String(PrivateLan::kServerAddress));
            replies << d.data();
        }
        return replies;
    }

    QUdpSocket requester, listener;
};

TEST_F(DiscoveryOnALan, RequestsToBothBroadcastAddressesAreAnswered) {
    const QList<QByteArray> one{QByteArray(protocol::kDiscoveryReply) + "counter"};
    for (const char* target : {PrivateLan::kSubnetBroadcast, "255.255.255.255", PrivateLan::kServerAddress}) {
        SCOPED_TRACE(target);
        EXPECT_EQ(ask(target), one);
    }
}

TEST_F(DiscoveryOnALan, OnlyTheChosenAdapterIsServed) {
    // A request over the counter computer's own loopback reaches no socket
    // of the chosen adapter.
    QUdpSocket local;
    ASSERT_TRUE(local.bind(QHostAddress::LocalHost, 0));
    conConstRecord.cnxUdpPortWksn = static_cast<qint16>(local.localPort());
    local.writeDatagram(QByteArray(protocol::kDiscoveryRequest), QHostAddress::LocalHost, server->discoveryPort());
    FakeWorkstation::settle(300);
    EXPECT_FALSE(local.hasPendingDatagrams());
}

TEST_F(DiscoveryOnALan, TheSimulatorFindsTheServerByBroadcastAndConnects) {
    const QString tool = simulatorTool();
    if (tool.isEmpty()) GTEST_SKIP() << "simulator not built";
    // The simulator takes the reply on a port of its own.
    const quint16 replyPort = listener.localPort();
    listener.close();
    const QString script = writeSimulatorScript(env.root(), "wait 300\nquit\n");
    ASSERT_FALSE(script.isEmpty());
    QProcess sim;
    sim.setProcessChannelMode(QProcess::MergedChannels);
    lan.startOnWorkstationSide(sim, tool,
                               {"--discover", "255.255.255.255", "--udp-server-port", QString::number(server->discoveryPort()),
                                "--udp-reply-port", QString::number(replyPort), "--port",
                                QString::number(server->listeningPort()), "--state-interval", "100", "--script", script});
    ASSERT_TRUE(sim.waitForStarted());
    QByteArray output;
    const bool found = FakeWorkstation::waitUntil([&] {
        output += sim.readAll();
        return output.contains("found server") && colWorkstations.count() == 1 && record(1)->State == 2;
    }, 10000);
    EXPECT_TRUE(found) << output.constData();
    EXPECT_TRUE(output.contains(QByteArray("found server \"counter\" at ") + PrivateLan::kServerAddress)) << output.constData();
    EXPECT_TRUE(FakeWorkstation::waitUntil([&] { return sim.state() == QProcess::NotRunning; }, 10000));
}
