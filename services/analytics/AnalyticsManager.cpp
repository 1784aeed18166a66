/*
 * Hands usage events to the analytics client and silently drops them while the master switch is
 * off or no client exists.
 */
#include "services/analytics/AnalyticsManager.h"

#include "services/analytics/NuvoraAnalytics.h"
#include "services/prefs/UnixClock.h"

void AnalyticsManager::SendEvent(const std::string& eventName, const MapPtr& eventParams) {
  if (!enableAnalytics) return;
  NuvoraAnalytics* client = NuvoraAnalytics::Instance();
  if (!client) return;
  if (eventParams)
    client->SendEvent(eventName, *eventParams);
  else
    client->SetEvent(eventName, nullptr);
}

int32_t AnalyticsManager::UnixTimeNow() { return VodoZadud::UnixClock::Now(); }
