/*
 * Builds, configures and starts tweens in one call each. The animating calls return null without
 * an object to animate; otherwise the caller gets the started tween as a handle. Stopping works
 * either through that handle or through the target, which finds all tweens registered under it.
 */
#include "foundation/widgets/UiTween.h"

#include "engine/core/Transform.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"

namespace {

// A value tween that starts from whatever the getter reads when it begins.
class FromCurrent : public Tween::TweenValue {
public:
    std::function<float()> read;
    // The start value is read here rather than when the tween is built, so changes made in between
    // are taken into account. It is set before the base Init runs, so that Init already sees it.
    void Init() override {
        if (read) start = read();
        Tween::TweenValue::Init();
    }
};

}  // namespace

// Shared by the fade and the move helpers, so a change here alters all of them; DelayedCall sets
// no easing.
Tween::EaseType UiTween::defaultEase() { return Tween::EaseType::easeOutQuad; }

UiTween::Handle UiTween::Fade(Engine::CanvasGroup* group, float to, float duration, Action onComplete, float delay) {
    if (!group) return nullptr;
    auto t = std::make_shared<FromCurrent>();
    Engine::Ref<Engine::CanvasGroup> ref(group);
    // The lambdas hold a Ref and test it on each call instead of keeping the raw pointer, since
    // the tween may outlast the group.
    t->read = [ref] { return ref ? ref->alpha() : 0.0f; };
    t->To(to).Time(duration).Ease(defaultEase()).Target(group);
    t->OnUpdate([ref](float v) {
        if (Engine::CanvasGroup* g = ref.Get()) g->SetAlpha(v);
    });
    if (onComplete) t->OnComplete(std::move(onComplete));
    return t->Start(delay);
}

UiTween::Handle UiTween::AnchorPos(Engine::RectTransform* rect, const Engine::Vector2& to, float duration, Action onComplete,
                                   float delay) {
    if (!rect) return nullptr;
    auto t = Tween::Move(rect, duration, delay);
    t->To(to.x, to.y).Anchored().Ease(defaultEase());
    if (onComplete) t->OnComplete(std::move(onComplete));
    return t->Start();
}

UiTween::Handle UiTween::AnchorPosY(Engine::RectTransform* rect, float y, float duration, Action onComplete, float delay) {
    if (!rect) return nullptr;
    auto t = Tween::Move(rect, duration, delay);
    t->ToY(y).Anchored().Ease(defaultEase());
    if (onComplete) t->OnComplete(std::move(onComplete));
    return t->Start();
}

UiTween::Handle UiTween::LocalMoveY(Engine::Transform* transform, float y, float duration, Action onComplete, float delay) {
    if (!transform) return nullptr;
    auto t = Tween::Move(transform, duration, delay);
    t->ToY(y).Local().Ease(defaultEase());
    if (onComplete) t->OnComplete(std::move(onComplete));
    return t->Start();
}

UiTween::Handle UiTween::DelayedCall(float delay, Action fn, Tween::Key target) {
    auto t = Tween::Delay(delay, std::move(fn));
    // Without a target, the call can be cancelled only through the returned handle.
    if (target) t->Target(target);
    return t->Start();
}

void UiTween::Kill(const Tween::Key& target) {
    if (!target) return;
    Tween::Stop(target);
}

void UiTween::Kill(const Handle& tween) {
    // A tween already marked as stopped is left alone, so killing the same handle twice has no
    // further effect.
    if (tween && !tween->stop) tween->Stop();
}

bool UiTween::IsTweening(const Tween::Key& target) {
    bool any = false;
    if (!target) return false;
    // Iterate may still hand over tweens whose stop flag is set; these do not count as running.
    Tween::Iterate(target, [&](const Tween::TweenPtr& t) {
        if (!t->stop) any = true;
    });
    return any;
}
