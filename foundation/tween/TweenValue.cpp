/*
 * Interpolates a float by the eased progress and passes it to a callback; the value is not stored,
 * so without a callback a step does nothing. From 10 to 20 at 0.25 gives 12.5.
 */
#include "foundation/tween/Tween.h"

Tween::TweenValue::TweenValue() { ease = &Tween::Ease::linear; }

Tween::TweenValue& Tween::TweenValue::From(float v) {
    start = v;
    return *this;
}

Tween::TweenValue& Tween::TweenValue::To(float v) {
    end = v;
    return *this;
}

Tween::TweenValue& Tween::TweenValue::OnUpdate(std::function<void(float)> cb) {
    onUpdateFloat = std::move(cb);
    return *this;
}

void Tween::TweenValue::Apply() {
    const float value = start + (end - start) * easevalue;
    if (onUpdateFloat) onUpdateFloat(value);
}

void Tween::TweenValue::Reset() {
    Base::Reset();
    start = 0.0f;
    end = 1.0f;
    onUpdateFloat = nullptr;
}
