/*
 * Runs the base class's StartPulse with the two opacity limits given at construction, which
 * Animate reads when called.
 */
#include "player/hud/ScaleDots.h"

namespace DotsAnimations {

ScaleDots::ScaleDots(Dots dots_, float animationTime_, float minAlpha, float maxAplha)
    : AnimateDotsCommand(nullptr, std::move(dots_), animationTime_), _minAlpha(minAlpha), _maxAplha(maxAplha) {}

void ScaleDots::Animate() { StartPulse(_minAlpha, _maxAplha, true); }

}  // namespace DotsAnimations
