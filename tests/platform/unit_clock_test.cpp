/*
 * Checks that TClockOverride fixes Now and Today while it lives, can be moved with Set, and stops
 * when destroyed.
 */
#include "platform/clock.h"
#include <gtest/gtest.h>

TEST(Clock, OverrideHoldsUntilDestroyed)
{
    const QDateTime fixed(QDate(2018, 4, 30), QTime(23, 59, 59, 999));
    {
        TClockOverride clock(fixed);
        EXPECT_EQ(Now(), fixed);
        EXPECT_EQ(Today(), QDate(2018, 4, 30));
        clock.Set(fixed.addMSecs(1));
        EXPECT_EQ(Today(), QDate(2018, 5, 1));
    }
    EXPECT_NE(Today(), QDate(2018, 5, 1));
}
