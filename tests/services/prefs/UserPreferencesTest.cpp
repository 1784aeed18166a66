/*
 * Checks user preferences over whole program starts: defaults, saving, sessions, versions, and the
 * event queue shared with analytics. A test usually takes the singleton, changes something, then
 * reloads the file through Prefs to see whether the change was really saved. Restart stands in for
 * a new launch, so version and session tests run one launch, change the app version or clock, and
 * compare what the next one finds. Stores opened under one name are shared objects, which lets
 * several owners save without losing each other's changes.
 */
#include "services/prefs/UserPreferences.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "engine/platform/Localization.h"
#include "tests/services/ServicesFixture.h"

namespace ServicesTest {
namespace {

using VodoZadud::UserPreferences;

class UserPreferencesTest : public ServicesFixture {};

// Lists the event names in queue order, so tests can check the sequence and not just the contents.
std::vector<std::string> QueuedEvents(const MapPtr& queue) {
  std::vector<std::string> out;
  for (const auto& [k, v] : *queue) out.push_back(v.AsMap()->Get("event").ToString());
  return out;
}

TEST_F(UserPreferencesTest, AFirstStartWithNoFilesReadsTheDefaults) {
  auto* user = UserPreferences::Instance();
  EXPECT_EQ(user->Language(), "");
  EXPECT_EQ(user->Avatar(), "avatars/avatars_3.png");
  EXPECT_TRUE(user->likeApp());
  EXPECT_FALSE(user->userKey().has_value());
  EXPECT_EQ(user->UserID(), "");
  // Creating the singleton already counts as the first session.
  EXPECT_EQ(user->Session(), 1);
  EXPECT_EQ(user->appAllVersions(), std::vector<std::string>{"1.2.0"});
  EXPECT_FALSE(user->IsOldUser());
  EXPECT_EQ(user->gameObject()->name(), "VodoZadud.UserPreferences (Singleton)");
  EXPECT_EQ(UserPreferences::Instance(), user);
}

TEST_F(UserPreferencesTest, AWrongTypeReadsAsTheDefault) {
  auto* user = UserPreferences::Instance();
  user->prefs().Set("avatar", Value(5));
  EXPECT_EQ(user->Avatar(), "avatars/avatars_3.png");
  // A stored value of another type is neither converted nor reported: the text "seven" reads as 0,
  // just as the number 5 above gives the default avatar.
  user->prefs().Set("partner_id", Value("seven"));
  EXPECT_EQ(user->PartnerID(), 0);
}

TEST_F(UserPreferencesTest, AnUnknownLanguageChangesNothing) {
  auto& localization = Engine::Localization::Instance();
  localization.AddLanguage("English", "en", {{"hello", "Hello"}});
  localization.AddLanguage("German", "de", {{"hello", "Hallo"}});
  auto* user = UserPreferences::Instance();
  user->SetLanguage("German");
  EXPECT_EQ(user->Language(), "German");
  EXPECT_EQ(localization.currentLanguage(), "German");
  EXPECT_EQ(Prefs::Load("user-prefs", false)->Get<std::string>("language", ""), "German") << "saved at once";
  // "Klingon" was never added to the localization, so neither the stored language nor the active
  // one moves, and the code still follows German.
  user->SetLanguage("Klingon");
  EXPECT_EQ(user->Language(), "German");
  EXPECT_EQ(localization.currentLanguage(), "German");
  EXPECT_EQ(user->LanguageCode(), "de");
}

TEST_F(UserPreferencesTest, SettingTheAvatarToItsValueDoesNotSave) {
  auto* user = UserPreferences::Instance();
  user->SetRateShowCount(4);  // stored, not saved
  user->SetAvatar("avatars/avatars_3.png");
  // The unsaved rate count serves as a probe. The store would no longer be dirty if setting an
  // equal avatar had saved it; here the equal value is just the default, never stored.
  EXPECT_TRUE(user->prefs().dirty());
  user->SetAvatar("avatars/avatars_1.png");
  EXPECT_FALSE(user->prefs().dirty());
  // Saving writes the whole store, so the new avatar carries the waiting rate count of 4 to disk
  // as well.
  EXPECT_EQ(Prefs::Load("user-prefs", false)->Get<int32_t>("rate_show_count", 0), 4);
}

TEST_F(UserPreferencesTest, TheDeviceIdIsOneGuidKept) {
  auto* user = UserPreferences::Instance();
  const std::string id = user->GetDeviceID();
  EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}"))) << id;
  // The first call creates the id and later calls must return the same one, whereas NewGuid
  // differs from call to call.
  EXPECT_EQ(user->GetDeviceID(), id);
  EXPECT_NE(UserPreferences::NewGuid(), UserPreferences::NewGuid());
}

TEST_F(UserPreferencesTest, OperatingSystemInfoCutsBeforeTheSlash) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"Android OS 13 / API-33 (TP1A)", "Android OS 13"},
      {"Linux 6.1 (Debian)", "Linux 6.1 (Debian)"},
      {"/etc", "/etc"},
      {"a/b", "a/b"},
      {"ab/c", "a"},
  };
  // The cut falls one character before the slash, which drops the space in "Android OS 13 /
  // API-33": the slash is at index 14 and 13 characters stay. In "ab/c" this leaves "a". When
  // nothing would be left, as in "a/b" or "/etc", the text is returned whole.
  for (const auto& c : cases) EXPECT_EQ(UserPreferences::OperationSystemInfoOf(c.in), c.out) << c.in;
}

