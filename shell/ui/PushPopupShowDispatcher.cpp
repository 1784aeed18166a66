/*
 * Shows a download banner for a promoted app once the main menu has loaded. Awake registers for
 * the menu and scene signals; OnStart then asks for the ad containers under its key, and
 * InitBannerAndButton checks the answer and puts up the banner. A start-scene change after the
 * menu was reached destroys the banner component and this dispatcher.
 */
#include "shell/ui/PushPopupShowDispatcher.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/ui/RectTransform.h"
#include "services/media/InstalledAppChecker.h"
#include "services/prefs/UnixClock.h"
#include "shell/scenes/BookEditorAPIHandler.h"
#include "shell/scenes/ScenesManager.h"
#include "shell/ui/AdBannerQZB.h"
#include "shell/ui/AdBannersPopupLoader.h"
#include "store/ads/PreOrderQZBRelease.h"

namespace Scripts::Advertising {

namespace {
using NuvoraCore::Advertising::AdContainerListPtr;
using NuvoraCore::Advertising::WaitAdContainers;
} // namespace

void PushPopupShowDispatcher::Awake() {
    _moments.Add(BookEditorAPIHandler::MainMenuLoaded(), this, [this] { OnStart(); });
    _moments.Add(ScenesManager::onStartSceneChange(), this, [this] { DestroyView(); });
}

void PushPopupShowDispatcher::OnDestroy() {
    _moments.RemoveAll();
    // This handle is not kept in _moments, so it needs its own removal.
    Engine::SignalHub::Get<WaitAdContainers>().RemoveListener(_waitHandle);
}

bool PushPopupShowDispatcher::IsInstalled() const {
    return NuvoraCore::Utils::AppChecker::InstalledAppChecker::CheckInstallApp(_checkedAppName);
}

void PushPopupShowDispatcher::OnStart() {
    _wasBeenInMainMenu = true;
    const std::string key = jsonKeyPreOrder.keyName;
    // Returning here keeps the menu listener, so the key is looked at again on the next menu load.
    if (key == PreOrderQZBRelease::NoneKey) {
        Engine::Log::Warning("jsonPropertyKey is None key");
        return;
    }
    // Once per run.
    _moments.Remove(BookEditorAPIHandler::MainMenuLoaded());
    auto& wait = Engine::SignalHub::Get<WaitAdContainers>();
    wait.RemoveListener(_waitHandle);
    // Registered before the request goes out, so an answer sent during the dispatch is not missed.
    _waitHandle = wait.AddListener(this, [this](std::string readyKey, AdContainerListPtr list) {
        InitBannerAndButton(readyKey, list);
    });
    Engine::SignalHub::Get<NuvoraCore::Advertising::TryGetAdContainers>().Dispatch(key);
}

void PushPopupShowDispatcher::InitBannerAndButton(const std::string& key,
                                                  const AdContainerListPtr& adContainers) {
    // The signal carries answers for other keys too, so only a non-empty list under this
    // dispatcher's key goes on.
    if (key != jsonKeyPreOrder.keyName || !adContainers || adContainers->empty()) return;
    const auto app = adContainers->back();
    if (!app) return;
    // Stored first because IsInstalled reads it on the next line.
    _checkedAppName = app->urlscheme;
    if (IsInstalled() || !PreOrderQZBRelease::ShowDownloadQzbGamePopupByPush) return;
    Engine::GameObject* copy = LoadBannerTemplate(ADOfferPopupName);
    ADBannerQzb = copy ? copy->GetComponent<AdBannerQZB>() : nullptr;
    if (!ADBannerQzb) return;
    ADBannerQzb->Init(key, app, true);
    ADBannerQzb->Show();
    PreOrderQZBRelease::SetCurrentDate(VodoZadud::UnixClock::LocalNow());
    // Cleared only after the banner is shown, so a missing template leaves the request standing.
    // The flag is static and so holds for other dispatchers too.
    PreOrderQZBRelease::ShowDownloadQzbGamePopupByPush = false;
}

Engine::GameObject* PushPopupShowDispatcher::LoadBannerTemplate(const std::string& key) {
    return AdBannersPopupLoader::CopyTemplate(
        key, pullingParent ? static_cast<Engine::Transform*>(pullingParent.Get()) : transform());
}

void PushPopupShowDispatcher::DestroyView() {
    // Scene changes before the main menu was reached are ignored, otherwise the dispatcher would
    // be gone before it could show anything.
    if (!_wasBeenInMainMenu) return;
    // The banner's object stays where it is; only its component goes, then this dispatcher.
    if (ADBannerQzb) Engine::Object::Destroy(ADBannerQzb.Get());
    ADBannerQzb = nullptr;
    Engine::Object::Destroy(this);
}

} // namespace Scripts::Advertising
