#pragma once
// Where the store server is and how this edition names itself to it. Set once at start-up
// (command line, environment) before the store client is created.

#include <string>

namespace VodoZadud {

struct StoreSettings {
  // The store server's base address (scheme, host, port, no trailing slash). No address is
  // built in: empty means nothing of the store runs.
  static std::string Url;
  // The store identifier of this edition: two digits, a hyphen, six letters and digits.
  static std::string STORE_NAME;
  static constexpr const char* kDefaultStoreName = "01-single";

  // The access key sent with every store request: the build's value unless replaced at start
  // (the environment). Never log or print it.
  static const std::string& AccessKey();
  static void SetAccessKey(std::string key);
  // The value the build was configured with (empty unless the build sets one).
  static std::string BuiltInAccessKey();

  // Whether a store identifier has the expected shape ("12-abc123").
  static bool IsValidStoreName(const std::string& name);
};

}  // namespace VodoZadud