TEST_F(UserPreferencesTest, TheStoreServerSideTakes901OfAThousandRecords) {
  auto* user = UserPreferences::Instance();
  auto queue = VodoZadud::SharedStores::Queue();
  // Emptied first, so the counts below concern only the 1000 records added here.
  queue->store().DeleteAll();
  for (int i = 0; i < 1000; ++i) queue->Add("k" + std::to_string(i), Value::Map({"event", "e", "n", i}));
  MapPtr batch = user->GetSyncEvents();
  ASSERT_EQ(batch->size(), 901u);
  EXPECT_EQ(batch->EntryAt(0).first.ToString(), "k0");
  // Only the records handed out in the batch are removed: 1000 less 901 leaves 99 for the next
  // round.
  user->RemoveSyncedEvents(*batch);
  EXPECT_EQ(queue->size(), 99u);
  EXPECT_EQ(Prefs::Load("user-prefs-sync", false)->GetData()->size(), 99u) << "saved";
}

TEST_F(UserPreferencesTest, AnOptionalPropertySetTwiceKeepsItsPlace) {
  auto* user = UserPreferences::Instance();
  user->AddOrUpdate_in_UserOptionalProperty("version", Value("1.0"));
  user->AddOrUpdate_in_UserOptionalProperty("tier", Value(3));
  // Updating an existing key replaces its value in place, so "version" stays ahead of "tier". Keys
  // and values are read as two parallel lists, which would no longer match if an update moved the
  // entry in just one of them.
  user->AddOrUpdate_in_UserOptionalProperty("version", Value("2.0"));
  EXPECT_EQ(user->UserOptionalProperty_Keys(), (std::vector<std::string>{"version", "tier"}));
  auto values = user->UserOptionalProperty_Values();
  ASSERT_EQ(values->size(), 2u);
  EXPECT_EQ((*values)[0].ToString(), "2.0");
  EXPECT_EQ((*values)[1].ToString(), "3");
}

TEST_F(UserPreferencesTest, WithAnalyticsOffUserPropertiesAreNotStored) {
  auto* user = UserPreferences::Instance();
  user->SetUserProperty("x", 5);
  EXPECT_TRUE(user->UserOptionalProperty_Keys().empty());
  AnalyticsManager::Instance()->enableAnalytics = true;
  // The same call as before, so only the analytics flag can explain why the property is stored
  // this time.
  user->SetUserProperty("x", 5);
  EXPECT_EQ(user->UserOptionalProperty_Keys(), std::vector<std::string>{"x"});
}

