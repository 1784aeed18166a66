/*
 * Checks how command-line words and PICTUREBOOK_ environment variables become an Options object,
 * and which values are refused. Parse and ApplyEnvironment both write into an object the caller
 * passes and return an error text only on failure, so an empty optional means success. Tables of
 * argument lists go through one helper, while the environment tests apply the variables first and
 * parse words into the same object afterwards, because the later write wins. The process
 * environment is shared by the tests, so those that set variables unset them at the end.
 */
#include "app/Options.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Each case's arguments: a bad one is refused, a good one gives the two fields as listed.
struct Case {
  // The words as Parse takes them, without a program name; an empty list is a bare command line
  // and shows the defaults.
  std::vector<std::string> args;
  bool ok;
  // Compared only when ok is true, so refused cases leave both strings empty.
  std::string first;
  std::string second;
};

// The member pointers choose which two string fields a table checks, so one loop serves addresses,
// names and the platform word alike.
void ExpectParses(const std::vector<Case>& cases, std::string Options::*first, std::string Options::*second) {
  for (const auto& c : cases) {
    // A fresh object for each case keeps a value from an earlier row from passing as a default.
    Options options;
    auto error = Options::Parse(c.args, options);
    std::string joined;
    for (const auto& arg : c.args) joined += arg + " ";
    // The joined words tell which row failed, and the parser's own message is added when a row
    // that should pass was refused.
    EXPECT_EQ(!error.has_value(), c.ok) << joined << (error ? *error : "");
    if (c.ok) {
      EXPECT_EQ(options.*first, c.first) << joined;
      EXPECT_EQ(options.*second, c.second) << joined;
    }
  }
}

TEST(OptionsTest, AnalyticsAddressAndPlatformWord) {
  ExpectParses({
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
  }, &Options::analytics, &Options::platform);
}

TEST(OptionsTest, TheEnvironmentGivesDefaultsThatTheCommandLineOverrides) {
  // The last argument 1 replaces a value inherited from the shell, so the result does not depend
  // on where the test runs.
  setenv("PICTUREBOOK_ANALYTICS", "http://127.0.0.1:9/api/", 1);
  setenv("PICTUREBOOK_PLATFORM", "desktop", 1);
  Options options;
  EXPECT_FALSE(Options::ApplyEnvironment(options).has_value());
  EXPECT_EQ(options.analytics, "http://127.0.0.1:9/api/");
  EXPECT_EQ(options.platform, "desktop");
  // Must come after ApplyEnvironment on the same object; in the reverse order "desktop" would
  // replace "ios".
  EXPECT_FALSE(Options::Parse({"--platform", "ios"}, options).has_value());
  EXPECT_EQ(options.platform, "ios");
  setenv("PICTUREBOOK_ANALYTICS", "not an address", 1);
  Options bad;
  EXPECT_TRUE(Options::ApplyEnvironment(bad).has_value());
  // Left set, the malformed address would make ApplyEnvironment fail in later tests of the same
  // process.
  unsetenv("PICTUREBOOK_ANALYTICS");
  unsetenv("PICTUREBOOK_PLATFORM");
}

