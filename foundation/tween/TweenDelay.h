#pragma once

#include "foundation/tween/Tween.h"

// A timer: counts frame time from Start (a start delay simply adds to the
// wait) and fires onComplete, then onFinal, once `time` is reached. No
// progress, no apply, no loop or ping-pong.
class Tween::TweenDelay : public Tween::Fluent<Tween::TweenDelay, Tween::Base> {
public:
    void Update() override;
};