TEST_F(UserPreferencesTest, SavesOfOneOwnerKeepTheChangesOfAnother) {
  auto* user = UserPreferences::Instance();
  auto queue = VodoZadud::SharedStores::Queue();
  queue->Add("from-analytics", Value::Map({"event", "a"}));
  // The book store of the program and of the user preferences is one object.
  auto book = VodoZadud::SharedStores::Open("user-book-prefs", false);
  EXPECT_EQ(book.get(), user->bookPrefs.get());
  book->Set("book-state-single", Value(1));
  // Saving the user preferences also writes the book store and the event queue. With separate
  // copies in memory, this save would overwrite the other owner's additions with older data.
  user->Save();
  auto onDisk = Prefs::Load("user-prefs-sync", false);
  EXPECT_TRUE(onDisk->HasKey("from-analytics"));
  EXPECT_EQ(Prefs::Load("user-book-prefs", false)->Get<int32_t>("book-state-single", 0), 1);
}

TEST_F(UserPreferencesTest, AnUpdateSendsCurrentVersionAndMarksTheOldUser) {
  AnalyticsManager::Instance()->enableAnalytics = true;
  Engine::GameObject* go = Engine::GameObject::Create("analytics");
  // The object is inactive while the component is added, so enableAnalytics is already set when
  // activation starts the component.
  go->SetActive(false);
  go->AddComponent<NuvoraAnalytics>()->enableAnalytics = true;
  go->SetActive(true);
  EXPECT_EQ(QueuedEvents(QueueOnDisk()),
            (std::vector<std::string>{"app_install", "cohort", "Start_Version", "launch_first_time", "start_session"}));
  Restart();
  // Changed after the restart and before the preferences are used again, so the second launch sees
  // itself as an update.
  VodoZadud::AppSettings::appVersion = "1.3.0";
  AnalyticsManager::Instance()->enableAnalytics = true;
  go = Engine::GameObject::Create("analytics");
  go->SetActive(false);
  go->AddComponent<NuvoraAnalytics>()->enableAnalytics = true;
  go->SetActive(true);
  auto queued = QueueOnDisk();
  // The five records of the first launch are still queued; the update adds Current_Version at
  // index 5 and the session start at index 6, making seven.
  ASSERT_EQ(queued->size(), 7u);
  const Value current = queued->EntryAt(5).second;
  EXPECT_EQ(current.AsMap()->Get("event").ToString(), "Current_Version");
  MapPtr params = current.AsMap()->Get("params").AsMap();
  EXPECT_EQ(params->Get("Min_version").ToString(), "1.2.0");
  EXPECT_EQ(params->Get("version").ToString(), "1.3.0");
  const Value session = queued->EntryAt(6).second;
  EXPECT_EQ(session.AsMap()->Get("params").AsMap()->Get("session").ToString(), "2");
  auto* user = UserPreferences::Instance();
  EXPECT_TRUE(user->IsOldUser());
  EXPECT_EQ(user->appAllVersions(), (std::vector<std::string>{"1.2.0", "1.3.0"}));
  EXPECT_EQ(user->MinAppVersion(), "1.2.0");
  // The optional property "version" rides on every record from then on.
  EXPECT_EQ(session.AsMap()->Get("version").ToString(), "1.3.0");
}

TEST_F(UserPreferencesTest, AnUpgradeFromABuildWithoutTheFlagMarksTheOldUserAtOnce) {
  {
    // Builds the file an earlier build would leave: a session count but no old-user flag and no
    // version list. The inner scope drops this handle before the singleton opens the same store.
    auto user = Prefs::Load("user-prefs", false);
    user->Set("app-session", Value(5));
    user->Save();
  }
  auto* user = UserPreferences::Instance();
  EXPECT_TRUE(user->IsOldUser());
  // No earlier version was recorded, so a fixed text takes the place of a version number.
  EXPECT_EQ(user->MinAppVersion(), "old_version");
  EXPECT_EQ(user->Session(), 6);
}

