#pragma once
// Sessions whose link breaks half-open: the program's monotonic clock
// frozen (the tests move it), room for twenty connections, and the
// keep-credit constants put back after each test.

#include "support/session_fixture.h"

#include "core/clock.h"
#include "core/constants.h"
#include "core/settings.h"

class HeldUpTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        appclock::freezeMonotonic(1000000);
        lngWorkstationCount = 20;
    }
    void TearDown() override {
        conConstRecord.srvCrdKeepCredit = conConstRecord.srvCliKeepCredit = 1;
        SessionTest::TearDown();
    }
    // The ends of a wait cut short. The new connection closes (its computer
    // switched off), then the old one falls silent, as a half-open one does,
    // and the tick runs.
    void closeThenFallSilent(FakeWorkstation& back, const FakeWorkstation& old) {
        back.close();
        ASSERT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.count() == 1; }));
        fallSilent(old);
        server->tmrStateUpdade_Timer();
    }
    // As the shutdown does: the server stops, then every connected
    // workstation's session is closed.
    void stopInOrder() {
        server->subStopServer();
        for (const auto& e : colWorkstations) modFunctions::subSessionClose(*e.item);
    }
    // The program killed and started again: its memory is gone, the
    // database stays.
    void killAndRestart() {
        server.reset();
        colWorkstations.clear();
        startServer();
    }
};
