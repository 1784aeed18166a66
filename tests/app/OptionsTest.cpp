#include "app/Options.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

TEST(OptionsTest, AnalyticsAddressAndPlatformWord) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
    std::string analytics;
    std::string platform;
  } cases[] = {
      {{}, true, "", "android"},
      {{"--analytics", "http://127.0.0.1:8080/api/"}, true, "http://127.0.0.1:8080/api/", "android"},
      {{"--analytics", "https://stats.example.org/v2/api/", "--platform", "ios"}, true,
       "https://stats.example.org/v2/api/", "ios"},
      {{"--analytics", "http://127.0.0.1/api"}, false, "", ""},
      {{"--analytics", "ftp://host/api/"}, false, "", ""},
      {{"--analytics", "http:///api/"}, false, "", ""},
      {{"--analytics", "http://host/api/?x=1#/api/"}, false, "", ""},
      {{"--analytics", "http://host/a b/api/"}, false, "", ""},
      {{"--analytics"}, false, "", ""},
      {{"--platform", ""}, false, "", ""},
      {{"--platform", "a;rm"}, false, "", ""},
      {{"--platform"}, false, "", ""},
  };
  for (const auto& c : cases) {
    Options options;
    auto error = Options::Parse(c.args, options);
    std::string joined;
    for (const auto& a : c.args) joined += a + " ";
    EXPECT_EQ(!error.has_value(), c.ok) << joined << (error ? *error : "");
    if (c.ok) {
      EXPECT_EQ(options.analytics, c.analytics) << joined;
      EXPECT_EQ(options.platform, c.platform) << joined;
    }
  }
}

TEST(OptionsTest, TheEnvironmentGivesDefaultsThatTheCommandLineOverrides) {
  setenv("PICTUREBOOK_ANALYTICS", "http://127.0.0.1:9/api/", 1);
  setenv("PICTUREBOOK_PLATFORM", "desktop", 1);
  Options options;
  EXPECT_FALSE(Options::ApplyEnvironment(options).has_value());
  EXPECT_EQ(options.analytics, "http://127.0.0.1:9/api/");
  EXPECT_EQ(options.platform, "desktop");
  EXPECT_FALSE(Options::Parse({"--platform", "ios"}, options).has_value());
  EXPECT_EQ(options.platform, "ios");
  setenv("PICTUREBOOK_ANALYTICS", "not an address", 1);
  Options bad;
  EXPECT_TRUE(Options::ApplyEnvironment(bad).has_value());
  unsetenv("PICTUREBOOK_ANALYTICS");
  unsetenv("PICTUREBOOK_PLATFORM");
}

TEST(OptionsTest, StoreAndTimeServiceAddresses) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
    std::string store;
    std::string timeService;
  } cases[] = {
      {{}, true, "", ""},
      {{"--store", "http://127.0.0.1:8000"}, true, "http://127.0.0.1:8000", ""},
      {{"--store", "https://books.example.org/api", "--time-service", "https://time.example.org"}, true,
       "https://books.example.org/api", "https://time.example.org"},
      {{"--store", "ftp://host"}, false, "", ""},
      {{"--store", "http://"}, false, "", ""},
      {{"--store", "http://host/a b"}, false, "", ""},
      {{"--time-service", "https://t.example.org/?x=1"}, false, "", ""},
      {{"--time-service"}, false, "", ""},
      {{"--store"}, false, "", ""},
  };
  for (const auto& c : cases) {
    Options options;
    auto error = Options::Parse(c.args, options);
    std::string joined;
    for (const auto& a : c.args) joined += a + " ";
    EXPECT_EQ(!error.has_value(), c.ok) << joined << (error ? *error : "");
    if (c.ok) {
      EXPECT_EQ(options.store, c.store) << joined;
      EXPECT_EQ(options.timeService, c.timeService) << joined;
    }
  }
  setenv("PICTUREBOOK_STORE", "http://127.0.0.1:9/store", 1);
  setenv("PICTUREBOOK_TIME_SERVICE", "http://127.0.0.1:9/time", 1);
  Options options;
  EXPECT_FALSE(Options::ApplyEnvironment(options).has_value());
  EXPECT_EQ(options.store, "http://127.0.0.1:9/store");
  EXPECT_EQ(options.timeService, "http://127.0.0.1:9/time");
  EXPECT_FALSE(Options::Parse({"--time-service", "https://t.example.org"}, options).has_value());
  EXPECT_EQ(options.timeService, "https://t.example.org");
  setenv("PICTUREBOOK_TIME_SERVICE", "nonsense", 1);
  Options bad;
  EXPECT_TRUE(Options::ApplyEnvironment(bad).has_value());
  unsetenv("PICTUREBOOK_STORE");
  unsetenv("PICTUREBOOK_TIME_SERVICE");
  const std::string usage = Options::Usage();
  EXPECT_NE(usage.find("--store URL"), std::string::npos);
  EXPECT_NE(usage.find("--time-service URL"), std::string::npos);
}

TEST(OptionsTest, ConsentFromTheCommandLineOrTheEnvironment) {
  Options plain;
  EXPECT_FALSE(Options::Parse({"--frames", "3"}, plain).has_value());
  EXPECT_FALSE(plain.acceptPrivacy);
  Options given;
  EXPECT_FALSE(Options::Parse({"--accept-privacy"}, given).has_value());
  EXPECT_TRUE(given.acceptPrivacy);
  setenv("PICTUREBOOK_ACCEPT_PRIVACY", "1", 1);
  Options fromEnv;
  EXPECT_FALSE(Options::ApplyEnvironment(fromEnv).has_value());
  EXPECT_TRUE(fromEnv.acceptPrivacy);
  setenv("PICTUREBOOK_ACCEPT_PRIVACY", "yes please", 1);
  Options bad;
  EXPECT_TRUE(Options::ApplyEnvironment(bad).has_value());
  unsetenv("PICTUREBOOK_ACCEPT_PRIVACY");
  const std::string usage = Options::Usage();
  EXPECT_NE(usage.find("--accept-privacy"), std::string::npos);
  EXPECT_NE(usage.find("PICTUREBOOK_ACCEPT_PRIVACY"), std::string::npos);
  EXPECT_NE(usage.find("key escape"), std::string::npos);
}

TEST(OptionsTest, HelpListsTheNewOptions) {
  const std::string usage = Options::Usage();
  EXPECT_NE(usage.find("--analytics URL"), std::string::npos);
  EXPECT_NE(usage.find("--platform WORD"), std::string::npos);
  EXPECT_NE(usage.find("PICTUREBOOK_ANALYTICS"), std::string::npos);
  EXPECT_NE(usage.find("PICTUREBOOK_PLATFORM"), std::string::npos);
}

}  // namespace
