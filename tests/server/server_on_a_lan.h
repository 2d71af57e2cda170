#pragma once
// A server on side A of a private LAN (two network namespaces joined by a
// veth pair, `support/private_lan.h`), listening at the address of the
// adapter its "Mac address" setting names, at free ports, as the settings of
// a new installation have it on a computer with a network adapter. The tests
// skip where the LAN cannot be made.

#include "support/link_fixture.h"

#include "core/settings.h"
#include "support/private_lan.h"

class ServerOnALan : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        if (!lan.failure().isEmpty()) GTEST_SKIP() << "no private LAN: " << lan.failure().toStdString();
    }
    void TearDown() override {
        LinkTest::TearDown();
        lan.leave();
    }
    // Sets the listener up on side A, where the thread then stays.
    void listenOnTheServerSide() {
        ASSERT_TRUE(lan.enterServerSide());
        strServerMacAddress = QString::fromLatin1(PrivateLan::kServerMac);
        WorkstationServer::Endpoints ends;
        ends.tcpPort = 0;
        ends.discoveryPort = 0;
        server->setEndpoints(ends);
        server->subInitServer();
        ASSERT_EQ(strServerIPAddress, QString::fromLatin1(PrivateLan::kServerAddress));
        ASSERT_TRUE(server->isListening());
    }

    PrivateLan lan;
};
