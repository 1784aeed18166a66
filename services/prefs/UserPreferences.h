#pragma once
// The user's persistent state: identity towards the store server, interface language, flags,
// counters, the app-version history and session count, the optional user properties that
// analytics records carry, the per-book store and the pending-events queue. Its stores are
// the process's shared objects (SharedStores), so other owners of the same files see and keep
// each other's changes.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/prefs/Prefs.h"
#include "services/core/Singleton.h"
#include "services/prefs/SyncQueue.h"

namespace VodoZadud {

class UserPreferences : public Singleton<UserPreferences> {
 public:
  // Not persisted.
  int32_t veruEnterCountInSession = 0;
  bool isStartFromVeru = false;
  // Unix time at creation and at each disable.
  int32_t timeStamp = 0;

  // "user-prefs", opened on first access.
  Prefs::Data& prefs();
  // "user-book-prefs" and the queue over "user-prefs-sync", opened by Init.
  std::shared_ptr<Prefs::Data> bookPrefs;
  std::shared_ptr<SyncQueue> prefsToSync;
  // "user-prefs-tmp" in the temporary folder: this owner's batch; never saved.
  std::shared_ptr<Prefs::Data> tmpPrefs;

  void Init();
  // Saves "user-prefs", the queue and "user-book-prefs" when they changed.
  void Save();

  // -- "user-prefs" ------------------------------------------------------------------------
  std::string Language();
  // Only a language the localisation tables know; stores, saves and switches to it.
  void SetLanguage(const std::string& value);
  std::string LanguageCode();
  std::string Avatar();
  void SetAvatar(const std::string& value);
  int32_t rateShowCount();
  void SetRateShowCount(int32_t value);
  // "user_key": the saving setter (SetuserKey) and the storing one (SetUserKey).
  std::optional<std::string> userKey();
  void SetuserKey(const std::optional<std::string>& value);
  std::optional<std::string> UserKey() { return userKey(); }
  void SetUserKey(const std::optional<std::string>& value);
  std::string UserID();
  void SetUserID(const std::string& value);
  std::string DeviceID();
  void SetDeviceID(const std::string& value);
  int32_t PartnerID();
  void SetPartnerID(int32_t value);
  bool isSignedIn();
  void SetIsSignedIn(bool value);
  std::string UserEmail();
  void SetUserEmail(const std::string& value);
  bool isSignedWithSocialNetwork();
  void SetIsSignedWithSocialNetwork(bool value);
  bool IsTutorialHandHintComplete();
  void SetIsTutorialHandHintComplete(bool value);
  bool likeApp();
  void SetLikeApp(bool value);
  bool privacyPolicyAccepted();
  void SetPrivacyPolicyAccepted(bool value);
  // "server_time": the setter that also stamps "device_sync_time" (SetserverSyncTime) and the
  // storing one (SetServerSyncTime).
  int32_t serverSyncTime();
  void SetserverSyncTime(int32_t value);
  int32_t ServerSyncTime() { return serverSyncTime(); }
  void SetServerSyncTime(int32_t value);
  int32_t currentServerTime();
  int32_t Session();
  // Counts a session: the first one sends the first-run events.
  void SetSession(int32_t value);
  std::string lastAppVersion();
  void SetLastAppVersion(const std::string& value);
  std::vector<std::string> appAllVersions();
  void SetAppAllVersions(const std::vector<std::string>& value);
  bool isOnVersionUpdated();
  void SetIsOnVersionUpdated(bool value);
  bool IsOldUser();
  void SetIsOldUser(bool value);
  bool IsCanTutorialMetrica();
  void SetIsCanTutorialMetrica(bool value);
  bool setUserProperties();
  void SetSetUserProperties(bool value);
  std::vector<std::string> UserOptionalProperty_Keys();
  void SetUserOptionalProperty_Keys(const std::vector<std::string>& value);
  ListPtr UserOptionalProperty_Values();
  void SetUserOptionalProperty_Values(const ListPtr& value);
  int32_t launch_first_time();
  void SetLaunch_first_time(int32_t value);
  bool UserM4Updated();
  void SetUserM4Updated(bool value);
  std::string useLastBrush();
  void SetUseLastBrush(const std::string& value);
  bool EndOfRace();
  void SetEndOfRace(bool value);
  int32_t trackFinishCount();
  void SetTrackFinishCount(int32_t value);
  bool IsNewUser();

  // In the default store.
  static bool isRated();
  static void SetIsRated(bool value);

  // -- derived -------------------------------------------------------------------------------
  int32_t SessionWithIncrement();
  std::string MinAppVersion();
  static std::string OperationSystemInfo();
  static std::string OperationSystemInfoOf(const std::string& description);

  void LocalizeEngineTexts();
  std::string GetDeviceID();
  static int32_t UnixTimeNow();
  static int32_t UnixTime(const DateTime& date);
  static std::string DateString(int32_t seconds);
  // A new random GUID: 32 lower-case hex digits in groups 8-4-4-4-12.
  static std::string NewGuid();

  // -- optional user properties ------------------------------------------------------------
  void AddOrUpdate_in_UserOptionalProperty(const std::string& key, const Value& value);
  void AddOrUpdate_in_UserOptionalProperty(const std::string& eventName, const ValueMap& table);
  void SetUserProperty(const std::string& prop, const ValueMap& values);
  void AddUserProperty(const std::string& prop, const ValueMap& values);
  void SetUserProperty(const std::string& prop, int32_t value);
  void AddUserProperty(const std::string& prop, int32_t value);

  // -- pending events (the store-server client's side of the queue) ------------------------
  // Holds up to 901 records that no other uploader holds and copies them into tmpPrefs.
  void PrepareToSync();
  MapPtr GetSyncEvents();
  // Deletes the given records (those this owner may delete) and saves.
  void RemoveSyncedEvents(const ValueMap& syncedData);
  // Gives the held records back to the queue without deleting them (an upload that failed).
  void ReleaseSyncEvents();
  SyncQueue::Owner syncOwner() const { return syncOwner_; }

  void RateBook(const std::string& bookId, int32_t rate);
  void OnMainMenuLoaded();
  void ScheduleNotification(int32_t notificationID, const std::string& title, const std::string& message,
                            double delay, bool noclear);
  void CancelScheduledNotification(int32_t notificationID);

  // -- sessions and versions ---------------------------------------------------------------
  void OnVersionUpdatedForSession();
  void InitUserProps(const std::string& lastVersion);
  // Day-of-year week number of the cohort event: (jan1Weekday + dayOfYear) / 7 + 1.
  static int32_t CohortWeek(int jan1Weekday, int dayOfYear);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationQuit() override;

 private:
  static void SendAnalytics(const std::string& name, MapPtr params = nullptr);
  void StartUp();
  void SaveAll();
  std::string GetText(const char* key, const std::string& def);
  std::vector<std::string> GetTexts(const char* key);
  void SetTexts(const char* key, const std::vector<std::string>& value);

  std::shared_ptr<Prefs::Data> prefs_;
  bool _isInit = false;
  bool _sessionIncrement = false;
  bool startedUp_ = false;
  bool disabledOnce_ = false;
  SyncQueue::Owner syncOwner_ = SyncQueue::NewOwner();
};

// Two day stamps of the first and second start.
class MetricEvents {
 public:
  static bool FirstStarted();
  static void SetFirstStarted(bool value);
  static bool SecondStarted();
  static void SetSecondStarted(bool value);
};

}  // namespace VodoZadud
