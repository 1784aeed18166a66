#pragma once
// The cross-promotion button of the book's main menu: one randomly drawn app of its key that
// the install tracker has not found installed. Slides in on the main menu, out when a book
// scene change starts, and follows the book's show and hide messages. A tap asks the store
// link to open the app's store page.

#include <functional>
#include <memory>
#include <random>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/math/Vector2.h"
#include "foundation/tween/Tween.h"
#include "shell/ui/AdViewSupport.h"
#include "store/ads/AdComponentBase.h"
#include "store/ads/AdvertisingProperty.h"

namespace Engine {
class RawImage;
class RectTransform;
class Texture2D;
} // namespace Engine

namespace NuvoraCore::Advertising {

class AdButton : public AdComponentBase {
public:
    Engine::Ref<Engine::RawImage> _rawImage;
    ImagePropertyType _imageType = ImagePropertyType::icon;
    Engine::Vector2 _hidePosition;
    Engine::Vector2 _showPosition;
    float _durationTween = 1.0f;
    Engine::Ref<Engine::RectTransform> _rectTransform;
    std::shared_ptr<ImagesProperty> _imagesProperty;
    std::shared_ptr<Engine::Texture2D> _loadedTexture;
    std::shared_ptr<Tween::Base> _moveTween;
    std::shared_ptr<AdContainer> ADContainer;

    // The draw among the apps left; a fixed seed makes it repeatable (tests).
    std::mt19937 random{std::random_device{}()};

    void OnMainMenu();
    void OnReceiveAdButton(bool value);
    void DestroyView();
    void MoveButton(Engine::Vector2 position, std::function<void()> onComplete);
    void LoadAd(const std::shared_ptr<AdContainer>& adContainer);
    void DeletedDownloadedAdContainers();
    void TryGoToStore();
    void DestroyLoadedTexture();

    bool isInit() const { return _isInit; }
    bool canShow() const { return _canShow; }

protected:
    void OnAwakened() override;
    void OnInit() override;
    void OnShow() override;
    void OnHide() override;
    void OnBeginDestroy() override;

private:
    bool _isInit = false;
    bool _canShow = false;
    bool _wasBeenInMainMenu = false;
    Engine::SignalHandle _showButtonHandle = 0;
    Scripts::Advertising::AdMoments _moments;
};

} // namespace NuvoraCore::Advertising
