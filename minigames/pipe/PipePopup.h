#pragma once
// The popup component of a tile-rotation scene: reads the puzzle's picture, sounds and grid
// from the scene data and sets up the shared board on the popup canvas.

#include <memory>

#include "player/RenderOrder.h"
#include "player/popups/BasePopup.h"

namespace Engine {
class AudioClip;
class Texture2D;
}  // namespace Engine

namespace ZozuVeradi::Popups {

namespace Pipe {
class Pipe;
}

class PipePopup : public BasePopup {
public:
    // The board's canvas draws under the popup scene's own nodes.
    static constexpr int32_t kBoardLayer = 5;

    void Initialize() override;
    void PreparePlaying() override;
    void StopPlaying() override;

    void OnEnable() override;
    void OnDisable() override;

    // The board of the player's popup canvas, if there is one.
    Pipe::Pipe* Board() const;

    std::shared_ptr<Engine::Texture2D> image;
    std::shared_ptr<Engine::AudioClip> victoryAudio;
    std::shared_ptr<Engine::AudioClip> matchAudio;
    std::shared_ptr<Engine::AudioClip> rotationAudio;
    std::unique_ptr<RenderOrder> renderOrder5;
};

}  // namespace ZozuVeradi::Popups
