#pragma once
// A reusable icon of one promoted app: its picture, and a callback with the app on tap.

#include <functional>
#include <memory>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "store/ads/AdvertisingProperty.h"

namespace Engine {
class RawImage;
class Texture2D;
} // namespace Engine

namespace NuvoraCore::Advertising {

class AdPanelIcon : public Engine::Behaviour {
public:
    ImagePropertyType imageType = ImagePropertyType::icon;
    Engine::Ref<Engine::RawImage> rawImage;
    std::shared_ptr<AdContainer> ADContainer;

    void InitIcon(const std::shared_ptr<AdContainer>& adContainer,
                  std::function<void(std::shared_ptr<AdContainer>)> onPress);
    void PressIcon();

    const std::shared_ptr<Engine::Texture2D>& loadedTexture() const { return _loadedTexture; }

    void OnDestroy() override;

private:
    std::shared_ptr<ImagesProperty> _imagesProperty;
    std::function<void(std::shared_ptr<AdContainer>)> _onPress;
    std::shared_ptr<Engine::Texture2D> _loadedTexture;
};

} // namespace NuvoraCore::Advertising
