/*
 * Shows one app, drawn at random from those not yet installed, on a button that slides between a
 * hidden and a shown position. Showing needs both the initialised state and permission, which the
 * main menu grants and the show and hide signal can change. Each successful show filters the list,
 * draws again and loads the new picture before the slide, so the app can differ from one show to
 * the next.
 */
#include "shell/ui/AdButton.h"

#include "engine/core/GameObject.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "services/media/LoadTextureFromCache.h"
#include "shell/scenes/ScenesManager.h"
#include "shell/scenes/BookEditorAPIHandler.h"
#include "shell/ui/AdViewSupport.h"
#include "store/ads/AdSignals.h"
#include "store/ads/AdvertisingInstallApps.h"
#include "store/ads/ImagesPropertyExtension.h"

namespace NuvoraCore::Advertising {

namespace {
using ShowAdButtonSignal = VodoZadud::Scripts::Advertising::Signals::ShowAdButtonSignal;
} // namespace

void AdButton::OnAwakened() {
    if (!_rectTransform) _rectTransform = dynamic_cast<Engine::RectTransform*>(transform());
    // The place the button has on waking is taken as the hidden one, so nothing may move it before
    // this.
    if (_rectTransform) _hidePosition = _rectTransform->anchoredPosition();
    _moments.Add(ScenesManager::onStartSceneChange(), this, [this] { DestroyView(); });
    _moments.Add(BookEditorAPIHandler::MainMenuLoaded(), this, [this] { OnMainMenu(); });
}

void AdButton::OnInit() {
    _isInit = true;
    OnShow();
}

void AdButton::OnMainMenu() {
    _wasBeenInMainMenu = true;
    _canShow = true;
    OnShow();
    Engine::SignalHub::Get<ShowAdButtonSignal>().RemoveListener(_showButtonHandle);
    _showButtonHandle = Engine::SignalHub::Get<ShowAdButtonSignal>().AddListener(
        this, [this](bool value) { OnReceiveAdButton(value); });
}

void AdButton::OnReceiveAdButton(bool value) {
    _canShow = value;
    if (value)
        OnShow();
    else
        OnHide();
}

void AdButton::OnShow() {
    // OnInit and OnMainMenu both call this and either may come first; the one that completes the
    // pair gets the button shown.
    if (!_isInit || !_canShow) return;
    DeletedDownloadedAdContainers();
    if (!AdContainers || AdContainers->empty()) return;
    // Both bounds are inclusive, so three apps give an index from 0 to 2. On an empty list size()
    // - 1 would wrap to a huge value, which the return above prevents.
    std::uniform_int_distribution<std::size_t> pick(0, AdContainers->size() - 1);
    LoadAd((*AdContainers)[pick(random)]);
    MoveButton(_showPosition, nullptr);
}

void AdButton::OnHide() { MoveButton(_hidePosition, nullptr); }

void AdButton::DeletedDownloadedAdContainers() {
    // A new list is built, so the one handed in stays unchanged for any other holder. Null entries
    // are dropped as well, which lets LoadAd use its app without a test.
    auto left = std::make_shared<AdContainerList>();
    if (AdContainers)
        for (const auto& app : *AdContainers)
            if (app && !AdvertisingInstallApps::GetAppIsWasBeenInstalled(app->urlscheme))
                left->push_back(app);
    AdContainers = left;
}

void AdButton::LoadAd(const std::shared_ptr<AdContainer>& adContainer) {
    DestroyLoadedTexture();
    ADContainer = adContainer;
    _imagesProperty = ImagesPropertyExtension::GetImagePropByType(adContainer->images, _imageType, "en");
    if (!_imagesProperty) return;
    _loadedTexture = Utils::LocalLoad::LoadTextureFromCache::GetTextureByPath(_imagesProperty->localPathImage);
    if (!_loadedTexture || !_rawImage) return;
    _rawImage->SetTexture(_loadedTexture);
    if (auto* rect = dynamic_cast<Engine::RectTransform*>(_rawImage->transform()))
        rect->SetSizeDelta({static_cast<float>(_loadedTexture->width()),
                            static_cast<float>(_loadedTexture->height())});
}

void AdButton::DestroyView() {
    // A scene change before the main menu was reached, or a second one after it, does nothing.
    if (!_wasBeenInMainMenu) return;
    Engine::SignalHub::Get<ShowAdButtonSignal>().RemoveListener(_showButtonHandle);
    _showButtonHandle = 0;
    _wasBeenInMainMenu = false;
    Engine::Ref<AdButton> self(this);
    // The texture goes when the slide completes, so the button does not turn blank on its way out.
    MoveButton(_hidePosition, [self] {
        if (self) self->DestroyLoadedTexture();
    });
}

void AdButton::MoveButton(Engine::Vector2 position, std::function<void()> onComplete) {
    Scripts::Advertising::SlideAnchored(_rectTransform.Get(), _moveTween, position, _durationTween,
                                        std::move(onComplete));
}

void AdButton::TryGoToStore() {
    if (ADContainer) Engine::SignalHub::Get<OpenAppStore>().Dispatch(ADContainer);
}

void AdButton::DestroyLoadedTexture() {
    if (!_loadedTexture) return;
    if (_rawImage && _rawImage->texture() == _loadedTexture) _rawImage->SetTexture(nullptr);
    _loadedTexture.reset();
}

void AdButton::OnBeginDestroy() {
    _moments.RemoveAll();
    Engine::SignalHub::Get<ShowAdButtonSignal>().RemoveListener(_showButtonHandle);
    if (_moveTween) _moveTween->Stop();
    DestroyLoadedTexture();
}

} // namespace NuvoraCore::Advertising
