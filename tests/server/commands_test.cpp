// Operator commands: forced connection, shutdowns, disable.
#include "support/link_fixture.h"

#include "server/commands.h"
#include "server/server_hooks.h"

using namespace protocol;

// Fixture giving each test three connected fake workstations and server hooks that stand in for
// the operator's selection and display.
class Commands : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        for (int i = 0; i < 3; ++i) ws.push_back(connectWorkstation());
        // Every command that reads the selection acts on the second entry of colWorkstations.
        serverHooks().selectedWorkstation = [] { return colWorkstations.at(1); };
        // Records each value the display hook receives, so the test can check the whole sequence,
        // including the 0 shown after a declined toggle.
        serverHooks().showForceConnected = [this](qint16 v) { shown << v; };
    }
    std::vector<std::unique_ptr<FakeWorkstation>> ws;
    QList<qint16> shown;
};

// Answer 7 leaves forcing off and answer 6 turns it on, each after asking question 32; switching
// off asks nothing, so the list of asked questions stays at two.
TEST_F(Commands, ForcedConnectionAsksOnlyToSwitchOn) {
    env.presenter.answer(7);
    modFunctions::subToggleForceConnected();
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>{32});
    EXPECT_EQ(record(1)->ConnectionForced, 0);

    env.presenter.answer(6);
    modFunctions::subToggleForceConnected();
    EXPECT_EQ(record(1)->ConnectionForced, 1);
    modFunctions::subToggleForceConnected();  // off without a question
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>({32, 32}));
    EXPECT_EQ(record(1)->ConnectionForced, 0);
    EXPECT_EQ(shown, QList<qint16>({0, 1, 0}));
    // Waits for the last broadcast before comparing the received bytes exactly.
    ASSERT_TRUE(ws[0]->waitForReceived(QByteArray(out::ForceConnected) + "0" + E));
    EXPECT_EQ(ws[0]->received(),
              QByteArray(out::ForceConnected) + "1" + E + QByteArray(out::ForceConnected) + "0" + E);
}

// States 0, 2 and 6: state 0 gets nothing from the single shutdown, only state 2 gets the
// unused-shutdown message, and all three get the shutdown-all message.
TEST_F(Commands, ShutdownOfOneAllAndTheUnusedOnes) {
    record(1)->State = 0;
    record(2)->State = 2;
    record(3)->State = 6;
    const QByteArray off = QByteArray(out::ShutdownWksn) + "8" + E;
    modFunctions::subWorkstationShutdown(*record(1), 8);  // state 0: nothing
    modFunctions::subWorkstationShutdownUnused(2);        // only state 2
    modFunctions::subWorkstationShutdownAll(8);           // every one
    for (auto& w : ws) ASSERT_TRUE(w->waitForReceived(off));
    // Gives any stray extra message 30 ms to arrive before the exact comparisons.
    FakeWorkstation::settle(30);
    EXPECT_EQ(ws[0]->received(), off);
    EXPECT_EQ(ws[1]->received(), QByteArray(out::ShutdownWksn) + "2" + E + off);
    EXPECT_EQ(ws[2]->received(), off);
}

TEST_F(Commands, DisableCarriesItsInformationOnlyWhenThereIsOne) {
    // An empty information string sends only the flag; a non-empty one follows it after separator
    // T.
    modFunctions::subWorkstationDisable(*record(1), 1, QString());
    modFunctions::subWorkstationDisable(*record(2), 0, QStringLiteral("1009300"));
    EXPECT_TRUE(ws[0]->waitForReceived(QByteArray(out::DisableWksn) + "1" + E));
    EXPECT_TRUE(ws[1]->waitForReceived(QByteArray(out::DisableWksn) + "0" + T + "1009300" + E));
    // Never raises, not even for a field it cannot send.
    modFunctions::subWorkstationDisable(*record(3), 1, QLatin1String(kEndTag));
}

TEST_F(Commands, AnyActiveWorkstationAsksTheTiles) {
    EXPECT_FALSE(modFunctions::funAnyActiveWorkstation());
    // The result comes from this hook, which returns false by default.
    serverHooks().anyActiveTile = [] { return true; };
    EXPECT_TRUE(modFunctions::funAnyActiveWorkstation());
}
