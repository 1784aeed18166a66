#pragma once

#include "player/hud/AnimateDotsCommand.h"

namespace DotsAnimations {

// The dots pulse in opacity one after another, keeping their size.
class FadeDots : public AnimateDotsCommand {
public:
    FadeDots(Dots dots, float animationTime, float minAlpha, float maxAplha);
    void Animate() override;

    float _minAlpha = 0.25f;
    float _maxAplha = 0.75f;
};

}  // namespace DotsAnimations
