#pragma once
// Shows the featured title's offer banner at the first main menu of a start from a push
// message (ShowDownloadQzbGamePopupByPush), unless the title is installed already.

#include <memory>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/platform/SignalHub.h"
#include "shell/ui/AdViewSupport.h"
#include "store/ads/AdJsonProperty.h"
#include "store/ads/AdSignals.h"

namespace Engine {
class GameObject;
class RectTransform;
} // namespace Engine

namespace Scripts::Advertising {

class AdBannerQZB;

class PushPopupShowDispatcher : public Engine::Behaviour {
public:
    static constexpr const char* ADOfferPopupName = "QZBOfferPopup";

    NuvoraCore::Advertising::AdvertisingInternalID jsonKeyPreOrder;
    Engine::Ref<Engine::RectTransform> pullingParent;
    Engine::Ref<AdBannerQZB> ADBannerQzb;

    bool IsInstalled() const;
    void OnStart();
    void InitBannerAndButton(const std::string& key,
                             const NuvoraCore::Advertising::AdContainerListPtr& adContainers);
    Engine::GameObject* LoadBannerTemplate(const std::string& key);
    void DestroyView();

    void Awake() override;
    void OnDestroy() override;

private:
    std::string _checkedAppName;
    bool _wasBeenInMainMenu = false;
    Engine::SignalHandle _waitHandle = 0;
    AdMoments _moments;
};

} // namespace Scripts::Advertising
