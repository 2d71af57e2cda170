// The listener on a LAN: a new installation's settings choose the first
// Ethernet adapter with an address, and the workstations connect to that
// adapter's address; the programs of the counter computer itself (the
// simulator as the README starts it) reach the listener on 127.0.0.1 at the
// same port. Two private network namespaces joined by a veth pair stand in
// for the café's network, the server on one side, a workstation on the other.
#include "server_on_a_lan.h"
#include "support/simulator_script.h"

#include <QProcess>

class ListenerOnALan : public ServerOnALan {
protected:
    void SetUp() override {
        ServerOnALan::SetUp();
        if (!IsSkipped()) listenOnTheServerSide();
    }

    // Runs the simulator on one side against `address` until its workstation
    // is connected and the server holds `records` records.
    bool simulatorConnects(bool onServerSide, const char* address, int records) {
        const QString tool = simulatorTool();
        if (tool.isEmpty()) return false;
        const QStringList arguments = {"--server", address, "--port", QString::number(server->listeningPort()),
                                       "--state-interval", "100"};
        auto& sim = sims.emplace_back(std::make_unique<QProcess>());
        sim->setProcessChannelMode(QProcess::MergedChannels);
        if (onServerSide) lan.startOnServerSide(*sim, tool, arguments);
        else lan.startOnWorkstationSide(*sim, tool, arguments);
        QByteArray output;
        const bool connected = FakeWorkstation::waitUntil([&] {
            output += sim->readAll();
            return output.contains("SIM-01: connected") && colWorkstations.count() == records;
        }, 10000);
        EXPECT_TRUE(connected) << address << ": " << output.constData();
        return connected;
    }

    std::vector<std::unique_ptr<QProcess>> sims;
};

TEST_F(ListenerOnALan, TakesTheLanAtTheAdaptersAddressAndTheCounterComputerAtLoopback) {
    if (simulatorTool().isEmpty()) GTEST_SKIP() << "simulator not built";
    // The README's line, on the counter computer.
    ASSERT_TRUE(simulatorConnects(true, "127.0.0.1", 1));
    // A workstation on the LAN.
    ASSERT_TRUE(simulatorConnects(false, PrivateLan::kServerAddress, 2));
    // The options set the listener up again: loopback is taken again.
    server->subInitServer();
    FakeWorkstation local(server->listeningPort());
    EXPECT_TRUE(local.connectToServer());
    EXPECT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.count() == 3; }));
}
