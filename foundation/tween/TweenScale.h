#pragma once

#include "foundation/tween/Tween.h"

// Scales its target; always the local scale (the space flags are ignored).
class Tween::TweenScale : public Tween::Vector3Fluent<Tween::TweenScale> {
public:
    void Init() override;
    void Apply() override;
};
