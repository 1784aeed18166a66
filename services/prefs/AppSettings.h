#pragma once
// Process-wide settings of the app's services, set once at start-up (command line or
// environment) before any service is created.

#include <string>

namespace VodoZadud {

struct AppSettings {
  // The platform word that every service sends ("android" unless told otherwise).
  static std::string platform;
  // The running app's version text.
  static std::string appVersion;
  // The app's package identifier, sent with analytics batches.
  static std::string applicationId;
  // The analytics server's base address, its path ending in "/api/"; empty: analytics off.
  static std::string analyticsUrl;
};

}  // namespace VodoZadud
