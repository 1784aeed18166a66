/*
 * Keeps the user's properties, counts sessions and app versions, and lends pending records to an
 * uploader. Properties are keys of shared stores, chiefly "user-prefs"; a setter that does not
 * call Save leaves its change in memory until a later save. Awake runs StartUp, which opens the
 * stores, records the version and begins a session. OnDisable saves and notes the time, from which
 * OnEnable decides whether a new session begins. GetSyncEvents claims a batch of records, to be
 * ended with RemoveSyncedEvents or ReleaseSyncEvents.
 */
#include "services/prefs/UserPreferences.h"

#include <algorithm>
#include <cstdio>
#include <random>

#include "engine/core/Log.h"
#include "engine/platform/AndroidBridge.h"
#include "engine/platform/DeviceInfo.h"
#include "engine/platform/Localization.h"
#include "foundation/formats/NDebug.h"
#include "services/analytics/AnalyticsManager.h"
#include "services/locale/LanguageUtils.h"
#include "services/prefs/AppSettings.h"
#include "services/prefs/UnixClock.h"

namespace VodoZadud {

namespace {
constexpr const char* kUserPrefs = "user-prefs";
constexpr const char* kBookPrefs = "user-book-prefs";
constexpr const char* kTmpPrefs = "user-prefs-tmp";
// Upper limit of one claim; further records wait for a later batch.
constexpr std::size_t kSyncBatch = 901;

const std::string& Version() { return AppSettings::appVersion; }
}  // namespace

// -- stores --------------------------------------------------------------------------------

Prefs::Data& UserPreferences::prefs() {
  // Opened on first use, so properties can be read and set before Init has run.
  if (!prefs_) prefs_ = SharedStores::Open(kUserPrefs, false);
  return *prefs_;
}

void UserPreferences::Init() {
  // Later calls return here, so methods that need the other stores can call Init every time.
  if (_isInit) return;
  prefs();
  prefsToSync = SharedStores::Queue();
  bookPrefs = SharedStores::Open(kBookPrefs, false);
  // Loaded directly and not shared: PrepareToSync replaces its whole content with the claimed
  // batch.
  tmpPrefs = Prefs::Load(kTmpPrefs, true);
  _isInit = true;
}

void UserPreferences::Save() {
  // The other stores are null until Init. tmpPrefs is not saved here, since its records are still
  // in prefsToSync until they are removed.
  Init();
  SharedStores::SaveLogged(prefs());
  prefsToSync->Save();
  SharedStores::SaveLogged(*bookPrefs);
}

void UserPreferences::SaveAll() {
  Save();
  // The default store holds is_rated. A failed write is logged and not passed on to the life-cycle
  // events that call this.
  try {
    Prefs::Save(false);
  } catch (const std::exception& e) {
    Engine::Log::Error(std::string("cannot save the default store: ") + e.what());
  }
}

std::string UserPreferences::GetText(const char* key, const std::string& def) {
  return prefs().Get<std::string>(key, def);
}

// Entries that are not texts are skipped, so the result can be shorter than the stored list: "a",
// 5, "b" gives "a", "b". A missing list gives an empty result.
std::vector<std::string> UserPreferences::GetTexts(const char* key) {
  std::vector<std::string> out;
  ListPtr list = prefs().Get<ListPtr>(key, nullptr);
  if (!list) return out;
  for (const Value& v : *list)
    if (v.IsString()) out.push_back(v.ToStdString());
  return out;
}

void UserPreferences::SetTexts(const char* key, const std::vector<std::string>& value) {
  auto list = std::make_shared<ValueList>();
  for (const auto& s : value) list->push_back(Value(s));
  prefs().Set(key, Value(list));
}

// -- properties -------------------------------------------------------------------------------

std::string UserPreferences::Language() { return GetText("language", ""); }

void UserPreferences::SetLanguage(const std::string& value) {
  if (value == Language()) return;
  auto& localization = Engine::Localization::Instance();
  // An unknown language changes neither the store nor the current language.
  if (!localization.HasLanguage(value)) return;
  prefs().Set("language", Value(value));
  // Only this store is written, which does not need Init; the choice is saved before it is
  // applied.
  SharedStores::SaveLogged(prefs());
  Engine::Log::Info(value + " Current Language");
  localization.SetCurrentLanguage(value);
}

std::string UserPreferences::LanguageCode() { return LanguageUtils::ConvertLanguageToCode(Language()); }

std::string UserPreferences::Avatar() { return GetText("avatar", "avatars/avatars_3.png"); }

void UserPreferences::SetAvatar(const std::string& value) {
  if (value == Avatar()) return;
  prefs().Set("avatar", Value(value));
  Save();
}

int32_t UserPreferences::rateShowCount() { return prefs().Get<int32_t>("rate_show_count", 0); }
void UserPreferences::SetRateShowCount(int32_t value) { prefs().Set("rate_show_count", Value(value)); }

std::optional<std::string> UserPreferences::userKey() {
  Value v = prefs()["user_key"];
  // Anything but a text, such as the null value that SetUserKey stores for nullopt, reads as no
  // key. An empty text still counts as a key.
  if (!v.IsString()) return std::nullopt;
  return v.ToStdString();
}

void UserPreferences::SetUserKey(const std::optional<std::string>& value) {
  prefs().Set("user_key", value ? Value(*value) : Value());
}

// Unlike SetUserKey, whose name differs only in case, this one also saves.
void UserPreferences::SetuserKey(const std::optional<std::string>& value) {
  SetUserKey(value);
  Save();
}

std::string UserPreferences::UserID() { return GetText("user_id", ""); }
void UserPreferences::SetUserID(const std::string& value) { prefs().Set("user_id", Value(value)); }
std::string UserPreferences::DeviceID() { return GetText("device_id", ""); }
void UserPreferences::SetDeviceID(const std::string& value) { prefs().Set("device_id", Value(value)); }
int32_t UserPreferences::PartnerID() { return prefs().Get<int32_t>("partner_id", 0); }
void UserPreferences::SetPartnerID(int32_t value) { prefs().Set("partner_id", Value(value)); }
bool UserPreferences::isSignedIn() { return prefs().Get<bool>("user_sign_in", false); }
void UserPreferences::SetIsSignedIn(bool value) { prefs().Set("user_sign_in", Value(value)); }
std::string UserPreferences::UserEmail() { return GetText("user_email", ""); }
void UserPreferences::SetUserEmail(const std::string& value) { prefs().Set("user_email", Value(value)); }
bool UserPreferences::isSignedWithSocialNetwork() { return prefs().Get<bool>("signed_with_social_network", false); }
void UserPreferences::SetIsSignedWithSocialNetwork(bool value) {
  prefs().Set("signed_with_social_network", Value(value));
}
bool UserPreferences::IsTutorialHandHintComplete() { return prefs().Get<bool>("isTutorialHandHintComplete", false); }
void UserPreferences::SetIsTutorialHandHintComplete(bool value) {
  prefs().Set("isTutorialHandHintComplete", Value(value));
}
// The version is part of the key, so an answer given under one version is not read by the next,
// which starts again from true.
bool UserPreferences::likeApp() { return prefs().Get<bool>("like_app_" + Version(), true); }
void UserPreferences::SetLikeApp(bool value) {
  prefs().Set("like_app_" + Version(), Value(value));
  Save();
}
bool UserPreferences::privacyPolicyAccepted() { return prefs().Get<bool>("privacy_Policy_Accepted", false); }
void UserPreferences::SetPrivacyPolicyAccepted(bool value) {
  prefs().Set("privacy_Policy_Accepted", Value(value));
  Save();
}
int32_t UserPreferences::serverSyncTime() { return prefs().Get<int32_t>("server_time", 0); }
// Stores the server time with the device time of the same moment, the pair that currentServerTime
// needs. SetServerSyncTime below changes the first alone.
void UserPreferences::SetserverSyncTime(int32_t value) {
  prefs().Set("server_time", Value(value));
  prefs().Set("device_sync_time", Value(UnixTimeNow()));
}
void UserPreferences::SetServerSyncTime(int32_t value) { prefs().Set("server_time", Value(value)); }
int32_t UserPreferences::currentServerTime() {
  // Stored server time plus the device seconds since it was taken: server 1000 at device time 900,
  // read at device time 950, gives 950 + 1000 - 900 = 1050. With neither stored, the result is the
  // device time.
  return UnixTimeNow() + serverSyncTime() - prefs().Get<int32_t>("device_sync_time", 0);
}
int32_t UserPreferences::Session() { return prefs().Get<int32_t>("app-session", 0); }
// Defaults to the running version, so on a first start SetLastAppVersion sees no version change.
std::string UserPreferences::lastAppVersion() { return GetText("last_version", Version()); }
std::vector<std::string> UserPreferences::appAllVersions() { return GetTexts("appAllVersions"); }
void UserPreferences::SetAppAllVersions(const std::vector<std::string>& value) { SetTexts("appAllVersions", value); }
bool UserPreferences::isOnVersionUpdated() { return prefs().Get<bool>("isOnVersionUpdated", false); }
void UserPreferences::SetIsOnVersionUpdated(bool value) { prefs().Set("isOnVersionUpdated", Value(value)); }
bool UserPreferences::IsOldUser() { return prefs().Get<bool>("IsOldUser", false); }
void UserPreferences::SetIsOldUser(bool value) { prefs().Set("IsOldUser", Value(value)); }
bool UserPreferences::IsCanTutorialMetrica() { return prefs().Get<bool>("is_can_tutorial_metrica", false); }
void UserPreferences::SetIsCanTutorialMetrica(bool value) { prefs().Set("is_can_tutorial_metrica", Value(value)); }
bool UserPreferences::setUserProperties() { return prefs().Get<bool>("setUserProperties", false); }
void UserPreferences::SetSetUserProperties(bool value) { prefs().Set("setUserProperties", Value(value)); }
std::vector<std::string> UserPreferences::UserOptionalProperty_Keys() { return GetTexts("UserOptionalProperty_Keys"); }
void UserPreferences::SetUserOptionalProperty_Keys(const std::vector<std::string>& value) {
  SetTexts("UserOptionalProperty_Keys", value);
}
ListPtr UserPreferences::UserOptionalProperty_Values() {
  ListPtr list = prefs().Get<ListPtr>("UserOptionalProperty_Values", nullptr);
  // Never null, but the empty list made here is not in the store; a caller that fills it must set
  // it back.
  return list ? list : std::make_shared<ValueList>();
}
void UserPreferences::SetUserOptionalProperty_Values(const ListPtr& value) {
  prefs().Set("UserOptionalProperty_Values", Value(value ? value : std::make_shared<ValueList>()));
}
// Until a time is stored, each call returns the current time, so the result moves with the clock.
int32_t UserPreferences::launch_first_time() { return prefs().Get<int32_t>("launch_first_time", UnixTimeNow()); }
void UserPreferences::SetLaunch_first_time(int32_t value) {
  prefs().Set("launch_first_time", Value(value));
  SendAnalytics("launch_first_time");
}
bool UserPreferences::UserM4Updated() { return prefs().Get<bool>("user_m4_updated", false); }
void UserPreferences::SetUserM4Updated(bool value) {
  prefs().Set("user_m4_updated", Value(value));
  Save();
}
std::string UserPreferences::useLastBrush() { return GetText("use_Last_Brush", ""); }
void UserPreferences::SetUseLastBrush(const std::string& value) { prefs().Set("use_Last_Brush", Value(value)); }
bool UserPreferences::EndOfRace() { return prefs().Get<bool>("EndOfRace", false); }
void UserPreferences::SetEndOfRace(bool value) { prefs().Set("EndOfRace", Value(value)); }
int32_t UserPreferences::trackFinishCount() { return prefs().Get<int32_t>("track_finish_count", 0); }
void UserPreferences::SetTrackFinishCount(int32_t value) { prefs().Set("track_finish_count", Value(value)); }

// The answer is kept under a key of the running version and just read back on later calls. Without
// it, a "new-user-" key of another version or a name containing "user_key" marks the user as old:
// running 2.0 with "new-user-1.9" stored gives false. The first call therefore has to come before
// a new user's key is stored.
bool UserPreferences::IsNewUser() {
  const std::string key = "new-user-" + Version();
  if (prefs().HasKey(key)) {
    NDebug::Log("found user");
    return prefs().Get<bool>(key, false);
  }
  for (const auto& [k, v] : prefs()) {
    (void)v;
    const std::string name = k.ToString();
    NDebug::Log(name);
    if (!name.empty() && (name.find("new-user-") != std::string::npos || name.find("user_key") != std::string::npos)) {
      // This changes the store while it is being walked, so the method must return without taking
      // another step of the loop.
      prefs().Set(key, Value(false));
      NDebug::Log("is old user: ", name);
      Save();
      return false;
    }
  }
  NDebug::Log("is new user: ", Version());
  // Not saved here; the answer reaches the file with the next Save.
  prefs().Set(key, Value(true));
  return true;
}

bool UserPreferences::isRated() { return Prefs::Get<bool>("is_rated", false); }
void UserPreferences::SetIsRated(bool value) { Prefs::Set("is_rated", Value(value)); }

// -- derived ----------------------------------------------------------------------------------

int32_t UserPreferences::SessionWithIncrement() { return Session() + (_sessionIncrement ? 0 : 1); }

// Versions are appended as they are first run, so the front is the earliest one recorded. With
// fewer than two entries and the old-user flag set, the list does not show where the user began,
// and "old_version" is returned instead.
std::string UserPreferences::MinAppVersion() {
  auto all = appAllVersions();
  if (all.size() < 2 && IsOldUser()) return "old_version";
  return all.empty() ? Version() : all.front();
}

std::string UserPreferences::OperationSystemInfoOf(const std::string& description) {
  const auto slash = description.find('/');
  // At index 0 the subtraction below would wrap around, and at index 1 the result would be empty,
  // so the whole text is kept.
  if (slash == std::string::npos || slash < 2) return description;
  // Drops the slash, the character before it and all that follows: "Android OS 10 / API-29" has
  // its slash at 14, and the first 13 characters are "Android OS 10".
  return description.substr(0, slash - 1);
}

std::string UserPreferences::OperationSystemInfo() {
  return OperationSystemInfoOf(Engine::DeviceInfo::operatingSystem());
}

void UserPreferences::LocalizeEngineTexts() {
  if (Language().empty()) {
    // SetLanguage both stores and applies the system's language, provided the localization has it.
    SetLanguage(LanguageUtils::GetSystemLanguageName());
  } else {
    // Applied directly, because SetLanguage returns early when the value equals the stored one.
    Engine::Localization::Instance().SetCurrentLanguage(Language());
  }
}

std::string UserPreferences::NewGuid() {
  // Seeded once, on the first call; later calls continue the same sequence.
  static std::mt19937_64 engine{std::random_device{}()};
  std::uniform_int_distribution<uint64_t> dist;
  const uint64_t hi = dist(engine), lo = dist(engine);
  // 32 hex digits, 4 hyphens and the closing zero.
  char text[37];
  // The first number fills the groups of 8, 4 and 4 digits (32 + 16 + 16 bits), the second those
  // of 4 and 12 (16 + 48 bits).
  std::snprintf(text, sizeof text, "%08x-%04x-%04x-%04x-%012llx", static_cast<unsigned>(hi >> 32),
                static_cast<unsigned>((hi >> 16) & 0xffff), static_cast<unsigned>(hi & 0xffff),
                static_cast<unsigned>(lo >> 48), static_cast<unsigned long long>(lo & 0xffffffffffffULL));
  return text;
}

std::string UserPreferences::GetDeviceID() {
  // Made once and then reused; the new identifier reaches the file with the next save.
  if (DeviceID().empty()) SetDeviceID(NewGuid());
  return DeviceID();
}

int32_t UserPreferences::UnixTimeNow() { return UnixClock::Now(); }

int32_t UserPreferences::UnixTime(const DateTime& date) {
  const int64_t ticks = date.UnixTicks();
  // Integer division drops the fraction of a second.
  return static_cast<int32_t>(ticks / DateTime::TicksPerSecond);
}

std::string UserPreferences::DateString(int32_t seconds) {
  static const char* const kMonths[] = {"Января ", "Февраля ", "Марта ", "Апреля ", "Мая ", "Июня ",
                                        "Июля ", "Августа ", "Сентября ", "Октября ", "Ноября ", "Декабря "};
  // Taken apart as UTC, so the date does not depend on the device's time zone: 0 gives "1 Января
  // 1970 года".
  const auto parts = DateTime::FromUnixSeconds(seconds, DateTimeKind::Utc).ToParts();
  return std::to_string(parts.day) + " " + kMonths[parts.month - 1] + std::to_string(parts.year) + " года";
}

// -- optional user properties ---------------------------------------------------------------

namespace {
// The two lists are parallel: value i belongs to key i. A known key has its value replaced in
// place, a new one is appended to both lists.
void Upsert(std::vector<std::string>& keys, ValueList& values, const std::string& key, const Value& value) {
  // Missing values are filled in first, so the index of a found key is valid: 3 keys with 1 value
  // get 2 empty values.
  values.resize(std::max(values.size(), keys.size()));
  auto it = std::find(keys.begin(), keys.end(), key);
  if (it != keys.end()) {
    values[static_cast<std::size_t>(it - keys.begin())] = value;
  } else {
    // Values beyond the keys (a damaged store) are dropped so the two stay parallel.
    values.resize(keys.size());
    keys.push_back(key);
    values.push_back(value);
  }
}
}  // namespace

void UserPreferences::AddOrUpdate_in_UserOptionalProperty(const std::string& key, const Value& value) {
  auto keys = UserOptionalProperty_Keys();
  // Works on a copy, so the list returned by the getter stays as it was until the new one is set.
  auto values = std::make_shared<ValueList>(*UserOptionalProperty_Values());
  Upsert(keys, *values, key, value);
  SetUserOptionalProperty_Keys(keys);
  SetUserOptionalProperty_Values(values);
  Save();
}

// The property names come from the table's keys and not from eventName. One save at the end covers
// the whole table.
void UserPreferences::AddOrUpdate_in_UserOptionalProperty(const std::string& eventName, const ValueMap& table) {
  (void)eventName;
  auto keys = UserOptionalProperty_Keys();
  auto values = std::make_shared<ValueList>(*UserOptionalProperty_Values());
  for (const auto& [k, v] : table) Upsert(keys, *values, k.ToString(), v);
  SetUserOptionalProperty_Keys(keys);
  SetUserOptionalProperty_Values(values);
  Save();
}

void UserPreferences::SetUserProperty(const std::string& prop, const ValueMap& values) {
  // While analytics is off the property is not stored at all, so enabling it later does not bring
  // the value back.
  if (AnalyticsManager::Instance()->enableAnalytics) AddOrUpdate_in_UserOptionalProperty(prop, values);
}
void UserPreferences::AddUserProperty(const std::string& prop, const ValueMap& values) {
  SetUserProperty(prop, values);
}
void UserPreferences::SetUserProperty(const std::string& prop, int32_t value) {
  if (AnalyticsManager::Instance()->enableAnalytics) AddOrUpdate_in_UserOptionalProperty(prop, Value(value));
}
void UserPreferences::AddUserProperty(const std::string& prop, int32_t value) { SetUserProperty(prop, value); }

// -- pending events ---------------------------------------------------------------------------

void UserPreferences::PrepareToSync() {
  Init();
  if (!tmpPrefs) return;
  // A repeated call frees this owner's earlier batch first, so records not yet removed can be
  // returned again. Texts are left as they are.
  tmpPrefs->SetData(prefsToSync->Claim(syncOwner_, kSyncBatch, false));
}

MapPtr UserPreferences::GetSyncEvents() {
  PrepareToSync();
  return tmpPrefs ? tmpPrefs->GetData() : nullptr;
}

// Pass only the records that were accepted. The rest of the batch is freed for a later claim, and
// the save keeps deleted records from returning after a restart.
void UserPreferences::RemoveSyncedEvents(const ValueMap& syncedData) {
  Init();
  prefsToSync->Remove(syncOwner_, syncedData);
  Save();
}

// For a batch that was not delivered: its records stay in the queue, open to every owner.
void UserPreferences::ReleaseSyncEvents() {
  Init();
  prefsToSync->Release(syncOwner_);
}

void UserPreferences::RateBook(const std::string& bookId, int32_t rate) {
  (void)bookId;
  (void)rate;
}

void UserPreferences::OnMainMenuLoaded() { isStartFromVeru = false; }

void UserPreferences::ScheduleNotification(int32_t notificationID, const std::string& title,
                                           const std::string& message, double delay, bool noclear) {
  NDebug::Log("ScheduleNotification: ", title);
  // A standard exception from the platform bridge is logged and does not reach the caller, which
  // is not told that nothing was scheduled.
  try {
    Engine::AndroidBridge::notifications().ScheduleNotification(notificationID, title, message, delay, noclear);
  } catch (const std::exception& e) {
    Engine::Log::Exception(e);
  }
}

void UserPreferences::CancelScheduledNotification(int32_t notificationID) {
  try {
    Engine::AndroidBridge::notifications().CancelNotification(notificationID);
  } catch (const std::exception& e) {
    Engine::Log::Exception(e);
  }
}

// -- sessions and versions --------------------------------------------------------------------

void UserPreferences::SendAnalytics(const std::string& name, MapPtr params) {
  AnalyticsManager::Instance()->SendEventAppMetrica(name, params);
}

void UserPreferences::OnVersionUpdatedForSession() {
  if (isOnVersionUpdated()) return;
  // A session counted before this flag was ever set means that the app had already been used.
  if (Session() > 0) SetIsOldUser(true);
  SetIsOnVersionUpdated(true);
}

void UserPreferences::InitUserProps(const std::string& lastVersion) {
  (void)lastVersion;
  // With analytics off the flag stays unset, so StartUp comes back here on the next start.
  if (AnalyticsManager::Instance()->enableAnalytics) SetSetUserProperties(true);
}

void UserPreferences::SetLastAppVersion(const std::string& value) {
  // Read before the new value is stored, or the comparison below would find them equal.
  const std::string stored = lastAppVersion();
  prefs().Set("last_version", Value(value));
  if (stored != value) {
    SendAnalytics("Current_Version",
                  Value::Map({"Min_version", MinAppVersion(), "version", value}).AsMap());
    // Set after the event, so the Min_version sent above was worked out with the flag's earlier
    // value.
    if (Session() > 0) SetIsOldUser(true);
  }
  if (!IsCanTutorialMetrica()) SetIsCanTutorialMetrica(true);
}

// Takes Sunday as 0 and days counted from 1, so the number rises on Saturdays. With 1 January on a
// Wednesday (3), day 3 gives 6 / 7 + 1 = 1 and day 4, a Saturday, gives 7 / 7 + 1 = 2.
int32_t UserPreferences::CohortWeek(int jan1Weekday, int dayOfYear) { return (jan1Weekday + dayOfYear) / 7 + 1; }

void UserPreferences::SetSession(int32_t value) {
  prefs().Set("app-session", Value(value));
  // From now on SessionWithIncrement returns the stored number itself instead of one more.
  _sessionIncrement = true;
  // Reads the number stored just above, so the install, cohort and first-launch events belong to
  // session 1 only.
  if (Session() == 1) {
    const auto& device = Engine::DeviceInfo::facts();
    SendAnalytics("app_install",
                  Value::Map({"Screen.width", device.screenWidth, "Screen.height", device.screenHeight,
                              "systemMemorySize", device.systemMemorySize, "graphicsMemorySize", 0,
                              "graphicsDeviceName", device.graphicsDeviceName, "deviceModel",
                              device.deviceModel, "operatingSystem", device.operatingSystem})
                      .AsMap());
    // For Friday 10 January, tm_wday is 5 and tm_yday is 9: (5 - 9) % 7 is -4, adding 7 gives 3, a
    // Wednesday. The added 7 is needed because the remainder can be negative.
    const std::tm now = UnixClock::LocalNow();
    // Weekday of 1 January: step back from today's weekday by the days since then.
    const int jan1Weekday = ((now.tm_wday - now.tm_yday) % 7 + 7) % 7;
    // tm_yday counts from 0, so 1 January becomes day 1.
    const int dayOfYear = now.tm_yday + 1;
    SendAnalytics("cohort", Value::Map({"cohort_day", dayOfYear, "cohort_month", now.tm_mon + 1, "cohort_week",
                                        CohortWeek(jan1Weekday, dayOfYear)})
                                .AsMap());
    SendAnalytics("Start_Version", Value::Map({"version", Version()}).AsMap());
    SetLaunch_first_time(UnixTimeNow());
  }
  SendAnalytics("start_session", Value::Map({"session", value}).AsMap());
  // Comes last, so it also writes the first-launch time set above.
  Save();
}

// The order of the steps matters: several read a stored value that a later step overwrites.
void UserPreferences::StartUp() {
  Init();
  timeStamp = UnixTimeNow();
  // Fetched before SetLastAppVersion replaces it.
  const std::string remembered = lastAppVersion();
  // Has to run before SetIsOnVersionUpdated(true) below, which would make it return at once, and
  // before SetSession, while a count above 0 still means an earlier run.
  if (Session() > 0) OnVersionUpdatedForSession();
  auto all = appAllVersions();
  // Each version is recorded and reported once, on its first start; going back to an earlier
  // version adds nothing.
  if (std::find(all.begin(), all.end(), Version()) == all.end()) {
    all.push_back(Version());
    SetAppAllVersions(all);
    Save();
    SetUserProperty("Current_Version", *Value::Map({"version", Version()}).AsMap());
  }
  SetIsOnVersionUpdated(true);
  SetLastAppVersion(Version());
  if (!setUserProperties()) InitUserProps(remembered);
  // On the first start the stored count is 0, so this begins session 1 and sends the install
  // events.
  SetSession(Session() + 1);
  Engine::Log::Info("Current Session: " + std::to_string(Session()));
}

void UserPreferences::Awake() {
  StartUp();
  startedUp_ = true;
}

void UserPreferences::OnEnable() {
  // An enable with no disable before it belongs to the start itself, whose session StartUp begins.
  if (!disabledOnce_) return;
  // Computed in 64 bits, so the difference cannot overflow.
  const int64_t gap = static_cast<int64_t>(UnixTimeNow()) - timeStamp;
  // A gap of 61 seconds begins a new session, one of 60 continues the old. A negative gap means
  // the clock was set back, and a large one counts as a new session too.
  if (gap > 60 || gap < -60) {
    SetSession(Session() + 1);
    Engine::Log::Info("Current Session: " + std::to_string(Session()));
  }
}

void UserPreferences::OnDisable() {
  SaveAll();
  // The start of the gap that OnEnable measures.
  timeStamp = UnixTimeNow();
  disabledOnce_ = true;
}

void UserPreferences::OnApplicationPause(bool paused) {
  if (paused) {
    SaveAll();
  } else {
    // Resuming only reports an event; sessions are counted in OnEnable.
    SendAnalytics("app_resume");
  }
}

void UserPreferences::OnApplicationQuit() { SaveAll(); }

// -- MetricEvents -----------------------------------------------------------------------------

namespace {
// Stores today's day of the year (1 to 366) the first time it is called with true. A false value
// or an existing key leaves the store alone, so a stamp is never moved or cleared here. True means
// that a stamp was written.
bool StampDay(const char* key, bool value) {
  if (!value) return false;
  auto* prefs = UserPreferences::Instance();
  if (prefs->prefs().HasKey(key)) return false;
  prefs->prefs().Set(key, Value(UnixClock::LocalNow().tm_yday + 1));
  prefs->Save();
  return true;
}
}  // namespace

// The key's presence is the answer; the day stored under it is not read.
bool MetricEvents::FirstStarted() { return UserPreferences::Instance()->prefs().HasKey("first_start_mertic"); }
void MetricEvents::SetFirstStarted(bool value) { StampDay("first_start_mertic", value); }
bool MetricEvents::SecondStarted() { return UserPreferences::Instance()->prefs().HasKey("second_start_mertic"); }
void MetricEvents::SetSecondStarted(bool value) { StampDay("second_start_mertic", value); }

}  // namespace VodoZadud
