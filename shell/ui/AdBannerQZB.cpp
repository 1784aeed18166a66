/*
 * Fills a popup with one advertised app's picture and button text, reports when it is shown and
 * tapped, and closes it once that app's store page is being opened. Init must come before Show,
 * since it sets the app, the type and the push flag that the events carry. A tap subscribes to the
 * opening signal, sends the app out, and the popup hides when an answer with the same url scheme
 * comes back.
 */
#include "shell/ui/AdBannerQZB.h"

#include "engine/render/Texture2D.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Text.h"
#include "foundation/formats/Value.h"
#include "services/analytics/AnalyticsManager.h"
#include "services/media/LoadTextureFromCache.h"
#include "services/prefs/UserPreferences.h"
#include "shell/ui/AdViewSupport.h"
#include "store/ads/AdSignals.h"
#include "store/ads/ImagesPropertyExtension.h"
#include "store/ads/LanguageCodeValue.h"
#include "store/ads/PreOrderQZBRelease.h"

namespace Scripts::Advertising {

namespace {
using NuvoraCore::Advertising::AdContainer;
using NuvoraCore::Advertising::ImagePropertyType;
} // namespace

void AdBannerQZB::Init(const std::string& jsonKey, const std::shared_ptr<AdContainer>& adContainer,
                       bool isPush) {
    (void)jsonKey;
    _adContainer = adContainer;
    // The offer is tested first, so with both offer and preorder open the type is "sale"; a popup
    // asked for by push counts as a sale too. With none of the flags set, the former type stays.
    if (PreOrderQZBRelease::QzbIsAvailableToOffer || PreOrderQZBRelease::ShowDownloadQzbGamePopupByPush)
        _typeName = "sale";
    else if (PreOrderQZBRelease::QzbIsAvailableToPreOrder)
        _typeName = "preorder";
    _isPush = isPush;
    LoadAd();
}

void AdBannerQZB::LoadAd() {
    // Dropped before the early returns, so a reload that finds no picture does not leave the
    // former app's picture on the image.
    DestroyLoadedTexture();
    if (!_adContainer) return;
    const std::string locale = NuvoraCore::Advertising::LanguageCodeValue::GetCurrentLanguageCode(
        VodoZadud::UserPreferences::Instance()->Language());
    _imagesProperty = NuvoraCore::Advertising::ImagesPropertyExtension::GetImagePropByType(
        _adContainer->images, ImagePropertyType::banner, locale);
    if (!_imagesProperty) return;
    _loadedTexture = NuvoraCore::Utils::LocalLoad::LoadTextureFromCache::GetTextureByPath(
        _imagesProperty->localPathImage);
    if (rawImage && _loadedTexture) rawImage->SetTexture(_loadedTexture);
    if (buttonText) buttonText->SetText(_imagesProperty->buttonText);
}

void AdBannerQZB::Show(std::function<void()> onComplete) {
    SendEventShowBanner();
    BasePopup::Show(std::move(onComplete));
}

void AdBannerQZB::SendEvent(const char* name) {
    auto params = std::make_shared<ValueMap>();
    params->Set(Value("type"), Value(_typeName));
    params->Set(Value("scene"), Value(_isPush ? std::string("push") : CurrentSceneName()));
    AnalyticsManager::Instance()->SendEventAppMetrica(name, params);
}

void AdBannerQZB::SendEventShowBanner() { SendEvent("show_push_banner"); }
void AdBannerQZB::SendEventTapBanner() { SendEvent("tapon_push_banner"); }

void AdBannerQZB::SetHitsOn(bool on) {
    if (rawImage) rawImage->SetRaycastTarget(on);
    if (mainButtonImage) mainButtonImage->SetRaycastTarget(on);
}

void AdBannerQZB::OpenQZBLink() {
    if (!_adContainer) return;
    SetHitsOn(false);
    SendEventTapBanner();
    auto& opening = Engine::SignalHub::Get<NuvoraCore::Advertising::OpeningStoreSignal>();
    // Removing the old handle first keeps one subscription however often the banner is tapped. The
    // new one has to be in place before the dispatch, or an answer given during it would be lost.
    opening.RemoveListener(_openingHandle);
    _openingHandle = opening.AddListener(this, [this](std::string scheme) { OpenStore(scheme); });
    Engine::SignalHub::Get<NuvoraCore::Advertising::OpenAppStore>().Dispatch(_adContainer);
    SetHitsOn(true);
}

void AdBannerQZB::OpenStore(const std::string& urlScheme) {
    // Answers for other apps arrive on the same signal; they are ignored and the subscription
    // stays.
    if (!_adContainer || urlScheme != _adContainer->urlscheme) return;
    Engine::SignalHub::Get<NuvoraCore::Advertising::OpeningStoreSignal>().RemoveListener(_openingHandle);
    _openingHandle = 0;
    Hide();
}

void AdBannerQZB::DestroyLoadedTexture() {
    if (!_loadedTexture) return;
    // The image is cleared just when it still shows this texture, so a picture set by other code
    // stays.
    if (rawImage && rawImage->texture() == _loadedTexture) rawImage->SetTexture(nullptr);
    _loadedTexture.reset();
}

void AdBannerQZB::OnDestroy() {
    Engine::SignalHub::Get<NuvoraCore::Advertising::OpeningStoreSignal>().RemoveListener(_openingHandle);
    DestroyLoadedTexture();
    BasePopup::OnDestroy();
}

} // namespace Scripts::Advertising
