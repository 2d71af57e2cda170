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
};
