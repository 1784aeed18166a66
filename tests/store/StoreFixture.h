#pragma once
// A fresh app over private folders for the store's tests: persistent data, cache and
// streaming assets in one temporary folder, a pinned clock, a reachable network and the
// user's interface language set. Restart() ends the app's objects and opens new ones over the
// same folders, as a new run of the program would.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/App.h"
#include "engine/io/Folders.h"
#include "engine/net/WebRequest.h"
#include "engine/platform/DeviceInfo.h"
#include "foundation/formats/BOR.h"
#include "services/prefs/UnixClock.h"
#include "services/prefs/UserPreferences.h"
#include "store/catalogue/Data.h"

namespace StoreTest {

class StoreFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "pb-store-XXXXXX").string();
    root_ = mkdtemp(tmpl.data());
    Engine::Folders::UseRoot(root_);
    std::filesystem::create_directories(root_ + "/data");
    std::filesystem::create_directories(root_ + "/cache");
    std::filesystem::create_directories(root_ + "/assets");
    Engine::DeviceFacts facts;
    facts.screenWidth = 1024;
    facts.screenHeight = 768;
    Engine::DeviceInfo::Set(facts);
    Engine::DeviceInfo::SetReachabilityOverride(Engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    VodoZadud::Structure::Data::ResetRetinaSuffix();
    VodoZadud::UnixClock::Pin(1700000000);
    VodoZadud::SharedStores::Forget();
    app_ = std::make_unique<Engine::App>();
    SetLanguage("English");
  }

  void TearDown() override {
    app_.reset();
    VodoZadud::SharedStores::Forget();
    VodoZadud::UnixClock::Pin(std::nullopt);
    VodoZadud::Structure::Data::ResetRetinaSuffix();
    Engine::DeviceInfo::ClearReachabilityOverride();
    Engine::DeviceInfo::ResetToSystem();
    Engine::Folders::Reset();
    std::filesystem::remove_all(root_);
  }

  void Restart() {
    app_.reset();
    VodoZadud::SharedStores::Forget();
    app_ = std::make_unique<Engine::App>();
    SetLanguage("English");
  }

  static void SetLanguage(const std::string& name) {
    VodoZadud::UserPreferences::Instance()->prefs().Set("language", Value(name));
  }
  static void SetSession(int32_t session) {
    VodoZadud::UserPreferences::Instance()->prefs().Set("app-session", Value(session));
  }

  // Frames of `dt` seconds with network polling between them, until pred holds or maxFrames;
  // returns the frames stepped, or -1 when pred never held.
  template <class Pred>
  int StepUntil(Pred pred, float dt = 0.5f, int maxFrames = 400) {
    for (int i = 0; i < maxFrames; ++i) {
      if (pred()) return i;
      app_->Step(dt);
      Settle();
    }
    return pred() ? maxFrames : -1;
  }

  void Frames(int n, float dt) {
    for (int i = 0; i < n; ++i) {
      app_->Step(dt);
      Settle();
    }
  }

  // The manual clock runs far ahead of the wall clock, so between frames the loopback network
  // gets a little wall time to answer (bounded; a stalled request just uses it up).
  static void Settle() {
    auto& net = Engine::WebRequestManager::Instance();
    for (int i = 0; i < 8 && net.activeCount() > 0; ++i) net.Poll(5);
  }

  // Every file below the temporary root, relative to it.
  std::vector<std::string> AllFiles() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root_))
      if (e.is_regular_file()) out.push_back(std::filesystem::relative(e.path(), root_).string());
    return out;
  }

  std::string root_;
  std::unique_ptr<Engine::App> app_;
};

// A catalogue of one locale "en" with books of the given keys; every title is `title`.
inline Value CatalogueOf(const std::vector<std::string>& keys, const std::string& title) {
  auto books = std::make_shared<ValueList>();
  for (const auto& k : keys) books->push_back(Value::Map({"key", k, "title", title, "version", 3}));
  return Value::Map({"locales", Value::Map({"en", Value::Map({"books", Value(books)})})});
}

inline std::vector<uint8_t> CatalogueBytes(const std::vector<std::string>& keys, const std::string& title) {
  return BOR::Encode(CatalogueOf(keys, title));
}

}  // namespace StoreTest
