/*
 * Checks EventPump, which runs pending events only once its interval has passed and then restarts
 * the interval. step and stepNow return whether a turn ran, turn forces one, and due exposes the
 * deadline. The interval is a shared setting that PumpInterval swaps in and restores. Queued calls
 * from post reveal whether events ran, and an optional callback must run just before each turn.
 */
#include "core/event_pump.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <gtest/gtest.h>
#include <utility>

namespace {
// Sets the pump's interval for one test.
class PumpInterval {
public:
    // intervalMs returns a reference, so std::exchange saves the old value and sets the new one in
    // one step.
    explicit PumpInterval(int ms) : before_(std::exchange(EventPump::intervalMs(), ms)) {}
    ~PumpInterval() { EventPump::intervalMs() = before_; }

private:
    int before_;
};

// A queued call: it runs at the next turn of the event loop.
void post(QObject& context, bool& ran) {
    ran = false;
    // The queued connection defers the lambda until events are processed, which is exactly what a
    // turn does.
    QMetaObject::invokeMethod(&context, [&ran] { ran = true; }, Qt::QueuedConnection);
}
}  // namespace

TEST(EventPump, StepsWithinTheIntervalLeaveEventsWaiting) {
    const PumpInterval interval(60000);
    QObject context;
    bool ran = false;
    post(context, ran);
    EventPump pump;
    for (int i = 0; i < 1000; ++i) {
        EXPECT_FALSE(pump.step());
        EXPECT_FALSE(pump.stepNow());
    }
    EXPECT_FALSE(ran);
    EXPECT_FALSE(pump.due().hasExpired());
    // turn runs events even though the interval has not expired.
    EXPECT_TRUE(pump.turn());
    EXPECT_TRUE(ran);
}

TEST(EventPump, ATurnComesOnceTheIntervalIsOverAndStartsItAgain) {
    const PumpInterval interval(20);
    QObject context;
    bool ran = false;
    for (const bool readClockEveryCall : {false, true}) {
        post(context, ran);
        EventPump pump;
        QElapsedTimer since;
        since.start();
        while (!ran && since.elapsed() < 10000) {
            if (readClockEveryCall) pump.stepNow();
            else pump.step();
        }
        ASSERT_TRUE(ran);
        EXPECT_GE(since.elapsed(), 20);
        // The next turn waits for a whole interval again.
        post(context, ran);
        // Right after a turn the deadline lies a whole interval ahead again.
        EXPECT_FALSE(pump.stepNow());
        EXPECT_FALSE(ran);
        EXPECT_FALSE(pump.due().hasExpired());
        // Drains the pending call so the next loop pass starts with nothing queued.
        QCoreApplication::processEvents();
    }
}

TEST(EventPump, AnIntervalOfZeroTurnsAtEveryStepAndADisabledPumpNever) {
    const PumpInterval interval(0);
    QObject context;
    bool ran = false;
    EventPump pump;
    for (int i = 0; i < 3; ++i) {
        post(context, ran);
        EXPECT_TRUE(pump.step());
        EXPECT_TRUE(ran);
    }
    post(context, ran);
    EXPECT_TRUE(pump.stepNow());
    EXPECT_TRUE(ran);
    EXPECT_TRUE(pump.due().hasExpired());

    // A pump built with false never runs events, not even through turn.
    EventPump off(false);
    post(context, ran);
    EXPECT_FALSE(off.step());
    EXPECT_FALSE(off.stepNow());
    EXPECT_FALSE(off.turn());
    EXPECT_FALSE(ran);
    QCoreApplication::processEvents();
}

// What must not stay open while events run is ended before every turn, and
// only then.
TEST(EventPump, WhatComesBeforeATurnRunsBeforeEachTurnOnly) {
    const PumpInterval interval(60000);
    QObject context;
    bool ran = false;
    int before = 0;
    bool ranBeforeIt = true;
    EventPump pump([&] {
        ++before;
        // ranBeforeIt records whether the queued call had already run when the callback fired,
        // showing the callback comes before the events.
        ranBeforeIt = ran;
    });
    post(context, ran);
    for (int i = 0; i < 100; ++i) pump.step();
    EXPECT_EQ(before, 0);
    EXPECT_TRUE(pump.turn());
    EXPECT_EQ(before, 1);
    EXPECT_FALSE(ranBeforeIt);
    EXPECT_TRUE(ran);
}
