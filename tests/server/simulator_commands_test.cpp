// The workstation simulator answers the console's commands with the state a
// workstation program then reports.
#include "support/link_fixture.h"
#include "support/simulator_script.h"

#include "server/link_send.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

using SimulatorCommands = LinkTest;

// Drives one simulated workstation through a fixed list of console commands and checks the state
// its record shows after each one.
TEST_F(SimulatorCommands, EachCommandBringsTheStateAWorkstationReports) {
    const QString tool = simulatorTool();
    if (tool.isEmpty()) GTEST_SKIP() << "simulator not built";
    // The script reports state 3, then waits 600000 ms (ten minutes), so the link stays open and
    // reports keep coming while the commands are sent.
    const QString script = writeSimulatorScript(env.root(), "state 3\nwait 600000\n");
    ASSERT_FALSE(script.isEmpty());
    QProcess sim;
    sim.setProcessChannelMode(QProcess::MergedChannels);
    // At a 50 ms report interval, each new state should reach the record well inside the 5 s each
    // step allows.
    sim.start(tool, {"--server", "127.0.0.1", "--port", QString::number(server->listeningPort()), "--state-interval",
                     "50", "--script", script});
    ASSERT_TRUE(sim.waitForStarted());
    // Waiting for state 3 on record 1 makes sure the script's first report has arrived before any
    // command is sent.
    ASSERT_TRUE(FakeWorkstation::waitUntil([&] { return record(1) && record(1)->State == 3; }, 10000));
    const auto rec = record(1);

    using namespace protocol;
    struct Step {
        QByteArray sent;
        qint16 state;
    };
    // Each expected state follows from the one before. Where two commands are joined in one send,
    // only the state after both is checked.
    const Step steps[] = {
        {encode(out::ActivateWksn), 2},
        {encode(out::LockWksn), 3},
        {encode(out::ActivateWksn), 2},
        {encode(out::SessionFree), 7},
        {encode(out::PauseWksn), 9},
        {encode(out::UnPauseWksn), 7},
        {encode(out::PauseLocKWksn), 10},
        {encode(out::UnPauseWksn) + encode(out::PauseFollowWksn), 11},
        {encode(out::UnPauseWksn), 7},
        {encode(out::SessionClose), 2},
        // A post-paid session started at the counter, ended, then paid.
        {encode(out::SessionOpen, {"1", "", ""}), 6},
        {encode(out::SessionClose), 4},
        {encode(out::ActivateWksn) + encode(out::EmptySerialzdUsr), 2},
    };
    for (const Step& s : steps) {
        modGlobalFunctions::funSendData(rec->Cnx, s.sent, true);
        // If a step fails, the message shows the first 20 bytes sent and the state the record
        // reached.
        EXPECT_TRUE(FakeWorkstation::waitUntil([&] { return rec->State == s.state; }, 5000))
            << s.sent.left(20).constData() << " gave " << rec->State;
    }
    EXPECT_EQ(rec->SessionType, 1);  // the last session's kind

    // A shutdown drops the link.
    modGlobalFunctions::funSendData(rec->Cnx, encode(out::ShutdownWksn, {"8"}), true);
    // The record leaves colWorkstations when its link drops, so an empty collection shows the
    // shutdown ended the connection.
    EXPECT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.isEmpty(); }, 5000));
    sim.kill();
    sim.waitForFinished();
}
