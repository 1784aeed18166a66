/*
 * Checks how Options takes the store's address, the store name and the access key from the command
 * line and from environment variables. Parse and ApplyEnvironment both write into an Options
 * object given by the caller and return an error text, or nothing on success. Applying the
 * environment first and the arguments second to the same object is what lets the command line
 * override. The environment belongs to the whole process, so the test that changes it clears its
 * variables at the end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/Options.h"

namespace {

// An accepted store name has two digits, a hyphen and six more characters, as in 42-abc123.
// 1-abc1234 has the same total length but a digit too few in front, and 12-abc12 is one short
// behind. For refused rows the last two columns are not compared.
TEST(StoreOptionsTest, StoreAddressAndName) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
    std::string store;
    std::string name;
  } cases[] = {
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
  };
  for (const auto& c : cases) {
    Options options;
    auto error = Options::Parse(c.args, options);
    std::string joined;
    // Only for the failure message, to show which arguments were parsed.
    for (const auto& a : c.args) joined += a + " ";
    EXPECT_EQ(!error.has_value(), c.ok) << joined << (error ? *error : "");
    if (c.ok) {
      EXPECT_EQ(options.store, c.store) << joined;
      EXPECT_EQ(options.storeName, c.name) << joined;
    }
  }
}

TEST(StoreOptionsTest, HelpListsTheStoreOptions) {
  const std::string usage = Options::Usage();
  for (const char* part : {"--store URL", "--store-name NAME", "PICTUREBOOK_STORE", "PICTUREBOOK_STORE_NAME",
                           "PICTUREBOOK_ACCESS_KEY"})
    EXPECT_NE(usage.find(part), std::string::npos) << part;
}

TEST(StoreOptionsTest, EnvironmentGivesTheKeyAndDefaultsAndNeverEchoesTheKey) {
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

  // The valid key is still set here, so the error about the address could leak it; the message has
  // to name the variable without showing the key.
  setenv("PICTUREBOOK_STORE", "not an address", 1);
  Options bad;
  auto error = Options::ApplyEnvironment(bad);
  ASSERT_TRUE(error.has_value());
  EXPECT_NE(error->find("PICTUREBOOK_STORE"), std::string::npos);
  EXPECT_EQ(error->find("EnvKey0123456789"), std::string::npos);
  // A valid address again, so that the errors below can come only from the key.
  setenv("PICTUREBOOK_STORE", "http://127.0.0.1:9", 1);
  // The accepted key has 16 characters. The first two are too short and too long (17); the last
  // two have 16 but contain a line break and a space.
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
  // Left set, these would reach any later test in this process that reads the environment.
  unsetenv("PICTUREBOOK_STORE");
  unsetenv("PICTUREBOOK_STORE_NAME");
  unsetenv("PICTUREBOOK_ACCESS_KEY");
}

}  // namespace
