/*
 * Interpolates Euler angles and writes them to the target's local or world rotation. Init settles
 * start and end, shifting them by a full turn where that shortens the way. Apply fills the axes
 * not given from the target, writes the result, and remembers both the angles and the rotation
 * they produced for the next step. Both stop the tween when the target is gone.
 */
#include "foundation/tween/Tween.h"

#include <cmath>

#include "engine/core/Log.h"

namespace {

constexpr const char* kTargetLost = "target is null on TweenRotate";

bool SameRotation(const Engine::Quaternion& a, const Engine::Quaternion& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

}  // namespace

Tween::TweenRotate& Tween::TweenRotate::DisableAngleFixing() {
    disableFixing = true;
    return *this;
}

// From 350 to 10 the plain distance is 340, but moving s to -10 leaves 20, so s is shifted. From 0
// to 180 both ways measure 180 and nothing changes.
void Tween::TweenRotate::FixAngles(float& s, float& e) {
    const float a = std::fabs(s - e);
    const float b = std::fabs((s - 360.0f) - e);
    const float c = std::fabs(s - (e - 360.0f));
    if (b < a && b < c) {
        s -= 360.0f;
    } else if (c < b && c < a) {
        e -= 360.0f;
    }
}

void Tween::TweenRotate::Init() {
    Engine::Transform* tr = transform.Get();
    if (!tr) {
        Engine::Log::Info(kTargetLost);
        Stop();
        return;
    }
    hasWritten_ = false;
    TweenVector3::Init(isLocal ? tr->localEulerAngles() : tr->eulerAngles());
    if (!disableFixing) {
        FixAngles(start.x, end.x);
        FixAngles(start.y, end.y);
        FixAngles(start.z, end.z);
    }
}

void Tween::TweenRotate::Apply() {
    Engine::Transform* tr = transform.Get();
    if (!tr) {
        Engine::Log::Info(kTargetLost);
        Stop();
        return;
    }
    // Euler angles read back from a rotation may take another, equivalent form
    // (x past 90 degrees flips y and z by 180). While nobody else has turned the
    // target, the free axes keep the angles this tween wrote last.
    const Engine::Quaternion current = isLocal ? tr->localRotation() : tr->rotation();
    const Engine::Vector3 pos =
        hasWritten_ && SameRotation(current, writtenRotation_) ? written_ : current.eulerAngles();
    TweenVector3::Apply(pos);
    // This can run the user's callback, which may destroy the target, so the transform is looked
    // up again before writing.
    tr = transform.Get();
    if (!tr) return;
    if (isLocal) {
        tr->SetLocalEulerAngles(valueVector3);
        writtenRotation_ = tr->localRotation();
    } else {
        tr->SetEulerAngles(valueVector3);
        writtenRotation_ = tr->rotation();
    }
    written_ = valueVector3;
    hasWritten_ = true;
}

void Tween::TweenRotate::Reset() {
    TweenVector3::Reset();
    disableFixing = false;
    hasWritten_ = false;
}
