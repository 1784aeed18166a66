/*
 * Takes missing start and end axes from the target's local scale, then writes the interpolated
 * scale back at each applied step. Both methods look the target up first and stop the tween when
 * it is gone.
 */
#include "foundation/tween/Tween.h"

#include "engine/core/Log.h"

namespace {
constexpr const char* kTargetLost = "target is null on TweenScale";
}

void Tween::TweenScale::Init() {
    Engine::Transform* tr = transform.Get();
    if (!tr) {
        Engine::Log::Info(kTargetLost);
        Stop();
        return;
    }
    TweenVector3::Init(tr->localScale());
}

void Tween::TweenScale::Apply() {
    Engine::Transform* tr = transform.Get();
    if (!tr) {
        Engine::Log::Info(kTargetLost);
        Stop();
        return;
    }
    TweenVector3::Apply(tr->localScale());
    // A callback may have destroyed the object meanwhile.
    if (Engine::Transform* now = transform.Get()) now->SetLocalScale(valueVector3);
}
