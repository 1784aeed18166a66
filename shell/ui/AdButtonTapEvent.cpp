/*
 * Turns a tap on an ad button into an analytics event with the app's name and the current book
 * scene, then a signal that carries the scene alone. A null button, or one without a container,
 * sends neither.
 */
#include "shell/ui/AdButtonTapEvent.h"

#include <memory>

#include "engine/platform/SignalHub.h"
#include "foundation/formats/Value.h"
#include "services/analytics/AnalyticsManager.h"
#include "shell/ui/AdViewSupport.h"
#include "shell/ui/AdButton.h"
#include "store/ads/AdSignals.h"

namespace Scripts::Advertising {

void AdButtonTapEvent::OnTapButton(const NuvoraCore::Advertising::AdButton* button) {
    if (button && button->ADContainer) SendEvent(button->ADContainer->appName);
}

void AdButtonTapEvent::SendEvent(const std::string& appName) {
    const std::string scene = CurrentSceneName();
    auto params = std::make_shared<ValueMap>();
    params->Set(Value("name"), Value(appName));
    params->Set(Value("scene"), Value(scene));
    AnalyticsManager::Instance()->SendEventAppMetrica("tapon_ads", params);
    // Without a current scene this still dispatches, with an empty string, so listeners must
    // accept one.
    Engine::SignalHub::Get<AdTypeSendSignal>().Dispatch(scene);
}

} // namespace Scripts::Advertising
