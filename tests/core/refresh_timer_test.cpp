#include "core/refresh_timer.h"

#include <gtest/gtest.h>

// A list refreshed every 0 seconds is not refreshed at all.
TEST(ListRefresh, AnIntervalOfZeroMeansNoTimer) {
    QTimer timer;
    listrefresh::arm(timer, 20);
    EXPECT_TRUE(timer.isActive());
    EXPECT_EQ(timer.interval(), 20000);
    listrefresh::arm(timer, 0);
    EXPECT_FALSE(timer.isActive());
    listrefresh::arm(timer, -5);
    EXPECT_FALSE(timer.isActive());
}
