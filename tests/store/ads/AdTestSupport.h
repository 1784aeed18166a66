#pragma once
// A fresh app over a private folder for the advertising tests: persistent, cache and resource
// folders under one temporary root, a reachable network, no signal listeners left from an
// earlier test, and the user's interface language.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/App.h"
#include "engine/io/Folders.h"
#include "engine/platform/DeviceInfo.h"
#include "engine/platform/SignalHub.h"
#include "services/connectivity/InternetChecker.h"
#include "services/prefs/AppSettings.h"
#include "services/prefs/SyncQueue.h"
#include "services/prefs/UserPreferences.h"

namespace AdTests {

class AdFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "pb-ads-XXXXXX").string();
        root_ = mkdtemp(tmpl.data());
        Engine::Folders::SetPersistentDataPath(root_ + "/data");
        Engine::Folders::SetTemporaryCachePath(root_ + "/cache");
        Engine::Folders::SetResourcesPath(root_ + "/resources");
        std::filesystem::create_directories(root_ + "/data");
        Engine::DeviceInfo::SetReachabilityOverride(
            Engine::NetworkReachability::ReachableViaLocalAreaNetwork);
        savedPlatform_ = VodoZadud::AppSettings::platform;
        savedProbe_ = NuvoraCore::Utils::InternetConnection::InternetChecker::Google204;
        Engine::SignalHub::Reset();
        VodoZadud::SharedStores::Forget();
        app_ = std::make_unique<Engine::App>();
    }

    void TearDown() override {
        app_.reset();
        Engine::SignalHub::Reset();
        VodoZadud::SharedStores::Forget();
        VodoZadud::AppSettings::platform = savedPlatform_;
        NuvoraCore::Utils::InternetConnection::InternetChecker::Google204 = savedProbe_;
        Engine::DeviceInfo::ClearReachabilityOverride();
        Engine::Folders::Reset();
        std::filesystem::remove_all(root_);
    }

    // A new run of the program over the same folders.
    void Restart() {
        app_.reset();
        Engine::SignalHub::Reset();
        VodoZadud::SharedStores::Forget();
        app_ = std::make_unique<Engine::App>();
    }

    void SetLanguage(const std::string& language) {
        VodoZadud::UserPreferences::Instance()->prefs().Set("language", Value(language));
    }

    // Every regular file below the root, relative to it.
    std::vector<std::string> FilesBelowRoot() const {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::recursive_directory_iterator(root_))
            if (e.is_regular_file())
                out.push_back(std::filesystem::relative(e.path(), root_).string());
        return out;
    }

    std::string data() const { return root_ + "/data"; }

    std::string root_;
    std::string savedPlatform_;
    std::string savedProbe_;
    std::unique_ptr<Engine::App> app_;
};

} // namespace AdTests
