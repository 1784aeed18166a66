#pragma once

#include <memory>

#include "engine/math/Vector2.h"
#include "foundation/tween/Tween.h"
#include "player/actions/BaseAction.h"

namespace ZozuVeradi::Components {
class GlowMeshComponent;
}

namespace ZozuVeradi::Actions {

struct GlowSettings {
    static constexpr float kMinPower = 0.0001f;
    static constexpr float kMaxPower = 1000.0f;

    Tween::EaseType easeType = Tween::EaseType::linear;
    // (start, end) of "_Size", "_Center", "_Pow" and "_Opacity" over a pass.
    Engine::Vector2 size{0.0f, 0.0f};
    Engine::Vector2 center{0.0f, 0.0f};
    Engine::Vector2 power{0.0f, 0.0f};
    Engine::Vector2 opacity{0.0f, 0.0f};
    // Seconds between passes of a looping glow.
    float interval = 0.0f;
    bool loop = false;
    bool pingPong = false;

    static GlowSettings Read(const MapPtr& data, const BaseAction& owner);
    bool operator==(const GlowSettings&) const = default;
};

// Animates the glow shader of its target's glow mesh (on the mesh's material copies) from
// the start to the end values over `time`: once, back and forth, or looping with a pause
// between passes. Stopping parks the glow.
class GlowAction : public ActionOf<GlowAction, GlowSettings> {
public:
    void Start() override;
    void StopPlaying() override;
    void Pause() override;
    void Unpause() override;
    // One pass; nothing when the target has no glow mesh.
    void Play();

    // The running pass, the pause between passes or the wait for the next frame; null when idle.
    std::shared_ptr<Tween::Base> tween;

private:
    Components::GlowMeshComponent* Glow() const;
    void PassEnded();
};

}  // namespace ZozuVeradi::Actions
