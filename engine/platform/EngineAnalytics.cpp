/*
 * Keeps three independent switches in file-local atomics; each setter overwrites its own flag and
 * the matching getter reads it back.
 */
#include "engine/platform/EngineAnalytics.h"

#include <atomic>

namespace Engine {
namespace {
// Atomic, so one thread may set a switch while another reads it.
std::atomic<bool> analytics{true}, deviceStats{true}, performance{true};
}

void EngineAnalytics::SetAnalyticsEnabled(bool enabled) { analytics = enabled; }
bool EngineAnalytics::analyticsEnabled() { return analytics; }
void EngineAnalytics::SetDeviceStatsEnabled(bool enabled) { deviceStats = enabled; }
bool EngineAnalytics::deviceStatsEnabled() { return deviceStats; }
void EngineAnalytics::SetPerformanceReportingEnabled(bool enabled) { performance = enabled; }
bool EngineAnalytics::performanceReportingEnabled() { return performance; }

} // namespace Engine
