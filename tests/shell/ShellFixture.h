#pragma once
// A fresh app over a private folder for the shell's tests: user and store settings, an event
// system, the interface terms, and a manual clock of 1/64 s frames.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/input/EventSystem.h"
#include "engine/io/Folders.h"
#include "engine/platform/Localization.h"
#include "services/prefs/Preferences.h"
#include "services/prefs/UserPreferences.h"

namespace ShellTest {

constexpr float kDt = 1.0f / 64.0f;
inline int Frames(float seconds) { return static_cast<int>(seconds / kDt + 0.5f); }

// The app's data and cache folders in a fresh temporary folder, and no shared store open.
class PrivateFolders {
 public:
  PrivateFolders() = default;
  PrivateFolders(const PrivateFolders&) = delete;
  PrivateFolders& operator=(const PrivateFolders&) = delete;
  ~PrivateFolders() { Close(); }

  // Returns the folder.
  std::string Open(const std::string& prefix) {
    std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    dir_ = mkdtemp(tmpl.data());
    Engine::Folders::SetPersistentDataPath(dir_ + "/data");
    Engine::Folders::SetTemporaryCachePath(dir_ + "/cache");
    std::filesystem::create_directories(dir_ + "/data");
    std::filesystem::create_directories(dir_ + "/cache");
    VodoZadud::SharedStores::Forget();
    return dir_;
  }
  void Close() {
    if (dir_.empty()) return;
    VodoZadud::SharedStores::Forget();
    std::filesystem::remove_all(dir_);
    dir_.clear();
  }

 private:
  std::string dir_;
};

class ShellFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = folders_.Open("pb-shell");
    app_ = std::make_unique<Engine::App>();
    ASSERT_TRUE(Engine::Localization::Instance().Load(std::string(PB_SOURCE_DIR) + "/resources/localization"));
    Engine::Localization::Instance().SetCurrentLanguage("en");
    eventSystem = Engine::GameObject::Create("EventSystem")->AddComponent<Engine::EventSystem>();
    preferences = Engine::GameObject::Create("store")->AddComponent<VodoZadud::Preferences>();
  }

  void TearDown() override {
    app_.reset();
    folders_.Close();
  }

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) app_->Step(kDt);
  }
  void StepSeconds(float seconds) { Step(Frames(seconds)); }

  PrivateFolders folders_;
  std::string dir_;
  std::unique_ptr<Engine::App> app_;
  Engine::EventSystem* eventSystem = nullptr;
  VodoZadud::Preferences* preferences = nullptr;
};

}  // namespace ShellTest
