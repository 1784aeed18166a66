#pragma once

#include "foundation/tween/Tween.h"

#include <functional>

// A float from `start` to `end`; linear unless told otherwise. It has no target
// of its own: a target given with Target only serves the group operations.
class Tween::TweenValue : public Tween::Fluent<Tween::TweenValue, Tween::Base> {
public:
    TweenValue();

    float start = 0.0f;
    float end = 1.0f;
    std::function<void(float)> onUpdateFloat;

    TweenValue& From(float v);
    TweenValue& To(float v);
    using Fluent::OnUpdate;
    // Receives start + (end - start) * eased progress at every applied step.
    TweenValue& OnUpdate(std::function<void(float)> cb);

    void Apply() override;
    void Reset() override;
};
