#pragma once
// The featured title's full-screen banner and its pressed-state button. A tap asks the store
// link to open the title's store page; the banner closes once that page is being opened.

#include <memory>
#include <string>

#include "engine/core/Ref.h"
#include "engine/platform/SignalHub.h"
#include "shell/popups/BasePopup.h"
#include "store/ads/AdvertisingProperty.h"

namespace Engine {
namespace UI {
class Image;
}
class RawImage;
class Text;
class Texture2D;
} // namespace Engine

namespace Scripts::Advertising {

class AdBannerQZB : public BasePopup {
public:
    Engine::Ref<Engine::RawImage> rawImage;
    Engine::Ref<Engine::UI::Image> mainButtonImage;
    Engine::Ref<Engine::Text> buttonText;

    void Init(const std::string& jsonKey,
              const std::shared_ptr<NuvoraCore::Advertising::AdContainer>& adContainer, bool isPush);
    void LoadAd();
    using BasePopup::Show;
    void Show(std::function<void()> onComplete) override;
    void SendEventShowBanner();
    void SendEventTapBanner();
    void OpenQZBLink();
    void OpenStore(const std::string& urlScheme);
    void DestroyLoadedTexture();

    const std::string& typeName() const { return _typeName; }
    const std::shared_ptr<NuvoraCore::Advertising::AdContainer>& adContainer() const {
        return _adContainer;
    }

    void OnDestroy() override;

private:
    void SendEvent(const char* name);
    void SetHitsOn(bool on);

    std::shared_ptr<NuvoraCore::Advertising::AdContainer> _adContainer;
    std::shared_ptr<Engine::Texture2D> _loadedTexture;
    std::shared_ptr<NuvoraCore::Advertising::ImagesProperty> _imagesProperty;
    std::string _typeName;
    bool _isPush = false;
    Engine::SignalHandle _openingHandle = 0;
};

} // namespace Scripts::Advertising
