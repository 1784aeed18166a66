/*
 * Drives the dots with one endlessly looping linear tween, which hands its fraction from 0 to 1
 * and the two alpha bounds to Pulse on each update.
 */
#include "player/FadeDots.h"

namespace DotsAnimations {

FadeDots::FadeDots(Dots dots_, float animationTime_, float minAlpha, float maxAplha)
    : AnimateDotsCommand(nullptr, std::move(dots_), animationTime_), _minAlpha(minAlpha), _maxAplha(maxAplha) {}

void FadeDots::Animate() {
    // The update function runs long after this call has returned, so it captures copies of the
    // dots and bounds instead of reading them through the command.
    const Dots targets = dots;
    const float lo = _minAlpha;
    const float hi = _maxAplha;
    animationTween = Tween::Value(animationTime)
                         ->From(0.0f)
                         .To(1.0f)
                         .Ease(Tween::EaseType::linear)
                         .Loop()
                         .OnUpdate(std::function<void(float)>(
                             [targets, lo, hi](float f) { Pulse(targets, f, lo, hi, false); }))
                         .Start();
}

}  // namespace DotsAnimations
