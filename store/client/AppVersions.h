#pragma once
// The versions of the app that the user's account has run, as the store server lists them,
// and the newness report built from them: a user is new when no record of this platform
// names an older version than the running one.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/formats/Value.h"

namespace VodoZadud {

class AccountManager;

struct AppVersion {
  std::string version = "0";
  std::string platform;
  std::string deviceId;

  AppVersion() = default;
  explicit AppVersion(const ValueMap& map) { SetHashtable(map); }
  void SetHashtable(const ValueMap& map);
  // The version text with its dots removed, read as a decimal number; 0 when it is none.
  int32_t GetIntVersion() const;
};

class AppVersions {
 public:
  std::string current_platform = "android";
  bool versionsLoaded = false;
  std::vector<AppVersion> list;
  bool versionThisOrGreater = true;

  // The running version as a number ("1.6.0" is 160): what the server and analytics are told.
  static int32_t app_version();
  static int32_t CurrentAppVersion() { return app_version(); }
  // A version text as that number: dots removed, decimal; 0 when it is not a number.
  static int32_t NumberOf(const std::string& versionText);

  // Loads the saved list, then asks the server through the client for the current one.
  void LoadVersions(AccountManager& client);
  void LoadSavedVersions();
  void FillVersions(const ValueList& items);
  void SaveVersions(const ValueList& items);

  // The oldest version text among this platform's records, or the running version when it is
  // older or there are none. Versions are ordered component by component ("1.10.0" is newer
  // than "1.9.9" and "1.5.10" newer than "1.5.9"); a text that is not a version counts as 0.
  std::string GetMinVersionText() const;
  // That version as a number (for reports).
  int32_t GetMinVersion() const { return NumberOf(GetMinVersionText()); }
  bool CheckVersionThisOrGreater() const;
  bool VersionsLoaded() const { return versionsLoaded; }
  bool VersionThisOrGreater() const { return versionThisOrGreater; }

  static bool VersionRegistred();
  static void SetVersionRegistred(bool value);

  // Reports newness to analytics once per app version, and again when it changes.
  void VersionMetrics();
};

}  // namespace VodoZadud
