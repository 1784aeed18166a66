#pragma once
// Which of our other apps are installed, so the promotion never offers one that is already on
// the device. Flags live in the store "user-prefs-advertising" keyed by package id; every write
// saves at once. After a store page was opened the tracker polls the installed-app table until
// no awaited app is pending.

#include <memory>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Routine.h"
#include "engine/platform/SignalHub.h"
#include "foundation/prefs/Prefs.h"

namespace NuvoraCore::Advertising {

class AdvertisingInstallApps : public Engine::Behaviour {
public:
    static constexpr const char* PrefsId = "user-prefs-advertising";
    static constexpr float CheckDelay = 1.0f;

    // Opened from the persistent folder on first use and kept.
    static Prefs::Data& UserPrefs();
    // Drops the kept store (a new run over other folders opens it again).
    static void ForgetUserPrefs();

    static bool GetAppIsWasBeenInstalled(const std::string& key);
    static void SetAppIsWasBeenInstalled(const std::string& key, bool value);
    static bool GetTaskIsActive(const std::string& key);
    static void SetTaskIsActive(const std::string& key, bool value);

    // Refreshes every "_isInstalled" flag of the table and announces each package id.
    static void CheckInstalledAppsWithoutTasks();

    void StartTrackDownloadAppFromStore(const std::string& appId);
    Engine::Routine CheckInstalledApps();

    bool isRoutineStarted() const { return _isRoutineStarted; }

    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void OnApplicationPause(bool paused) override;

private:
    static void SetFlag(const std::string& key, bool value);

    bool _isRoutineStarted = false;
    Engine::RoutineHandle _routine;
    Engine::SignalHandle _openingHandle = 0;
    static inline std::shared_ptr<Prefs::Data> _userPrefs;
};

} // namespace NuvoraCore::Advertising
