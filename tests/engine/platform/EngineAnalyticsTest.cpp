/*
 * Checks that the three analytics switches each keep their own value, by turning them off in
 * different orders and reading the others back.
 */
#include "engine/platform/EngineAnalytics.h"

#include <gtest/gtest.h>

using Engine::EngineAnalytics;

TEST(EngineAnalytics, SwitchesKeepTheirStateIndependently) {
    // The switches are static, so all three are set first and the test does not depend on their
    // defaults.
    EngineAnalytics::SetAnalyticsEnabled(true);
    EngineAnalytics::SetDeviceStatsEnabled(true);
    EngineAnalytics::SetPerformanceReportingEnabled(true);

    EngineAnalytics::SetAnalyticsEnabled(false);
    EXPECT_FALSE(EngineAnalytics::analyticsEnabled());
    EXPECT_TRUE(EngineAnalytics::deviceStatsEnabled());
    EXPECT_TRUE(EngineAnalytics::performanceReportingEnabled());

    EngineAnalytics::SetPerformanceReportingEnabled(false);
    EngineAnalytics::SetDeviceStatsEnabled(false);
    EXPECT_FALSE(EngineAnalytics::performanceReportingEnabled());
    EXPECT_FALSE(EngineAnalytics::deviceStatsEnabled());
    EngineAnalytics::SetAnalyticsEnabled(true);
    EXPECT_TRUE(EngineAnalytics::analyticsEnabled());
}