TEST_F(UserPreferencesTest, ReEnablingCountsASessionOnlyAfterAMinute) {
  auto* user = UserPreferences::Instance();
  ASSERT_EQ(user->Session(), 1);
  struct Case {
    int gap;
    int added;
  } cases[] = {{30, 0}, {60, 0}, {61, 1}, {90, 1}};
  for (const auto& c : cases) {
    // Read again for each case because the count builds up over the table. The limit is strict: a
    // gap of 60 seconds adds nothing, 61 adds one.
    const int before = user->Session();
    user->SetEnabled(false);
    VodoZadud::UnixClock::Advance(c.gap);
    user->SetEnabled(true);
    EXPECT_EQ(user->Session(), before + c.added) << c.gap;
  }
}

TEST_F(UserPreferencesTest, ANewUserIsOneWithoutAnEarlierUserKeyOrMark) {
  auto* user = UserPreferences::Instance();
  EXPECT_TRUE(user->IsNewUser());
  // Asking the question also writes the answer, under a key that includes the app version, so each
  // version gets its own mark.
  EXPECT_TRUE(user->prefs().Get<bool>("new-user-1.2.0", false));
  EXPECT_TRUE(user->IsNewUser()) << "the mark is read back";
  Restart();
  VodoZadud::AppSettings::appVersion = "1.3.0";
  user = UserPreferences::Instance();
  // Version 1.3.0 has no mark yet, so the user key decides: someone who already has one is not
  // new.
  user->SetUserKey(std::string("k"));
  EXPECT_FALSE(user->IsNewUser());
  // The default is true, so only a false that was really written to disk can pass.
  EXPECT_FALSE(Prefs::Load("user-prefs", false)->Get<bool>("new-user-1.3.0", true)) << "saved";
}

TEST_F(UserPreferencesTest, TheStartDayStampsAreWrittenOnce) {
  using VodoZadud::MetricEvents;
  EXPECT_FALSE(MetricEvents::FirstStarted());
  // Passing false while nothing is stamped leaves the state as it was.
  MetricEvents::SetFirstStarted(false);
  EXPECT_FALSE(MetricEvents::FirstStarted());
  MetricEvents::SetFirstStarted(true);
  EXPECT_TRUE(MetricEvents::FirstStarted());
  // tm_yday counts from 0, so the stamp runs from 1 to 366 and 1 January is stored as 1.
  const int day = VodoZadud::UnixClock::LocalNow().tm_yday + 1;
  EXPECT_EQ(Prefs::Load("user-prefs", false)->Get<int32_t>("first_start_mertic", 0), day) << "saved";
  // Three days later the second call must keep the first day's stamp instead of writing the new
  // one.
  VodoZadud::UnixClock::Advance(3 * 86400);
  MetricEvents::SetFirstStarted(true);
  EXPECT_EQ(UserPreferences::Instance()->prefs().Get<int32_t>("first_start_mertic", 0), day);
  EXPECT_FALSE(MetricEvents::SecondStarted());
}

// The four values fit (weekday + day) / 7 + 1 in whole numbers: 6 and 1 give 7 / 7 + 1 = 2, while
// 3 and 366 give 369 / 7 + 1 = 53.
TEST_F(UserPreferencesTest, TheCohortWeekCountsFromTheFirstWeekday) {
  EXPECT_EQ(UserPreferences::CohortWeek(6, 1), 2);
  EXPECT_EQ(UserPreferences::CohortWeek(0, 1), 1);
  EXPECT_EQ(UserPreferences::CohortWeek(0, 7), 2);
  EXPECT_EQ(UserPreferences::CohortWeek(3, 366), 53);
}

TEST_F(UserPreferencesTest, TheDateIsWrittenInRussianGenitive) {
  EXPECT_EQ(UserPreferences::DateString(0), "1 Января 1970 года");
  // This moment is 22:13:20 UTC, so a time zone two hours ahead would already give the 15th, and
  // one behind UTC would put the zero above into 1969. The dates are therefore expected in UTC.
  EXPECT_EQ(UserPreferences::DateString(1700000000), "14 Ноября 2023 года");
}

}  // namespace
}  // namespace ServicesTest
