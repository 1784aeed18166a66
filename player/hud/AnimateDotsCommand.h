#pragma once

#include <memory>
#include <vector>

#include "engine/core/Ref.h"
#include "foundation/tween/Tween.h"

namespace Engine::UI {
class Image;
}

namespace DotsAnimations {

using Dots = std::vector<Engine::Ref<Engine::UI::Image>>;

// One way of animating the dots of a waiting indicator: Execute starts one looping tween and
// keeps it in animationTween.
class AnimateDotsCommand {
public:
    AnimateDotsCommand(Tween::TweenPtr animationTween, Dots dots, float animationTime);
    virtual ~AnimateDotsCommand() = default;

    virtual void Animate() = 0;
    virtual void Execute() { Animate(); }
    virtual void Undo() {}

    Tween::TweenPtr animationTween;
    Dots dots;
    float animationTime = 1.0f;

protected:
    // Sets each dot's opacity (and with `scale` its size) for cycle position f in 0..1: the
    // pulse runs along the row once per cycle, neighbours a fraction 1/n apart.
    static void Pulse(const Dots& dots, float f, float minAlpha, float maxAlpha, bool scale);
    // Starts the endless linear cycle that drives Pulse, one cycle per animationTime.
    void StartPulse(float minAlpha, float maxAlpha, bool scale);
};

}  // namespace DotsAnimations
