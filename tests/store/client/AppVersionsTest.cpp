#include <gtest/gtest.h>

#include "services/analytics/AnalyticsManager.h"
#include "tests/store/client/StoreClientFixture.h"

namespace StoreTest {
namespace {

using VodoZadud::AppVersion;
using VodoZadud::AppVersions;

AppVersions With(std::initializer_list<std::pair<const char*, const char*>> records) {
  AppVersions v;
  auto list = std::make_shared<ValueList>();
  for (const auto& [version, platform] : records)
    list->push_back(Value::Map({"version", version, "platform", platform}));
  v.FillVersions(*list);
  return v;
}

TEST_F(StoreClientFixture, VersionNumbersAndNewness) {
  EXPECT_EQ(AppVersions::app_version(), 160);
  struct Number {
    const char* text;
    int32_t n;
  } numbers[] = {{"1.6.0", 160}, {"1.10.0", 1100}, {"1.9.9", 199}, {"abc", 0}, {"", 0}, {"1.x", 0}, {"160", 160}};
  for (const Number& c : numbers) EXPECT_EQ(AppVersions::NumberOf(c.text), c.n) << c.text;

  struct Case {
    AppVersions versions;
    bool isNew;
    int32_t min;
  } cases[] = {
      {With({}), true, 160},
      {With({{"1.0.0", "ios"}, {"1.6.0", "android"}}), true, 160},
      {With({{"1.5.0", "android"}}), false, 150},
      {With({{"1.7.0", "android"}}), true, 160},
      // Compared component by component: 1.5.10 is older than 1.6.0 though its squashed
      // number is larger.
      {With({{"1.5.10", "android"}}), false, 1510},
      {With({{"1.10.0", "android"}}), true, 160},
      // The squashed number the client registers with.
      {With({{"150", "android"}}), false, 150},
      {With({{"junk", "android"}}), false, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.versions.CheckVersionThisOrGreater(), c.isNew) << c.versions.GetMinVersionText();
    EXPECT_EQ(c.versions.versionThisOrGreater, c.isNew);
    EXPECT_EQ(c.versions.GetMinVersion(), c.min);
  }
  // Elements that are not maps are skipped; missing fields take their defaults.
  AppVersions v;
  v.FillVersions(ValueList{Value(3), Value::Map({"platform", "android"})});
  ASSERT_EQ(v.list.size(), 1u);
  EXPECT_EQ(v.list[0].version, "0");
}

TEST_F(StoreClientFixture, NewnessIsReportedOnceAndThenOnlyWhenItChanges) {
  StartAnalytics("");
  auto* client = RegisteredClient();
  auto& versions = client->appVersions;
  ASSERT_TRUE(StepUntil([&] { return versions.versionsLoaded; }, 0.1f, 300));
  // The registration recorded this version: the user is new.
  EXPECT_TRUE(User().prefs().HasKey("user_isNewSet_160"));
  EXPECT_TRUE(User().prefs().Get<bool>("user_isNewSet_160", false));
  const std::size_t eventsBefore = server_->events().size() + VodoZadud::SharedStores::Queue()->size();
  EXPECT_GE(eventsBefore, 1u);

  // The same list again: nothing new.
  versions.VersionMetrics();
  EXPECT_EQ(server_->events().size() + VodoZadud::SharedStores::Queue()->size(), eventsBefore);

  // An older Android record arrives: the user is no longer new, reported once.
  server_->AddVersionRecord("1.2.0", "android");
  versions.LoadVersions(*client);
  ASSERT_TRUE(StepUntil([&] { return !User().prefs().Get<bool>("user_isNewSet_160", true); }, 0.1f, 300));
  ASSERT_TRUE(StepUntil([&] { return VodoZadud::SharedStores::Queue()->size() == 0; }, 0.1f, 300));
  int changes = 0, firsts = 0;
  for (const Value& e : server_->events()) {
    const std::string name = e.AsMap()->Get("event").ToString();
    changes += name == "user_change_to_notNew";
    firsts += name == "user_isNew";
    if (name == "user_change_to_notNew") {
      const Value params = e.AsMap()->Get("params");
      ASSERT_TRUE(params.IsMap());
      EXPECT_EQ(params.AsMap()->Get("CurrentAppVersion").AsInt(), 160);
      EXPECT_EQ(params.AsMap()->Get("MinVersion").AsInt(), 120);
    }
  }
  EXPECT_EQ(firsts, 1);
  EXPECT_EQ(changes, 1);
  // Saved for the next run.
  EXPECT_TRUE(Value(User().prefs()["AppVersions"]).IsList());
}

}  // namespace
}  // namespace StoreTest
