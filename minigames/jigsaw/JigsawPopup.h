#pragma once

#include <memory>
#include <string>
#include <vector>

#include "foundation/formats/Value.h"
#include "player/RenderOrder.h"
#include "player/popups/BasePopup.h"

namespace Engine {
class AudioClip;
class Material;
class Texture;
}  // namespace Engine

namespace ZozuVeradi::Popups {

namespace Jigsaw {
class Jigsaw;
}

// The popup behaviour of a jigsaw scene: subscribes to the template of "jigsaw_type", its atlas
// pictures, the picture and the sounds, makes one material per atlas at each preparation and
// hands everything to the shared board of the popup canvas.
class JigsawPopup : public BasePopup {
public:
    // More atlases than this in a template or in the scene data are refused.
    static constexpr int32_t kMaxAtlases = 64;

    void Initialize() override;
    void PreparePlaying() override;
    void StopPlaying() override;
    void UpdateRenderOrder(int32_t sortingOrder) override;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // Atlas count of the scene data or the template, checked: a negative count or one above
    // kMaxAtlases gives 0 with a logged error.
    static int32_t CheckedAtlasCount(int32_t count, const char* what);

    std::optional<std::string> jigsawType;
    MapPtr data;
    std::shared_ptr<Engine::Texture> image;
    std::vector<std::shared_ptr<Engine::Texture>> atlases;
    std::vector<std::shared_ptr<Engine::Material>> atlasMaterials;
    std::shared_ptr<Engine::AudioClip> pickAudio;
    std::shared_ptr<Engine::AudioClip> matchAudio;
    std::shared_ptr<Engine::AudioClip> rotationAudio;
    std::unique_ptr<RenderOrder> renderOrder5;
    std::unique_ptr<RenderOrder> renderOrder10;

private:
    Jigsaw::Jigsaw* Board() const;
    void DestroyMaterials();
};

}  // namespace ZozuVeradi::Popups
