#pragma once

#include "foundation/tween/Tween.h"

#include "engine/core/Ref.h"

namespace Engine {
class RectTransform;
}

// Moves the local position (world position with Global, the rect transform's
// anchored position with Anchored) of its target.
class Tween::TweenMove : public Tween::Vector3Fluent<Tween::TweenMove> {
public:
    bool snap = false;
    // The target as a rect transform; set by Init in anchored mode.
    Engine::Ref<Engine::RectTransform> rectTransform;

    // Each applied value is rounded to whole numbers.
    TweenMove& Snap();
    TweenMove& SetSnap(bool value);

    void Init() override;
    void Apply() override;
};
