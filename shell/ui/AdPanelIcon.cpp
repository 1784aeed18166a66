/*
 * Binds an icon to one app and shows that app's picture from the local cache. InitIcon can be
 * called again to reuse the icon: it first takes down the previous picture, then looks up the new
 * one.
 */
#include "shell/ui/AdPanelIcon.h"

#include "engine/render/Texture2D.h"
#include "engine/ui/RawImage.h"
#include "services/media/LoadTextureFromCache.h"
#include "store/ads/ImagesPropertyExtension.h"

namespace NuvoraCore::Advertising {

void AdPanelIcon::InitIcon(const std::shared_ptr<AdContainer>& adContainer,
                           std::function<void(std::shared_ptr<AdContainer>)> onPress) {
    ADContainer = adContainer;
    _onPress = std::move(onPress);
    // Clears the image only while it still shows this icon's own texture. It must precede the
    // reset, which drops the pointer compared here.
    if (rawImage && _loadedTexture && rawImage->texture() == _loadedTexture) rawImage->SetTexture(nullptr);
    _loadedTexture.reset();
    if (!adContainer) return;
    _imagesProperty = ImagesPropertyExtension::GetImagePropByType(adContainer->images, imageType, "en");
    if (!_imagesProperty) return;
    _loadedTexture =
        Utils::LocalLoad::LoadTextureFromCache::GetTextureByPath(_imagesProperty->localPathImage);
    if (rawImage && _loadedTexture) rawImage->SetTexture(_loadedTexture);
}

void AdPanelIcon::PressIcon() {
    // After InitIcon with a null container the callback still runs and receives null.
    if (_onPress) _onPress(ADContainer);
}

void AdPanelIcon::OnDestroy() {
    if (rawImage && _loadedTexture && rawImage->texture() == _loadedTexture) rawImage->SetTexture(nullptr);
    _loadedTexture.reset();
}

} // namespace NuvoraCore::Advertising
