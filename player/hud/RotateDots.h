#pragma once

#include "player/hud/AnimateDotsCommand.h"

namespace DotsAnimations {

// Spins every dot about its own pivot, a full turn clockwise per cycle.
class RotateDots : public AnimateDotsCommand {
public:
    RotateDots(Dots dots, float animationTime);
    void Animate() override;
};

}  // namespace DotsAnimations
