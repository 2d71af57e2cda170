// UDP discovery and the Internet connection test, both on loopback.
#include "support/link_fixture.h"
#include "support/refused_port.h"

#include "core/constants.h"
#include "core/settings.h"
#include "core/statusbar.h"

#include <QNetworkDatagram>
#include <QTcpServer>
#include <QUdpSocket>

class Discovery : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        ASSERT_TRUE(requester.bind(QHostAddress::LocalHost, 0));
        ASSERT_TRUE(listener.bind(QHostAddress::LocalHost, 0));
        conConstRecord.cnxUdpPortWksn = static_cast<qint16>(listener.localPort());
    }
    QList<QByteArray> ask(const QByteArray& datagram) {
        requester.writeDatagram(datagram, QHostAddress::LocalHost, server->discoveryPort());
        FakeWorkstation::settle(60);
        QList<QByteArray> replies;
        while (listener.hasPendingDatagrams()) {
            const QNetworkDatagram d = listener.receiveDatagram();
            EXPECT_EQ(d.senderAddress().toIPv4Address(), QHostAddress(QHostAddress::LocalHost).toIPv4Address());
            replies << d.data();
        }
        while (requester.hasPendingDatagrams()) replies << "to the request's own port: " + requester.receiveDatagram().data();
        return replies;
    }
    QUdpSocket requester, listener;
};

// A name with capitals, "Counter-PC", comes back lowercased, "counter-pc", after the reply prefix,
// and only on the listener's port.
TEST_F(Discovery, ExactRequestGetsOneReplyOnTheWorkstationPort) {
    strServerComputerName = QStringLiteral("Counter-PC");
    EXPECT_EQ(ask(protocol::kDiscoveryRequest), QList<QByteArray>{QByteArray(protocol::kDiscoveryReply) + "counter-pc"});
}

TEST_F(Discovery, AnyOtherDatagramIsIgnored) {
    const QByteArray request = protocol::kDiscoveryRequest;
    QByteArray oneOff = request;
    // Each variant differs from the exact request in one way: one byte changed at index 5, a
    // trailing newline, an extra character, only the first 19 bytes, or nothing at all. None of
    // them may get a reply.
    oneOff[5] = 'x';
    for (const QByteArray& d : {oneOff, request + "\n", request + "X", request.left(19), QByteArray()})
        EXPECT_TRUE(ask(d).isEmpty()) << d.constData();
}

// With automatic workstation connection off, re-running server init leaves no discovery socket,
// and a discovery port of 0 shows that.
TEST_F(Discovery, ManualModeClosesTheDiscoverySocket) {
    blnAutoWksnConnection = false;
    lngServerPort = 0;
    server->subInitServer();
    EXPECT_EQ(server->discoveryPort(), 0);
}

class CnxTest : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        ASSERT_TRUE(host.listen(QHostAddress::LocalHost, 0));
        intCnxTestActive = 1;
        strCnxTestServer = QStringLiteral("127.0.0.1");
        blnServerRunning = true;
    }
    // Sets the port as text and re-runs the connection test init, which arms tmrCnxTest when the
    // test is enabled.
    void pointAt(quint16 port) {
        strCnxTestPort = QString::number(port);
        server->subInitCnxTesting();
    }
    QTcpServer host;
    const RefusedPort closed;
};

TEST_F(CnxTest, ReachableHostJournalsOnceNotifiesAndStopsTrying) {
    auto w = connectWorkstation();
    // A NO_CNX status message is seeded first, so removing it can be checked as part of a success.
    colStatusBarMessages.add(QStringLiteral("NO_CNX"), std::make_shared<clsStatusBarMessage>());
    pointAt(host.serverPort());
    EXPECT_TRUE(server->tmrCnxTest.isActive());
    // The timer handler is called directly instead of waiting for the interval to pass.
    server->tmrCnxTest_Timer();
    ASSERT_TRUE(FakeWorkstation::waitUntil([] { return blnInternetConnected; }));
    EXPECT_FALSE(server->tmrCnxTest.isActive());
    EXPECT_FALSE(colStatusBarMessages.contains(QStringLiteral("NO_CNX")));
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].type, 40);
    EXPECT_EQ(events[0].level, 0);
    EXPECT_EQ(events[0].label, QStringLiteral("RorizArur -Derava & Dovera มีการต่อกับอินเทอร์เน็ต"));
    ASSERT_TRUE(w->waitForReceived(QByteArray(protocol::out::NotifyInetCnx) + E));
    EXPECT_EQ(w->count(protocol::out::NotifyInetCnx), 1);
}

