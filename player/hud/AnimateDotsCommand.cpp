/*
 * Runs a cosine wave through a row of dots: StartPulse starts a looping tween from 0 to 1, and
 * each update passes the position to Pulse, which works out each dot afresh from it.
 */
#include "player/hud/AnimateDotsCommand.h"

#include <cmath>
#include <numbers>

#include "engine/core/Transform.h"
#include "engine/math/Vector3.h"
#include "engine/ui/Image.h"

namespace DotsAnimations {

AnimateDotsCommand::AnimateDotsCommand(Tween::TweenPtr animationTween_, Dots dots_, float animationTime_)
    : animationTween(std::move(animationTween_)), dots(std::move(dots_)), animationTime(animationTime_) {}

void AnimateDotsCommand::Pulse(const Dots& dots, float f, float minAlpha, float maxAlpha, bool scale) {
    const float n = static_cast<float>(dots.size());
    for (size_t i = 0; i < dots.size(); ++i) {
        Engine::UI::Image* dot = dots[i].Get();
        if (!dot) continue;
        // With 4 dots at f = 0, w is 1, 0.5, 0 and 0.5 along the row. f = 1 gives the same picture
        // as f = 0, so the loop restarts without a jump.
        const float phase = (static_cast<float>(i) / n + f) * 2.0f * std::numbers::pi_v<float>;
        const float w = 0.5f * std::cos(phase) + 0.5f;
        Engine::Color c = dot->color();
        c.a = minAlpha + w * (maxAlpha - minAlpha);
        dot->SetColor(c);
        if (scale) {
            // w runs from 0 to 1, so the size runs from 0.5 to 1.25.
            const float s = 0.75f * w + 0.5f;
            dot->transform()->SetLocalScale(Engine::Vector3(s, s, 1.0f));
        }
    }
}

void AnimateDotsCommand::StartPulse(float minAlpha, float maxAlpha, bool scale) {
    // The tween captures its own copy of the list and no pointer to this command.
    const Dots targets = dots;
    animationTween = Tween::Value(animationTime)
                         ->From(0.0f)
                         .To(1.0f)
                         .Ease(Tween::EaseType::linear)
                         .Loop()
                         .OnUpdate(std::function<void(float)>([targets, minAlpha, maxAlpha, scale](float f) {
                             Pulse(targets, f, minAlpha, maxAlpha, scale);
                         }))
                         .Start();
}

}  // namespace DotsAnimations
