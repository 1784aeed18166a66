#pragma once
// Places the featured title in the book's menus: the corner button top left on the main menu
// and top right on the dinosaur list, where the daily banner may show too. Button and banner
// are set up when the featured app's data arrives and removed when a dinosaur scene is entered.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/math/Vector2.h"
#include "engine/platform/SignalHub.h"
#include "foundation/tween/Tween.h"
#include "shell/ui/AdViewSupport.h"
#include "store/ads/AdSignals.h"

namespace Engine {
class GameObject;
class RawImage;
class RectTransform;
class Texture2D;
class Transform;
} // namespace Engine

namespace Scripts::Advertising {

class AdBannerQZB;
class AdBannersPopupLoader;

// The corner button of the featured title.
class AdButtonQZB : public Engine::Behaviour {
public:
    Engine::Ref<Engine::RawImage> _rawImage;
    Engine::Vector2 _hidePosition;
    Engine::Vector2 _showPosition;
    float _durationTween = 1.0f;
    Engine::Ref<Engine::RectTransform> _rectTransform;

    void Init(const std::string& jsonKey,
              const std::shared_ptr<NuvoraCore::Advertising::AdContainer>& adContainer,
              AdBannersPopupLoader* loader);
    void LoadAd();
    void OnReceiveAdButton(bool value);
    void SetNewAspet(float value);
    void SetNewPositionX(float value, bool isRight);
    void MoveButton(Engine::Vector2 position, std::function<void()> onComplete);
    void OnShow();
    void OnHide(std::function<void()> onComplete);
    void OpenADPopup();
    void DestroyLoadedTexture();

    bool isInit() const { return _isInit; }
    AdBannerQZB* banner() const { return _adBannerQzb.Get(); }

    void Awake() override;
    void OnDestroy() override;

private:
    std::shared_ptr<NuvoraCore::Advertising::AdContainer> _adContainer;
    std::shared_ptr<Engine::Texture2D> _loadedTexture;
    std::shared_ptr<NuvoraCore::Advertising::ImagesProperty> _imagesProperty;
    std::shared_ptr<Tween::Base> _moveTween;
    Engine::Ref<AdBannerQZB> _adBannerQzb;
    bool _isInit = false;
    Engine::SignalHandle _showButtonHandle = 0;
};

class AdBannersPopupLoader : public Engine::Behaviour {
public:
    static constexpr const char* ADPreorderPopupName = "QZBPreorderPopup";
    static constexpr const char* ADOfferPopupName = "QZBOfferPopup";
    static constexpr const char* TemplateFolder = "Popups/AdBanners/";

    // Packaged banner templates by path ("Popups/AdBanners/" + name): each makes a copy under
    // the given parent holding an AdBannerQZB. The shell's factory (or a test) registers them.
    using TemplateMaker = std::function<Engine::GameObject*(Engine::Transform* parent)>;
    static std::map<std::string, TemplateMaker>& Templates();
    // A copy of the template of that name under parent; none (the error logged) without one.
    static Engine::GameObject* CopyTemplate(const std::string& key, Engine::Transform* parent);

    Engine::Ref<Engine::RectTransform> pullingParent;
    Engine::Ref<AdButtonQZB> adButtonQzb;
    Engine::Ref<AdBannerQZB> ADBannerQzb;

    bool IsInstalled() const;
    void OnStartVeruList();
    void OnStartMainMenu();
    void HideAll();
    void DestroyView();
    void InitBannerAndButton(const std::string& key,
                             const NuvoraCore::Advertising::AdContainerListPtr& adContainers);
    void CheckWhichPopupDownload();
    Engine::GameObject* LoadBannerTemplate(const std::string& key);

    bool isInit() const { return _isInit; }

    void Awake() override;
    void OnDestroy() override;

private:
    void AskForKey();
    void ShowDailyBanner();

    std::string _checkedAppName;
    bool _isInit = false;
    bool _isVeruListScene = false;
    Engine::SignalHandle _waitHandle = 0;
    AdMoments _moments;
};

} // namespace Scripts::Advertising