TEST_F(CnxTest, UnreachableHostWarnsOnceAndNotifiesAtEveryFailure) {
    auto w = connectWorkstation();
    ASSERT_NE(closed.port(), 0);
    pointAt(closed.port());
    for (int attempt = 1; attempt <= 2; ++attempt) {
        // Stopping the timer before each manual firing means isActive afterwards can only come
        // from the failure re-arming it.
        server->tmrCnxTest.stop();
        server->tmrCnxTest_Timer();
        ASSERT_TRUE(FakeWorkstation::waitUntil([&] { return w->count(protocol::out::NotifyNoInetCnx) == attempt; }));
        EXPECT_TRUE(server->tmrCnxTest.isActive());  // tries again
    }
    EXPECT_FALSE(blnInternetConnected);
    ASSERT_TRUE(colStatusBarMessages.contains(QStringLiteral("NO_CNX")));
    EXPECT_EQ(colStatusBarMessages.item(QStringLiteral("NO_CNX"))->ImageIndex, 3);
    EXPECT_EQ(colStatusBarMessages.item(QStringLiteral("NO_CNX"))->Text,
              QStringLiteral("RorizArur -Derava & Dovera ไม่ได้ต่ออินเทอร์เน็ต"));
    // Two failures give two NotifyNoInetCnx messages but a single event of type 41, since the
    // warning is journalled once.
    EXPECT_EQ(eventTypes(), QList<qint32>{41});
}

TEST_F(CnxTest, ResetByTheHostRearmsWithoutAnyEvent) {
    pointAt(host.serverPort());
    server->tmrCnxTest_Timer();
    ASSERT_TRUE(FakeWorkstation::waitUntil([&] { return host.hasPendingConnections(); }));
    ASSERT_TRUE(FakeWorkstation::waitUntil([] { return blnInternetConnected; }));
    // Events from the successful connect are cleared here, so only what the reset causes is
    // checked below.
    events.clear();
    QTcpSocket* accepted = host.nextPendingConnection();
    // Aborting from the host side resets the connection. The timer re-arms, but the connected flag
    // stays set and no event or status message follows.
    accepted->abort();
    ASSERT_TRUE(FakeWorkstation::waitUntil([&] { return server->tmrCnxTest.isActive(); }));
    EXPECT_TRUE(blnInternetConnected);
    EXPECT_TRUE(events.isEmpty());
    EXPECT_FALSE(colStatusBarMessages.contains(QStringLiteral("NO_CNX")));
}

TEST_F(CnxTest, SwitchedOffOrWithoutListenerNothingRuns) {
    // Each guard on its own, first intCnxTestActive at 0 and then blnServerRunning false, keeps
    // the timer off and leaves the state untouched.
    intCnxTestActive = 0;
    pointAt(host.serverPort());
    EXPECT_FALSE(server->tmrCnxTest.isActive());
    intCnxTestActive = 1;
    blnServerRunning = false;
    pointAt(host.serverPort());
    EXPECT_FALSE(server->tmrCnxTest.isActive());
    EXPECT_FALSE(blnInternetConnected);
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(CnxTest, BadPortSwitchesTheTestOffAndLogs) {
    strCnxTestPort = QStringLiteral("eighty");
    // The timer is started first so the test shows that a non-numeric port stops a running timer
    // and writes the error to the log.
    server->tmrCnxTest.start();
    server->subInitCnxTesting();
    EXPECT_FALSE(server->tmrCnxTest.isActive());
    EXPECT_TRUE(env.logText().contains(QStringLiteral("modFunctions.subInitCnxTestingError")));
}