TEST(OptionsTest, StoreAndTimeServiceAddresses) {
  ExpectParses({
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
  }, &Options::store, &Options::timeService);
  setenv("PICTUREBOOK_STORE", "http://127.0.0.1:9/store", 1);
  setenv("PICTUREBOOK_TIME_SERVICE", "http://127.0.0.1:9/time", 1);
  Options options;
  EXPECT_FALSE(Options::ApplyEnvironment(options).has_value());
  EXPECT_EQ(options.store, "http://127.0.0.1:9/store");
  EXPECT_EQ(options.timeService, "http://127.0.0.1:9/time");
  EXPECT_FALSE(Options::Parse({"--time-service", "https://t.example.org"}, options).has_value());
  EXPECT_EQ(options.timeService, "https://t.example.org");
  // The store variable still holds a valid address here, so the refusal comes from the time
  // service alone.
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
  // An unrelated option must not count as consent.
  EXPECT_FALSE(Options::Parse({"--frames", "3"}, plain).has_value());
  EXPECT_FALSE(plain.acceptPrivacy);
  Options given;
  // The flag stands alone and takes no value.
  EXPECT_FALSE(Options::Parse({"--accept-privacy"}, given).has_value());
  EXPECT_TRUE(given.acceptPrivacy);
  setenv("PICTUREBOOK_ACCEPT_PRIVACY", "1", 1);
  Options fromEnv;
  EXPECT_FALSE(Options::ApplyEnvironment(fromEnv).has_value());
  EXPECT_TRUE(fromEnv.acceptPrivacy);
  // A value that is not understood is an error instead of silently meaning no consent.
  setenv("PICTUREBOOK_ACCEPT_PRIVACY", "yes please", 1);
  Options bad;
  EXPECT_TRUE(Options::ApplyEnvironment(bad).has_value());
  unsetenv("PICTUREBOOK_ACCEPT_PRIVACY");
  const std::string usage = Options::Usage();
  EXPECT_NE(usage.find("--accept-privacy"), std::string::npos);
  EXPECT_NE(usage.find("PICTUREBOOK_ACCEPT_PRIVACY"), std::string::npos);
  // The usage text also covers script steps, here the key step.
  EXPECT_NE(usage.find("key escape"), std::string::npos);
}

TEST(OptionsTest, HelpListsTheNewOptions) {
  const std::string usage = Options::Usage();
  // The placeholder word is part of the searched text, so the help must also show that the option
  // takes a value.
  EXPECT_NE(usage.find("--analytics URL"), std::string::npos);
  EXPECT_NE(usage.find("--platform WORD"), std::string::npos);
  EXPECT_NE(usage.find("PICTUREBOOK_ANALYTICS"), std::string::npos);
  EXPECT_NE(usage.find("PICTUREBOOK_PLATFORM"), std::string::npos);
}

// Unlike the analytics address, a store address may not end in a slash. The names that pass have
// two digits, a dash and six characters, as in "42-abc123"; "1-abc1234" is one digit short and
// "12-abc12" one character short, while "12-../../x" would bring path segments into the name.
TEST(OptionsTest, StoreAddressAndName) {
  ExpectParses({
      {{}, true, "", "01-single"},
      {{"--store", "http://127.0.0.1:8000"}, true, "http://127.0.0.1:8000", "01-single"},
      {{"--store", "https://store.example.org/v1", "--store-name", "42-abc123"}, true,
       "https://store.example.org/v1", "42-abc123"},
      {{"--store", "http://127.0.0.1:8000/"}, false, "", ""},
      {{"--store", "ftp://host"}, false, "", ""},
      {{"--store", "http://"}, false, "", ""},
      {{"--store", "http://host/a b"}, false, "", ""},
      {{"--store", "http://host?x=1"}, false, "", ""},
      {{"--store"}, false, "", ""},
      {{"--store-name", "1-abc1234"}, false, "", ""},
      {{"--store-name", "12-abc12"}, false, "", ""},
      {{"--store-name", "12-../../x"}, false, "", ""},
      {{"--store-name", "ab-abc123"}, false, "", ""},
      {{"--store-name"}, false, "", ""},
  }, &Options::store, &Options::storeName);
}

TEST(OptionsTest, HelpListsTheStoreOptions) {
  const std::string usage = Options::Usage();
  // The access key is looked for by its variable name only, as it has no option.
  for (const char* part : {"--store URL", "--store-name NAME", "PICTUREBOOK_STORE", "PICTUREBOOK_STORE_NAME",
                           "PICTUREBOOK_ACCESS_KEY"})
    EXPECT_NE(usage.find(part), std::string::npos) << part;
}

