// A request to end the program (SIGTERM, SIGINT) reaches the event loop.
#include "platform/termination_signals.h"

#include <QCoreApplication>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>

TEST(TerminationSignals, EachRequestRunsTheReactionOnTheEventLoop) {
    int requests = 0;
    ASSERT_TRUE(platform::onTerminationRequest(QCoreApplication::instance(), [&requests] { ++requests; }));
    ::raise(SIGTERM);
    EXPECT_TRUE(QTest::qWaitFor([&] { return requests == 1; }, 3000));
    ::raise(SIGINT);
    EXPECT_TRUE(QTest::qWaitFor([&] { return requests == 2; }, 3000));
    platform::onTerminationRequest(QCoreApplication::instance(), [] {});
}
