/*
 * Reacts to menu and scene events by requesting the app data of the current key, then making a
 * banner and sliding in a corner button that opens it. The first menu event places the button and
 * sends the request; the answer reaches InitBannerAndButton, which finishes the set-up. Later menu
 * events skip the request and slide the button in, until DestroyView resets the state. Between its
 * Init and DestroyLoadedTexture the button also follows a shared show and hide signal.
 */
#include "shell/ui/AdBannersPopupLoader.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "services/media/InstalledAppChecker.h"
#include "services/media/LoadTextureFromCache.h"
#include "services/prefs/UnixClock.h"
#include "shell/scenes/BookEditorAPIHandler.h"
#include "shell/scenes/ScenesManager.h"
#include "shell/ui/AdBannerQZB.h"
#include "shell/ui/AdViewSupport.h"
#include "store/ads/ImagesPropertyExtension.h"
#include "store/ads/PreOrderQZBRelease.h"

namespace Scripts::Advertising {

namespace {
using NuvoraCore::Advertising::AdContainerListPtr;
using ShowAdButtonSignal = VodoZadud::Scripts::Advertising::Signals::ShowAdButtonSignal;
} // namespace

// --- the corner button ---

void AdButtonQZB::Awake() {
    if (!_rectTransform) _rectTransform = dynamic_cast<Engine::RectTransform*>(transform());
}

void AdButtonQZB::Init(const std::string& jsonKey,
                       const std::shared_ptr<NuvoraCore::Advertising::AdContainer>& adContainer,
                       AdBannersPopupLoader* loader) {
    (void)jsonKey;
    _adContainer = adContainer;
    // The banner is taken once, here, so the loader must have made it before this call; without
    // one, OpenADPopup does nothing.
    _adBannerQzb = loader ? loader->ADBannerQzb.Get() : nullptr;
    gameObject()->SetActive(true);
    // Set before LoadAd, which slides the button in just when this is true.
    _isInit = true;
    LoadAd();
    // This has to follow LoadAd: LoadAd begins with DestroyLoadedTexture, which also drops this
    // subscription, so in the other order the button would no longer hear the signal.
    auto& hub = Engine::SignalHub::Get<ShowAdButtonSignal>();
    hub.RemoveListener(_showButtonHandle);
    _showButtonHandle = hub.AddListener(this, [this](bool value) { OnReceiveAdButton(value); });
}

void AdButtonQZB::LoadAd() {
    DestroyLoadedTexture();
    if (_adContainer) {
        _imagesProperty = NuvoraCore::Advertising::ImagesPropertyExtension::GetImagePropByType(
            _adContainer->images, NuvoraCore::Advertising::ImagePropertyType::iconbutton, "en");
        if (_imagesProperty)
            _loadedTexture = NuvoraCore::Utils::LocalLoad::LoadTextureFromCache::GetTextureByPath(
                _imagesProperty->localPathImage);
        if (_loadedTexture && _rawImage) {
            _rawImage->SetTexture(_loadedTexture);
            if (auto* rect = dynamic_cast<Engine::RectTransform*>(_rawImage->transform()))
                rect->SetSizeDelta({static_cast<float>(_loadedTexture->width()),
                                    static_cast<float>(_loadedTexture->height())});
        }
    }
    if (_isInit) MoveButton(_showPosition, nullptr);
}

void AdButtonQZB::OnReceiveAdButton(bool value) {
    Engine::Log::Info(std::string("HERE ") + (value ? "True" : "False"));
    if (value)
        OnShow();
    else
        OnHide(nullptr);
}

void AdButtonQZB::SetNewAspet(float value) {
    if (!_rectTransform) return;
    _rectTransform->SetAnchorMin({value, 1.0f});
    _rectTransform->SetAnchorMax({value, 1.0f});
}

// Shown and hidden positions get the same x, so the slides that follow run along y alone. The
// button jumps to its hidden place at once, ready to slide in on the new side.
void AdButtonQZB::SetNewPositionX(float value, bool isRight) {
    SetNewAspet(isRight ? 1.0f : 0.0f);
    _showPosition.x = value;
    _hidePosition.x = value;
    if (!_rectTransform) return;
    // A slide still running would go on writing the position and undo the jump below.
    Tween::Stop(_rectTransform->gameObject());
    _moveTween.reset();
    _rectTransform->SetAnchoredPosition(_hidePosition);
}

void AdButtonQZB::MoveButton(Engine::Vector2 position, std::function<void()> onComplete) {
    SlideAnchored(_rectTransform.Get(), _moveTween, position, _durationTween, std::move(onComplete));
}

void AdButtonQZB::OnShow() {
    if (_isInit) MoveButton(_showPosition, nullptr);
}

void AdButtonQZB::OnHide(std::function<void()> onComplete) {
    MoveButton(_hidePosition, std::move(onComplete));
}

void AdButtonQZB::OpenADPopup() {
    if (_adBannerQzb) _adBannerQzb->Show();
}

void AdButtonQZB::DestroyLoadedTexture() {
    if (_loadedTexture && _rawImage && _rawImage->texture() == _loadedTexture)
        _rawImage->SetTexture(nullptr);
    _loadedTexture.reset();
    Engine::SignalHub::Get<ShowAdButtonSignal>().RemoveListener(_showButtonHandle);
    _showButtonHandle = 0;
}

void AdButtonQZB::OnDestroy() {
    if (_moveTween) _moveTween->Stop();
    DestroyLoadedTexture();
}

// --- the placement ---

std::map<std::string, AdBannersPopupLoader::TemplateMaker>& AdBannersPopupLoader::Templates() {
    static std::map<std::string, TemplateMaker> templates;
    return templates;
}

void AdBannersPopupLoader::Awake() {
    _moments.Add(ScenesManager::onVeruListSceneLoaded(), this, [this] { OnStartVeruList(); });
    _moments.Add(ScenesManager::onStartSceneChange(), this, [this] { HideAll(); });
    _moments.Add(BookEditorAPIHandler::MainMenuLoaded(), this, [this] { OnStartMainMenu(); });
    _moments.Add(BookEditorAPIHandler::VeruSceneEntered(), this, [this] { DestroyView(); });
}

void AdBannersPopupLoader::OnDestroy() {
    Engine::SignalHub::Get<NuvoraCore::Advertising::WaitAdContainers>().RemoveListener(_waitHandle);
    _moments.RemoveAll();
}

bool AdBannersPopupLoader::IsInstalled() const {
    return NuvoraCore::Utils::AppChecker::InstalledAppChecker::CheckInstallApp(_checkedAppName);
}

void AdBannersPopupLoader::AskForKey() {
    auto& wait = Engine::SignalHub::Get<NuvoraCore::Advertising::WaitAdContainers>();
    // There is one subscription at a time, made before the request so that an answer sent during
    // the dispatch is received. It stays afterwards, so later answers are handled too.
    wait.RemoveListener(_waitHandle);
    _waitHandle = wait.AddListener(this, [this](std::string key, AdContainerListPtr list) {
        InitBannerAndButton(key, list);
    });
    Engine::SignalHub::Get<NuvoraCore::Advertising::TryGetAdContainers>().Dispatch(
        PreOrderQZBRelease::CurrentJsonKey);
}

void AdBannersPopupLoader::ShowDailyBanner() {
    if (!ADBannerQzb) return;
    Engine::SignalHub::Get<AdBannerShowOnStartSignal>().Dispatch();
    ADBannerQzb->Show();
    // The date is stored after a real show; without a banner the method has already returned and
    // the stored date stays as it was.
    PreOrderQZBRelease::SetCurrentDate(VodoZadud::UnixClock::LocalNow());
}

void AdBannersPopupLoader::OnStartVeruList() {
    if (PreOrderQZBRelease::CurrentJsonKey == PreOrderQZBRelease::NoneKey) {
        Engine::Log::Warning("jsonPropertyKey is None key");
        return;
    }
    // With the anchor on the right edge, an x of -200 lies 200 units inside it; the main menu uses
    // +200 from the left edge in the same way. This runs before the set-up check because the later
    // Init slides the button to the position set here.
    if (adButtonQzb) adButtonQzb->SetNewPositionX(-200.0f, true);
    // Kept for the answer, which may arrive later and uses it to decide whether the daily banner
    // may show.
    _isVeruListScene = true;
    if (!_isInit) {
        AskForKey();
        return;
    }
    if (adButtonQzb && adButtonQzb->isInit()) adButtonQzb->OnShow();
    if (PreOrderQZBRelease::CanShowPreorderOrOffer && PreOrderQZBRelease::CanShowPopupOnStart())
        ShowDailyBanner();
}

void AdBannersPopupLoader::OnStartMainMenu() {
    if (PreOrderQZBRelease::CurrentJsonKey == PreOrderQZBRelease::NoneKey) {
        Engine::Log::Warning("jsonPropertyKey is None key");
        return;
    }
    _isVeruListScene = false;
    if (adButtonQzb) adButtonQzb->SetNewPositionX(200.0f, false);
    if (!_isInit) {
        AskForKey();
        return;
    }
    if (adButtonQzb && adButtonQzb->isInit()) adButtonQzb->OnShow();
}

void AdBannersPopupLoader::InitBannerAndButton(const std::string& key,
                                               const AdContainerListPtr& adContainers) {
    // Answers for other keys come over the same signal and are dropped here. The empty test also
    // guards back(), which needs at least one entry.
    if (key != PreOrderQZBRelease::CurrentJsonKey || !adContainers || adContainers->empty()) return;
    const auto app = adContainers->back();
    if (!app) return;
    // IsInstalled reads this name, so it is set first. For an installed app the method returns
    // with _isInit still false, so the next menu asks again.
    _checkedAppName = app->urlscheme;
    if (IsInstalled()) return;
    if (PreOrderQZBRelease::CanShowButton()) {
        CheckWhichPopupDownload();
        // The banner comes before the button, whose Init copies ADBannerQzb from this loader.
        if (ADBannerQzb) ADBannerQzb->Init(key, app, false);
        if (adButtonQzb) adButtonQzb->Init(key, app, this);
    }
    if (_isVeruListScene && PreOrderQZBRelease::CanShowPreorderOrOffer &&
        PreOrderQZBRelease::CanShowPopupOnStart())
        ShowDailyBanner();
    // Set even when CanShowButton refused, so later menus do not repeat the request until
    // DestroyView clears it.
    _isInit = true;
}

void AdBannersPopupLoader::CheckWhichPopupDownload() {
    std::string name;
    if (PreOrderQZBRelease::QzbIsAvailableToOffer)
        name = ADOfferPopupName;
    else if (PreOrderQZBRelease::QzbIsAvailableToPreOrder)
        name = ADPreorderPopupName;
    Engine::GameObject* copy = LoadBannerTemplate(name);
    ADBannerQzb = copy ? copy->GetComponent<AdBannerQZB>() : nullptr;
}

Engine::GameObject* AdBannersPopupLoader::CopyTemplate(const std::string& key,
                                                   Engine::Transform* parent) {
    // The full key is folder plus name, such as "Popups/AdBanners/QZBOfferPopup". An entry holding
    // an empty function counts as absent, since calling one would throw.
    auto found = Templates().find(std::string(TemplateFolder) + key);
    if (found == Templates().end() || !found->second) {
        Engine::Log::Error("No banner template " + key + " in " + TemplateFolder);
        return nullptr;
    }
    return found->second(parent);
}

Engine::GameObject* AdBannersPopupLoader::LoadBannerTemplate(const std::string& key) {
    return CopyTemplate(key, pullingParent ? static_cast<Engine::Transform*>(pullingParent.Get())
                                           : transform());
}

void AdBannersPopupLoader::HideAll() {
    if (adButtonQzb) adButtonQzb->OnHide(nullptr);
}

void AdBannersPopupLoader::DestroyView() {
    if (adButtonQzb) {
        Engine::Ref<AdButtonQZB> button = adButtonQzb;
        // The texture is released when the slide out completes, so the picture stays on the button
        // while it leaves. The Ref is tested again then, as the button may be gone by that time.
        adButtonQzb->OnHide([button] {
            if (button) button->DestroyLoadedTexture();
        });
    }
    // The copied banner object stays; only its component goes, the next set-up makes a new copy.
    if (ADBannerQzb) Engine::Object::Destroy(ADBannerQzb.Get());
    ADBannerQzb = nullptr;
    _isInit = false;
    _isVeruListScene = false;
}

} // namespace Scripts::Advertising