TEST(OptionsTest, EnvironmentGivesTheKeyAndDefaultsAndNeverEchoesTheKey) {
  setenv("PICTUREBOOK_STORE", "http://127.0.0.1:9", 1);
  setenv("PICTUREBOOK_STORE_NAME", "07-xyz789", 1);
  setenv("PICTUREBOOK_ACCESS_KEY", "EnvKey0123456789", 1);
  Options options;
  EXPECT_FALSE(Options::ApplyEnvironment(options).has_value());
  EXPECT_EQ(options.store, "http://127.0.0.1:9");
  EXPECT_EQ(options.storeName, "07-xyz789");
  EXPECT_EQ(options.accessKey, "EnvKey0123456789");
  // The command line wins.
  EXPECT_FALSE(Options::Parse({"--store", "http://other.example"}, options).has_value());
  EXPECT_EQ(options.store, "http://other.example");

  setenv("PICTUREBOOK_STORE", "not an address", 1);
  Options bad;
  auto error = Options::ApplyEnvironment(bad);
  ASSERT_TRUE(error.has_value());
  EXPECT_NE(error->find("PICTUREBOOK_STORE"), std::string::npos);
  // A valid key is set while the store address fails, so this proves that an error about another
  // variable does not leak it.
  EXPECT_EQ(error->find("EnvKey0123456789"), std::string::npos);
  // Makes the store valid again, so that each failure in the loop is due to the key.
  setenv("PICTUREBOOK_STORE", "http://127.0.0.1:9", 1);
  // The accepted key has 16 characters. The first two values have 6 and 17; the other two have
  // exactly 16 but contain a line break or a space, so a length check alone would pass them.
  for (const char* wrong : {"short1", "EnvKey0123456789x", "EnvKey01234567\n9", "EnvKey 123456789"}) {
    setenv("PICTUREBOOK_ACCESS_KEY", wrong, 1);
    Options o;
    auto e = Options::ApplyEnvironment(o);
    ASSERT_TRUE(e.has_value()) << wrong;
    EXPECT_EQ(e->find(wrong), std::string::npos);
    // A refused key must not stay behind in the options.
    EXPECT_TRUE(o.accessKey.empty());
  }
  // No command-line word carries the key.
  Options noFlag;
  EXPECT_TRUE(Options::Parse({"--access-key", "x"}, noFlag).has_value());
  unsetenv("PICTUREBOOK_STORE");
  unsetenv("PICTUREBOOK_STORE_NAME");
  unsetenv("PICTUREBOOK_ACCESS_KEY");
}

}  // namespace

namespace {

// Here the path is free: both "/promo" and a bare "/" pass, but another scheme, a query or a space
// is refused.
TEST(OptionsTest, TheAdvertisingDocumentsAddress) {
  ExpectParses({
      {{}, true, "", "android"},
      {{"--ads", "http://127.0.0.1:8080/promo"}, true, "http://127.0.0.1:8080/promo", "android"},
      {{"--ads", "https://promo.example.org/", "--platform", "ios"}, true, "https://promo.example.org/", "ios"},
      {{"--ads", "file:///etc/promo"}, false, "", ""},
      {{"--ads", "https://promo.example.org/?key=apps"}, false, "", ""},
      {{"--ads", "https://promo.example.org/a b"}, false, "", ""},
      {{"--ads"}, false, "", ""},
  }, &Options::ads, &Options::platform);

  setenv("PICTUREBOOK_ADS", "http://127.0.0.1:9/promo", 1);
  Options fromEnv;
  EXPECT_FALSE(Options::ApplyEnvironment(fromEnv).has_value());
  EXPECT_EQ(fromEnv.ads, "http://127.0.0.1:9/promo");
  EXPECT_FALSE(Options::Parse({"--ads", "http://127.0.0.1:10/other"}, fromEnv).has_value());
  EXPECT_EQ(fromEnv.ads, "http://127.0.0.1:10/other") << "the command line wins";
  // A host name without a scheme is not enough.
  setenv("PICTUREBOOK_ADS", "promo.example.org", 1);
  Options bad;
  EXPECT_TRUE(Options::ApplyEnvironment(bad).has_value());
  unsetenv("PICTUREBOOK_ADS");

  const std::string usage = Options::Usage();
  EXPECT_NE(usage.find("--ads URL"), std::string::npos);
  EXPECT_NE(usage.find("PICTUREBOOK_ADS"), std::string::npos);
}

}  // namespace
