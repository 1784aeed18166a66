/*
 * Turns a request for a promoted app's store page into an opened link, through steps that can each
 * end it. A signal stores the container and starts a connectivity probe. A positive answer leads
 * to the parents' gate or straight to the store, a negative one to the alert screen if one is set.
 * The container waits in _adContainer between the steps, so a newer request replaces the one that
 * a pending probe or gate will act on.
 */
#include "shell/ui/GoToStore.h"

#include "engine/core/Log.h"
#include "engine/platform/UrlOpener.h"
#include "foundation/formats/Value.h"
#include "services/analytics/AnalyticsManager.h"
#include "services/connectivity/InternetChecker.h"
#include "shell/popups/BasePopup.h"
#include "shell/popups/ParentGateNumbers.h"
#include "store/ads/AdController.h"
#include "store/ads/AdSignals.h"

namespace Scripts::Advertising {

namespace {
using NuvoraCore::Advertising::AdContainer;

bool IsWebLink(const std::string& url) {
    return (url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0) &&
           Engine::UrlOpener::IsAllowed(url);
}
} // namespace

void GoToStore::OnEnable() {
    auto& hub = Engine::SignalHub::Get<NuvoraCore::Advertising::OpenAppStore>();
    _openHandle = hub.AddListener(
        this, [this](std::shared_ptr<AdContainer> c) { SendStore(c); });
    _openNoGateHandle = Engine::SignalHub::Get<OpenStoreWithoutParentGate>().AddListener(
        this, [this](std::shared_ptr<AdContainer> c) { SendStoreWithOutParentGate(c); });
    _typeHandle = Engine::SignalHub::Get<AdTypeSendSignal>().AddListener(
        this, [this](std::string type) { ReceiveType(type); });
}

void GoToStore::OnDisable() {
    Engine::SignalHub::Get<NuvoraCore::Advertising::OpenAppStore>().RemoveListener(_openHandle);
    Engine::SignalHub::Get<OpenStoreWithoutParentGate>().RemoveListener(_openNoGateHandle);
    Engine::SignalHub::Get<AdTypeSendSignal>().RemoveListener(_typeHandle);
    // Zero is the value the handles have before any registration.
    _openHandle = _openNoGateHandle = _typeHandle = 0;
}

void GoToStore::Probe(void (GoToStore::*next)(bool)) {
    // The answer may come after this object is gone, so the callback tests the reference before
    // calling the next step.
    Engine::Ref<GoToStore> self(this);
    auto answer = [self, next](bool connected) {
        if (self) ((*self).*next)(connected);
    };
    if (checkConnection) {
        checkConnection(answer);
        return;
    }
    using NuvoraCore::Utils::InternetConnection::InternetChecker;
    InternetChecker::Instance()->CheckConnection(answer);
}

void GoToStore::SendStore(const std::shared_ptr<AdContainer>& container) {
    _adContainer = container;
    Probe(&GoToStore::Execute);
}

void GoToStore::SendStoreWithOutParentGate(const std::shared_ptr<AdContainer>& container) {
    _adContainer = container;
    Probe(&GoToStore::ExecuteStore);
}

void GoToStore::Execute(bool isConnected) {
    if (!isConnected) {
        if (connectionAlertScreen) connectionAlertScreen->Show();
        return;
    }
    if (!parentalGateScreen) {
        // Never open a store page past a missing gate.
        Engine::Log::Error("GoToStore: no parents' gate set");
        return;
    }
    Engine::Ref<GoToStore> self(this);
    parentalGateScreen->Show([self] {
        if (self) self->OnParentalGatePassed();
    });
}

void GoToStore::ExecuteStore(bool isConnected) {
    if (isConnected)
        GotoTheStore();
    else if (connectionAlertScreen)
        connectionAlertScreen->Show();
}

void GoToStore::OnParentalGatePassed() {
    // The gate calls back later, so the container is checked again. Only this path sends the
    // analytics event; the path without the gate goes directly to GotoTheStore.
    if (!_adContainer) return;
    auto params = std::make_shared<ValueMap>();
    params->Set(Value("name"), Value(_adContainer->appName));
    params->Set(Value("scene"), Value(_type));
    AnalyticsManager::Instance()->SendEventAppMetrica("parentgate_tapon_ads_true", params);
    GotoTheStore();
}

void GoToStore::GotoTheStore() {
    if (!_adContainer) return;
    // The local copy keeps the container alive through the dispatch, even if a listener makes a
    // new request that replaces _adContainer. The url reference below points into it.
    const auto container = _adContainer;
    // Sent before the link is checked, so a listener can't take this signal as proof that a page
    // opened.
    Engine::SignalHub::Get<NuvoraCore::Advertising::OpeningStoreSignal>().Dispatch(
        container->urlscheme);
    const std::string& url = NuvoraCore::Advertising::AdController::UsesAndroidSources()
                                 ? container->urlandroid
                                 : container->urlappstore;
    if (!IsWebLink(url)) {
        Engine::Log::Warning("GoToStore: not a web store link, not opened");
        return;
    }
    Engine::UrlOpener::OpenURL(url);
}

} // namespace Scripts::Advertising
