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

TEST(OptionsTest, HelpListsTheNewOptions) {
  const std::string usage = Options::Usage();
  EXPECT_NE(usage.find("--analytics URL"), std::string::npos);
  EXPECT_NE(usage.find("--platform WORD"), std::string::npos);
  EXPECT_NE(usage.find("PICTUREBOOK_ANALYTICS"), std::string::npos);
  EXPECT_NE(usage.find("PICTUREBOOK_PLATFORM"), std::string::npos);
}

}  // namespace
