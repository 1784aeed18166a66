#pragma once
// One card of the memory game: draws its own quad with its back or face picture, passes taps
// to its board and turns over with a lift, a squeeze through the edge and a lowering.

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/core/Ref.h"
#include "engine/input/EventInterfaces.h"
#include "engine/ui/Graphic.h"

namespace Engine {
class AudioClip;
class Texture;
}  // namespace Engine

namespace ZozuVeradi::Popups::MatchGame {

class MatchGame;

class Card : public Engine::Graphic, public Engine::IPointerClickHandler {
public:
    Card() = default;
    Card(const Card&) = default;
    ENGINE_CLONEABLE(Card)

    // Timing of a turn, in seconds (0.44 s in all).
    static constexpr float kLiftTime = 0.1f;
    static constexpr float kHalfTurnTime = 0.12f;
    static constexpr float kLift = 0.05f;

    Engine::Ref<MatchGame> matchGame;
    int32_t cardIndex = 0;
    bool winning = false;
    std::shared_ptr<Engine::Texture> backImage;
    std::shared_ptr<Engine::Texture> frontImage;
    std::shared_ptr<Engine::AudioClip> audio1;
    std::shared_ptr<Engine::AudioClip> audio2;
    std::shared_ptr<Engine::AudioClip> matchAudio;
    bool animationPlaying = false;
    bool frontSide = false;
    bool showFrontImage = false;

    bool IsFrontSide() const { return frontSide; }
    // Turns to the side asked for; ignored during a turn or when already on (or turning to)
    // that side, and then onComplete never runs.
    void FlipTo(bool front, std::function<void()> onComplete = {});

    float Rotation() const { return rotation_; }
    float Distance() const { return distance_; }

    std::shared_ptr<Engine::Texture> mainTexture() const override;
    void OnPointerClick(Engine::PointerEventData& eventData) override;
    void OnDisable() override;

protected:
    void OnPopulateMesh(Engine::VertexHelper& vh) override;

private:
    void SetRotation(float value);
    void SetDistance(float value);
    void Flip(std::function<void()> onComplete);

    float rotation_ = 0.0f;
    float distance_ = 0.0f;
};

}  // namespace ZozuVeradi::Popups::MatchGame
