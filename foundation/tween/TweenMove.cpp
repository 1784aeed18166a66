/*
 * Reads and writes a position in one of three spaces, anchored taking precedence over local and
 * world. Init hands the starting position to TweenVector3, and each Apply passes it the current
 * one, then writes valueVector3 back in the same space. Both stop the tween when the target is
 * gone.
 */
#include "foundation/tween/Tween.h"

#include <cmath>
#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/ui/RectTransform.h"

namespace {

constexpr const char* kTargetLost = "target is null on TweenMove";

// In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
float Round(float v) { return std::nearbyint(v); }

}  // namespace

Tween::TweenMove& Tween::TweenMove::Snap() {
    snap = true;
    return *this;
}

Tween::TweenMove& Tween::TweenMove::SetSnap(bool value) {
    snap = value;
    return *this;
}

void Tween::TweenMove::Init() {
    Engine::Transform* tr = transform.Get();
    if (!tr) {
        Engine::Log::Info(kTargetLost);
        // Started checks `stop` after Init, so no value is applied and onStart does not fire.
        Stop();
        return;
    }
    Engine::Vector3 pos;
    if (isAnchored) {
        auto* rt = dynamic_cast<Engine::RectTransform*>(tr);
        // Start marks the tween stopped and rethrows when this comes from an undelayed start.
        if (!rt) throw std::invalid_argument("TweenMove: anchored mode needs a rect transform on " + tr->name());
        rectTransform = rt;
        const Engine::Vector2 a = rt->anchoredPosition();
        pos = Engine::Vector3(a.x, a.y, 0.0f);
    } else {
        pos = isLocal ? tr->localPosition() : tr->position();
    }
    TweenVector3::Init(pos);
}

void Tween::TweenMove::Apply() {
    Engine::Transform* tr = transform.Get();
    Engine::RectTransform* rt = nullptr;
    if (tr && isAnchored) {
        // A scrubbed tween has not run Init.
        if (!rectTransform) rectTransform = dynamic_cast<Engine::RectTransform*>(tr);
        rt = rectTransform.Get();
    }
    if (!tr || (isAnchored && !rt)) {
        Engine::Log::Info(kTargetLost);
        Stop();
        return;
    }

    Engine::Vector3 pos;
    if (isAnchored) {
        const Engine::Vector2 a = rt->anchoredPosition();
        pos = Engine::Vector3(a.x, a.y, 0.0f);
    } else {
        pos = isLocal ? tr->localPosition() : tr->position();
    }
    TweenVector3::Apply(pos);
    if (snap) valueVector3 = Engine::Vector3(Round(valueVector3.x), Round(valueVector3.y), Round(valueVector3.z));

    // The target is looked up again for the write, which is skipped if it no longer exists.
    // Anchored mode drops z.
    if (isAnchored) {
        if (Engine::RectTransform* now = rectTransform.Get())
            now->SetAnchoredPosition(Engine::Vector2(valueVector3.x, valueVector3.y));
    } else if (Engine::Transform* now = transform.Get()) {
        if (isLocal)
            now->SetLocalPosition(valueVector3);
        else
            now->SetPosition(valueVector3);
    }
}
