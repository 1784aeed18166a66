/*
 * Turns the list of versions the account has run into a report on whether the user is new.
 * LoadVersions fills the list from the preferences first, so a verdict exists before the server
 * replies, then saves and refills it from the reply and calls VersionMetrics. The verdict rests on
 * GetMinVersionText, which looks for an older record of this platform. The last verdict sent is
 * kept in the preferences under a key per app version, so an unchanged one is not sent again.
 */
#include "store/client/AppVersions.h"

#include "engine/core/Log.h"
#include "services/analytics/AnalyticsManager.h"
#include "services/connectivity/Misc.h"
#include "services/locale/VersionText.h"
#include "services/prefs/AppSettings.h"
#include "services/prefs/UserPreferences.h"
#include "store/client/AccountManager.h"

namespace VodoZadud {

namespace {
constexpr const char* kSavedList = "AppVersions";
constexpr const char* kRegisteredPrefix = "VersionRegistred";
constexpr const char* kNewnessPrefix = "user_isNewSet_";
constexpr const char* kM4Event = "UserM4UpdatedEvent";

// A number is accepted as its text; a missing or other value gives the fallback. A record without
// a version thus gets "0", older than a running version above 0.
std::string TextOf(const ValueMap& map, const char* key, const char* otherwise) {
  const Value v = map.Get(key);
  if (v.IsString()) return v.ToStdString();
  if (v.IsNumber()) return v.ToString();
  return otherwise;
}

// Dotted texts are ordered component by component; anything else (a number the server keeps
// without dots, or a text that is no version) by its squashed number.
int CompareVersions(const std::string& a, const std::string& b) {
  // Squashed numbers mislead when components differ in length: "2.0.0" gives 200 and "1.10.0"
  // gives 1100, though the first is newer. They serve only when a side has no dots, so "160"
  // equals "1.6.0".
  const bool dottedA = a.find('.') != std::string::npos && VersionText::IsValid(a);
  const bool dottedB = b.find('.') != std::string::npos && VersionText::IsValid(b);
  if (dottedA && dottedB) return VersionText::Compare(a, b);
  const int32_t na = AppVersions::NumberOf(a), nb = AppVersions::NumberOf(b);
  return na < nb ? -1 : (na > nb ? 1 : 0);
}

Prefs::Data& Store() { return UserPreferences::Instance()->prefs(); }

MapPtr Params(int32_t current, int32_t min) {
  return Value::Map({"CurrentAppVersion", current, "MinVersion", min}).AsMap();
}
}  // namespace

void AppVersion::SetHashtable(const ValueMap& map) {
  version = TextOf(map, "version", "0");
  platform = TextOf(map, "platform", "");
  deviceId = TextOf(map, "deviceId", "");
}

int32_t AppVersion::GetIntVersion() const { return AppVersions::NumberOf(version); }

int32_t AppVersions::NumberOf(const std::string& versionText) {
  std::string digits;
  for (char c : versionText)
    if (c != '.') digits += c;
  // Nine digits are the limit because 999999999 still fits in int32_t.
  if (digits.empty() || digits.size() > 9 || !VersionText::IsNumber(digits)) return 0;
  return static_cast<int32_t>(std::stol(digits));
}

int32_t AppVersions::app_version() { return NumberOf(AppSettings::appVersion); }

void AppVersions::LoadVersions(AccountManager& client) {
  LoadSavedVersions();
  // No failure callback is given, so a failed request leaves the saved list in force, as does an
  // answer without a list under "result".
  client.SendDataRequest({"user/get_versions"}, {}, true, [this](const Value& answer) {
    if (!answer.IsMap()) return;
    const Value result = answer.AsMap()->Get("result");
    if (!result.IsList()) return;
    SaveVersions(*result.AsList());
    FillVersions(*result.AsList());
    versionsLoaded = true;
    VersionMetrics();
  }, nullptr);
}

void AppVersions::LoadSavedVersions() {
  const Value saved = Store()[kSavedList];
  if (saved.IsList()) FillVersions(*saved.AsList());
}

void AppVersions::FillVersions(const ValueList& items) {
  list.clear();
  for (const Value& item : items)
    if (item.IsMap()) list.emplace_back(*item.AsMap());
  versionThisOrGreater = CheckVersionThisOrGreater();
}

void AppVersions::SaveVersions(const ValueList& items) {
  Store().Set(kSavedList, Value(std::make_shared<ValueList>(items)));
  UserPreferences::Instance()->Save();
}

std::string AppVersions::GetMinVersionText() const {
  // Only a strictly older record replaces the running version: "1.6.0" with records "1.7.0" and
  // "1.5.9" gives "1.5.9".
  std::string min = AppSettings::appVersion;
  for (const AppVersion& record : list)
    if (record.platform == current_platform && CompareVersions(record.version, min) < 0) min = record.version;
  return min;
}

bool AppVersions::CheckVersionThisOrGreater() const {
  // The minimum is never newer than the running version, so this holds only when both compare
  // equal.
  return CompareVersions(GetMinVersionText(), AppSettings::appVersion) >= 0;
}

bool AppVersions::VersionRegistred() {
  return Store().Get<bool>(kRegisteredPrefix + std::to_string(app_version()), false);
}

void AppVersions::SetVersionRegistred(bool value) {
  Store().Set(kRegisteredPrefix + std::to_string(app_version()), value);
  UserPreferences::Instance()->Save();
}

void AppVersions::VersionMetrics() {
  if (!Misc::Misc::InternetAvailable()) return;
  UserPreferences& user = *UserPreferences::Instance();
  Prefs::Data& store = user.prefs();
  if (user.UserM4Updated() && !store.HasKey(kM4Event)) {
    AnalyticsManager::Instance()->SendEvent("UserM4Updated");
    store.Set(kM4Event, true);
    store.Save();
    Engine::Log::Info(kM4Event);
  }
  if (!versionsLoaded) return;
  const std::string key = kNewnessPrefix + std::to_string(app_version());
  const bool isNew = CheckVersionThisOrGreater();
  versionThisOrGreater = isNew;
  const std::optional<std::string> userKey = user.userKey();
  // The flag above is already updated, but without a user key nothing is sent or stored, which
  // leaves the first report to a later call.
  if (!userKey || userKey->empty()) return;
  const MapPtr params = Params(app_version(), GetMinVersion());
  if (!store.HasKey(key)) {
    AnalyticsManager::Instance()->SendEvent(isNew ? "user_isNew" : "user_notNew", params);
    store.Set(key, isNew);
    store.Save();
    Engine::Log::Info(std::string("versionThisOrGreater1") + (isNew ? "True" : "False"));
    return;
  }
  // From here on only a change counts: a stored true with an older record now listed sends
  // "user_change_to_notNew".
  const bool stored = store.Get<bool>(key, true);
  if (stored == isNew) return;
  AnalyticsManager::Instance()->SendEvent(isNew ? "user_change_to_isNew" : "user_change_to_notNew", params);
  store.Set(key, isNew);
  user.Save();
  Engine::Log::Info(std::string("versionThisOrGreater2") + (isNew ? "True" : "False") + "  == " +
                    (stored ? "True" : "False"));
}

}  // namespace VodoZadud
