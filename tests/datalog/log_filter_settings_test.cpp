/*
 * Checks that a new LogFilterSettings has a maxTime of 3600, a minTime of 5, fifoMode 1, and other
 * fields that sum to zero.
 */
#include "datalog/log_filter_settings.h"

#include <gtest/gtest.h>

namespace orbilux {
namespace {

TEST(LogFilterSettingsTest, StartWithTheLoggersDefaults) {
    const LogFilterSettings filter;
    EXPECT_EQ(filter.maxTime, 3600);
    EXPECT_EQ(filter.minTime, 5);
    EXPECT_EQ(filter.fifoMode, 1);
    EXPECT_EQ(filter.maxDistance + filter.minDistance + filter.maxSpeed + filter.minSpeed +
                  filter.dataLogEnable,
              0);
}

}  // namespace
}  // namespace orbilux
