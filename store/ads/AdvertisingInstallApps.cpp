/*
 * Remembers per package id whether an app is installed and whether its installation is awaited,
 * and announces ids through AppInstalledSignal. A store-opening signal marks the app as awaited
 * and restarts one polling routine, which works through the marked ids until a whole pass finds
 * none. Start and each return from pause refresh the table's installed flags at once, without
 * regard to marks. All instances share one static preference store, so the marks outlive the
 * component, while the routine handle and its running flag belong to the instance.
 */
#include "store/ads/AdvertisingInstallApps.h"

#include "services/media/InstalledAppChecker.h"
#include "store/ads/AdSignals.h"

namespace NuvoraCore::Advertising {

namespace {
using Utils::AppChecker::InstalledAppChecker;
// Both suffixes are part of the stored keys: package "abc" uses "abc_isInstalled" and
// "abc_taskIsActive". Changing one makes flags already saved read as false.
constexpr const char* kInstalled = "_isInstalled";
constexpr const char* kTask = "_taskIsActive";
} // namespace

Prefs::Data& AdvertisingInstallApps::UserPrefs() {
    if (!_userPrefs) _userPrefs = Prefs::Load(PrefsId, false);
    return *_userPrefs;
}

// A reference obtained from UserPrefs() must not be used after this call, as the store may be
// gone.
void AdvertisingInstallApps::ForgetUserPrefs() { _userPrefs.reset(); }

void AdvertisingInstallApps::SetFlag(const std::string& key, bool value) {
    auto& prefs = UserPrefs();
    prefs.Set(key, Value(value));
    prefs.Save();
}

bool AdvertisingInstallApps::GetAppIsWasBeenInstalled(const std::string& key) {
    return UserPrefs().Get<bool>(key + kInstalled, false);
}

void AdvertisingInstallApps::SetAppIsWasBeenInstalled(const std::string& key, bool value) {
    SetFlag(key + kInstalled, value);
}

bool AdvertisingInstallApps::GetTaskIsActive(const std::string& key) {
    return UserPrefs().Get<bool>(key + kTask, false);
}

void AdvertisingInstallApps::SetTaskIsActive(const std::string& key, bool value) {
    SetFlag(key + kTask, value);
}

void AdvertisingInstallApps::CheckInstalledAppsWithoutTasks() {
    for (const auto& [name, packageId] : InstalledAppChecker::GetAppIds()) {
        (void)name;
        // An empty id would leave the bare suffix as the key.
        if (packageId.empty()) continue;
        // The flag is written before the signal goes out, so a listener reads the fresh state. The
        // signal is sent for absent apps too; listeners learn the outcome from the flag.
        SetAppIsWasBeenInstalled(packageId, InstalledAppChecker::CheckInstallApp(packageId));
        Engine::SignalHub::Get<AppInstalledSignal>().Dispatch(packageId);
    }
}

void AdvertisingInstallApps::StartTrackDownloadAppFromStore(const std::string& appId) {
    // An empty id marks nothing but still restarts the polling for ids marked earlier.
    if (!appId.empty()) SetTaskIsActive(appId, true);
    // The handle is stopped only while the flag says the routine runs; after a normal end or
    // OnDisable it is stale. Restarting loses no awaited app, because the marks are in the
    // preferences.
    if (_isRoutineStarted) {
        StopRoutine(_routine);
        _isRoutineStarted = false;
    }
    _routine = StartRoutine(CheckInstalledApps());
}

Engine::Routine AdvertisingInstallApps::CheckInstalledApps() {
    _isRoutineStarted = true;
    bool taskSeen = true;
    while (taskSeen) {
        taskSeen = false;
        // A fresh copy each pass: the table may change while the routine waits.
        const auto table = InstalledAppChecker::GetAppIds();
        for (const auto& [name, packageId] : table) {
            (void)name;
            // The wait comes before the filter, so skipped rows cost time too: a table of 10 rows
            // takes at least 10 seconds a pass.
            co_await Engine::WaitSeconds{CheckDelay};
            if (packageId.empty() || !GetTaskIsActive(packageId)) continue;
            // Set even when the app turns out to be installed below, so one more pass without
            // marks is needed before the loop ends.
            taskSeen = true;
            if (InstalledAppChecker::CheckInstallApp(packageId)) {
                SetAppIsWasBeenInstalled(packageId, true);
                // The mark is cleared before the dispatch, so listeners already see the task as
                // finished.
                SetTaskIsActive(packageId, false);
                Engine::SignalHub::Get<AppInstalledSignal>().Dispatch(packageId);
            } else {
                SetAppIsWasBeenInstalled(packageId, false);
            }
        }
    }
    _isRoutineStarted = false;
}

void AdvertisingInstallApps::OnEnable() {
    _openingHandle = Engine::SignalHub::Get<OpeningStoreSignal>().AddListener(
        this, [this](std::string appId) { StartTrackDownloadAppFromStore(appId); });
}

void AdvertisingInstallApps::OnDisable() {
    // Routines end with the component; the next store opening starts the polling anew.
    _isRoutineStarted = false;
    Engine::SignalHub::Get<OpeningStoreSignal>().RemoveListener(_openingHandle);
    _openingHandle = 0;
}

void AdvertisingInstallApps::Start() { CheckInstalledAppsWithoutTasks(); }

void AdvertisingInstallApps::OnApplicationPause(bool paused) {
    if (!paused) CheckInstalledAppsWithoutTasks();
}

} // namespace NuvoraCore::Advertising
