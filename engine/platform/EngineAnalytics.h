#pragma once

namespace Engine {

// The engine's own usage analytics, device statistics and performance reporting. This engine
// collects and sends none of them; the switches only keep the state that the app sets (on by
// default, as the app expects to turn them off at start-up).
class EngineAnalytics {
public:
    static void SetAnalyticsEnabled(bool enabled);
    static bool analyticsEnabled();
    static void SetDeviceStatsEnabled(bool enabled);
    static bool deviceStatsEnabled();
    static void SetPerformanceReportingEnabled(bool enabled);
    static bool performanceReportingEnabled();
};

} // namespace Engine
