#pragma once

#include "foundation/tween/Tween.h"

// Fires onComplete, then onFinal, on the first tween walk after Start, never inside Start.
// A loop that restarts itself from its own completion waits through one of these, so a
// zero-length run takes a frame instead of recursing.
class Tween::TweenNextFrame : public Tween::Fluent<Tween::TweenNextFrame, Tween::Base> {
public:
    void Update() override;
};
