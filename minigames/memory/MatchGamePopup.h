#pragma once
// The popup component of a memory-card scene: reads the game's settings, card kinds and media
// from the scene data and sets up the shared card board on the popup canvas.

#include <cstdint>
#include <memory>
#include <vector>

#include "player/RenderOrder.h"
#include "player/popups/BasePopup.h"

namespace Engine {
class AudioClip;
class Texture2D;
}  // namespace Engine

namespace ZozuVeradi::Popups {

namespace MatchGame {
class MatchGame;
}

class MatchGamePopup : public BasePopup {
public:
    enum class WinCondition : int32_t { All = 0, One = 1 };

    // One card kind of the scene data.
    struct Card {
        bool winning = false;
        std::shared_ptr<Engine::Texture2D> image;
        std::shared_ptr<Engine::AudioClip> matchAudio;
        std::shared_ptr<Engine::AudioClip> audio1;
        std::shared_ptr<Engine::AudioClip> audio2;
    };

    static constexpr int32_t kLayer = 30;

    void Initialize() override;
    void PreparePlaying() override;
    void StopPlaying() override;
    void UpdateRenderOrder(int32_t sortingOrder) override;

    void OnEnable() override;
    void OnDisable() override;

    // The board of the player's popup canvas, if there is one.
    MatchGame::MatchGame* Board() const;

    std::shared_ptr<Engine::AudioClip> victoryAudio;
    std::shared_ptr<Engine::AudioClip> matchAudio;
    std::shared_ptr<Engine::AudioClip> rotationAudio;
    std::shared_ptr<Engine::Texture2D> backgroundTexture;
    std::shared_ptr<Engine::Texture2D> backside;
    // Shared so that the asset deliveries can reach a record after the list grew.
    std::vector<std::shared_ptr<Card>> cards;
    std::unique_ptr<RenderOrder> renderOrder30;
};

}  // namespace ZozuVeradi::Popups
