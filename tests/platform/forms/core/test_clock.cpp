// The manual clock tests drive in place of real time: off by default, Now
// stands still until it is advanced, and the system's time is back after.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/forms/core/Clock.h"

using namespace orvo::forms;

TEST(Clock, ManualClockMovesOnlyWhenAdvanced) {
    ASSERT_FALSE(ManualClockOn());  // off by default
    const Date start = DateSerial(2024, 2, 29) + TimeSerial(23, 59, 58);
    UseManualClock(start);
    EXPECT_TRUE(ManualClockOn());
    EXPECT_EQ(Now(), start);
    AdvanceClock(999);
    EXPECT_EQ(Now(), start);  // whole seconds, as Now gives them
    EXPECT_EQ(ManualClockMilliseconds(), 999);
    AdvanceClock(-5000);  // never backwards
    AdvanceClock(1001);
    EXPECT_EQ(Second(Now()), 0);
    EXPECT_EQ(Minute(Now()), 0);
    EXPECT_EQ(Day(Now()), 1);  // over midnight into March
    EXPECT_EQ(Month(Now()), 3);
    EXPECT_EQ(Today(), DateSerial(2024, 3, 1));
    UseSystemClock();
    EXPECT_FALSE(ManualClockOn());
    EXPECT_EQ(ManualClockMilliseconds(), 0);
    EXPECT_GT(Year(Now()), 2024 - 1);  // the system's date again, not the manual one
    EXPECT_NE(Now(), DateSerial(2024, 3, 1));
}
