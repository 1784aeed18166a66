#pragma once

#include <functional>
#include <memory>

#include "engine/math/Vector2.h"
#include "foundation/tween/Tween.h"

namespace Engine {
class CanvasGroup;
class RectTransform;
class Transform;
}  // namespace Engine

// Short forms for the common UI animations, on the own tween engine: a canvas group's
// opacity, a rect transform's anchored position and a transform's local y, each from the
// value it has when the tween begins (after its delay) to the given one with the default
// easing; a delayed call; and killing every tween of a target without completing it.
// Each tween targets the object it animates, so Kill(object) ends them. onComplete runs
// only when a tween reaches its end (not when it is killed). The returned tween is started;
// it can still be given another easing or callbacks before its first step (next frame).
class UiTween {
public:
    using Handle = std::shared_ptr<Tween::Base>;
    using Action = std::function<void()>;

    // Ease-out quadratic.
    static Tween::EaseType defaultEase();

    static Handle Fade(Engine::CanvasGroup* group, float to, float duration, Action onComplete = {}, float delay = 0.0f);
    static Handle AnchorPos(Engine::RectTransform* rect, const Engine::Vector2& to, float duration, Action onComplete = {},
                            float delay = 0.0f);
    static Handle AnchorPosY(Engine::RectTransform* rect, float y, float duration, Action onComplete = {}, float delay = 0.0f);
    static Handle LocalMoveY(Engine::Transform* transform, float y, float duration, Action onComplete = {}, float delay = 0.0f);
    // Runs fn after `delay` seconds (scaled time); target (optional) lets Kill cancel it.
    static Handle DelayedCall(float delay, Action fn, Tween::Key target = nullptr);

    // Stops every running tween of the target; their onComplete does not run.
    static void Kill(const Tween::Key& target);
    // Stops one tween (nothing when it already ended).
    static void Kill(const Handle& tween);
    static bool IsTweening(const Tween::Key& target);
};
