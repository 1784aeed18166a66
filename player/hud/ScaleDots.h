#pragma once

#include "player/hud/AnimateDotsCommand.h"

namespace DotsAnimations {

// The dots pulse in size (0.5 to 1.25) and opacity one after another.
class ScaleDots : public AnimateDotsCommand {
public:
    ScaleDots(Dots dots, float animationTime, float minAlpha, float maxAplha);
    void Animate() override;

    float _minAlpha = 0.25f;
    float _maxAplha = 0.75f;
};

}  // namespace DotsAnimations
