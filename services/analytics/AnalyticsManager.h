#pragma once
// The one door through which every part of the app reports usage events. It hands them to
// the app's own analytics client, when there is one and the master switch is on.

#include <cstdint>
#include <string>

#include "foundation/formats/Value.h"
#include "services/core/Singleton.h"

class AnalyticsManager : public Singleton<AnalyticsManager> {
 public:
  // The master switch; off on a facade made on demand.
  bool enableAnalytics = false;

  void SendEvent(const std::string& eventName) { SendEvent(eventName, nullptr); }
  // The caller's map is copied, never changed.
  void SendEvent(const std::string& eventName, const MapPtr& eventParams);
  void SendEventAppMetrica(const std::string& eventName, const MapPtr& eventParams) {
    SendEvent(eventName, eventParams);
  }
  static int32_t UnixTimeNow();
};
