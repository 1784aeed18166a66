/*
 * Runs the shared pulse with scaling off, so only opacity moves, between the two stored limits.
 */
#include "player/hud/FadeDots.h"

namespace DotsAnimations {

FadeDots::FadeDots(Dots dots_, float animationTime_, float minAlpha, float maxAplha)
    : AnimateDotsCommand(nullptr, std::move(dots_), animationTime_), _minAlpha(minAlpha), _maxAplha(maxAplha) {}

void FadeDots::Animate() { StartPulse(_minAlpha, _maxAplha, false); }

}  // namespace DotsAnimations
