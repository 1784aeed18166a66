#pragma once
// A fresh app over a private folder for the services' tests, with a pinned clock, known
// device facts and a reachable network. Restart() ends the app's objects and opens new ones
// over the same folder, as a new run of the program would.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/io/Folders.h"
#include "engine/net/WebRequest.h"
#include "engine/platform/DeviceInfo.h"
#include "foundation/prefs/Prefs.h"
#include "services/analytics/AnalyticsManager.h"
#include "services/analytics/NuvoraAnalytics.h"
#include "services/prefs/AppSettings.h"
#include "services/prefs/SyncQueue.h"
#include "services/prefs/UnixClock.h"
#include "services/prefs/UserPreferences.h"

namespace ServicesTest {

class ServicesFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "pb-services-XXXXXX").string();
    dir_ = mkdtemp(tmpl.data());
    Engine::Folders::SetPersistentDataPath(dir_ + "/data");
    Engine::Folders::SetTemporaryCachePath(dir_ + "/cache");
    std::filesystem::create_directories(dir_ + "/data");
    std::filesystem::create_directories(dir_ + "/cache");
    Engine::DeviceFacts facts;
    facts.deviceModel = "Test Board";
    facts.operatingSystem = "Linux 6.1 (Test)";
    facts.systemMemorySize = 2048;
    facts.screenWidth = 800;
    facts.screenHeight = 600;
    facts.systemLanguage = "German";
    facts.graphicsDeviceName = "Test GPU";
    Engine::DeviceInfo::Set(facts);
    Engine::DeviceInfo::SetReachabilityOverride(Engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    VodoZadud::UnixClock::Pin(1700000000);
    savedVersion_ = VodoZadud::AppSettings::appVersion;
    VodoZadud::AppSettings::appVersion = "1.2.0";
    VodoZadud::AppSettings::analyticsUrl.clear();
    VodoZadud::SharedStores::Forget();
    app_ = std::make_unique<Engine::App>();
  }

  void TearDown() override {
    app_.reset();
    VodoZadud::SharedStores::Forget();
    VodoZadud::UnixClock::Pin(std::nullopt);
    VodoZadud::AppSettings::appVersion = savedVersion_;
    Engine::DeviceInfo::ClearReachabilityOverride();
    Engine::DeviceInfo::ResetToSystem();
    std::filesystem::remove_all(dir_);
  }

  // A new run over the same folder: every object goes, unsaved changes with them.
  void Restart() {
    app_.reset();
    VodoZadud::SharedStores::Forget();
    app_ = std::make_unique<Engine::App>();
  }

  // The facade switched on and our client on an object of its own, as the start-up scene has
  // them; creating the client creates the user preferences.
  NuvoraAnalytics* StartAnalytics(const std::string& url) {
    AnalyticsManager::Instance()->enableAnalytics = true;
    Engine::GameObject* go = Engine::GameObject::Create("analytics");
    go->SetActive(false);
    auto* client = go->AddComponent<NuvoraAnalytics>();
    client->enableAnalytics = true;
    client->SetUrl(url);
    go->SetActive(true);
    return client;
  }

  // The records of the queue file as it is on disk.
  MapPtr QueueOnDisk() const {
    auto store = Prefs::Load("user-prefs-sync", false);
    return std::make_shared<ValueMap>(*store->GetData());
  }

  // Frames of `dt` seconds with network polling between them, until pred holds or maxFrames.
  template <class Pred>
  bool StepUntil(Pred pred, float dt = 0.5f, int maxFrames = 400) {
    for (int i = 0; i < maxFrames; ++i) {
      if (pred()) return true;
      app_->Step(dt);
      Engine::WebRequestManager::Instance().Poll(10);
    }
    return pred();
  }

  void Frames(int n, float dt) {
    for (int i = 0; i < n; ++i) {
      app_->Step(dt);
      Engine::WebRequestManager::Instance().Poll(5);
    }
  }

  std::string dir_;
  std::string savedVersion_;
  std::unique_ptr<Engine::App> app_;
};

}  // namespace ServicesTest
