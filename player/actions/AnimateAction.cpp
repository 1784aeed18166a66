#include "player/actions/AnimateAction.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "player/actions/ActionCycleGuard.h"
#include "player/components/FrameAnimationComponent.h"
#include "player/tree/BookData.h"
#include "player/tree/Node.h"
#include "player/tree/Scene.h"

namespace ZozuVeradi::Actions {

using Components::FrameAnimationComponent;

AnimateSettings AnimateSettings::Read(const MapPtr& data, const BaseAction&) {
    AnimateSettings s;
    s.interval = BookData::Float(data, "interval", 0.1f);
    s.loop = BookData::Bool(data, "loop", false);
    s.pingPong = BookData::Bool(data, "pingpong", false);
    s.isRandom = BookData::Bool(data, "random", false);
    s.isSequence = BookData::Bool(data, "sequence", false);
    s.fromFrame = std::max(BookData::Int(data, "from", 1), 1);
    s.toFrame = std::max(BookData::Int(data, "to", 1), 1);
    return s;
}

AnimateAction::AnimateAction() = default;
AnimateAction::~AnimateAction() = default;

std::mt19937& AnimateAction::Source() {
    return Engine::App::RequireCurrent().Get<ActionRandomSource<AnimateAction>>().source;
}

void AnimateAction::Seed(uint32_t seed) { Source().seed(seed); }

void AnimateAction::StopPlaying() {
    BaseAction::StopPlaying();
    // Forgotten first: the stop callback shows the completion frame and may start us again.
    if (std::shared_ptr<Tween::Base> running = std::move(animationTween)) running->Stop();
    animationTween = nullptr;
}

void AnimateAction::Start() {
    StopPlaying();
    BaseAction::Start();
    // A "Start" relation may have started us meanwhile; the latest start wins.
    StopPlaying();

    Node* target = targetNode.Get();
    FrameAnimationComponent* a = target ? target->Get<FrameAnimationComponent>() : nullptr;
    if (!a) return;
    animation = a;
    const int32_t total = a->TotalFrames();
    // Without frames there is nothing to lower the range to; it stays at least 1.
    if (total >= 1) {
        fromFrame = std::min(fromFrame, total);
        toFrame = std::min(toFrame, total);
    }

    if (total > 1) {
        if (isSequence) {
            NextSequence();
        } else if (isRandom) {
            int32_t lo = 0;
            int32_t hi = total - 1;
            if (fromFrame != 1 || toFrame != 1) {
                // Either way round: "from" above "to" picks from the same frames.
                lo = std::min(fromFrame, toFrame) - 1;
                hi = std::max(fromFrame, toFrame) - 1;
            }
            a->SetCurrentFrame(std::uniform_int_distribution<int32_t>(lo, hi)(Source()));
        } else {
            Animate(0.0f);
            return;
        }
    }
    Complete();
}

void AnimateAction::Stop() {
    BaseAction::Stop();
    if (FrameAnimationComponent* a = animation.Get()) a->SetCurrentFrame(0);
}

void AnimateAction::ResetAction() {
    BaseAction::ResetAction();
    reversed = false;
}

void AnimateAction::Run(const std::shared_ptr<Tween::Base>& tween, float delay) {
    Scene* s = scene.Get();
    if (s) tween->Tags({s->tweenSceneTag});
    // Kept before it starts: a pass of no length ends inside Start and may replace it.
    animationTween = tween;
    tween->Start(delay);
    if (animationTween == tween && s && s->IsPaused()) tween->Pause();
}

void AnimateAction::Animate(float wait) {
    FrameAnimationComponent* a = animation.Get();
    if (!a) return;
    const int32_t total = a->TotalFrames();
    if (total <= 0) return;
    // One pass at a time.
    StopPlaying();

    const int32_t to = (fromFrame == 1 && toFrame == 1) ? total : toFrame;
    a->SetCurrentFrame(fromFrame - 1);

    const float step = time > 0.0f ? time : 0.0f;
    auto tween = Tween::Value(step * static_cast<float>(std::abs(to - fromFrame)));
    tween->From(static_cast<float>(fromFrame)).To(static_cast<float>(to + 1)).Ease(Tween::EaseType::linear);
    tween->SetPingPong(pingPong);
    std::weak_ptr<BaseAction> weak = weak_from_this();
    Engine::Ref<FrameAnimationComponent> frames(a);
    tween->OnUpdate([frames, to, total](float v) {
        FrameAnimationComponent* c = frames.Get();
        const int32_t f = static_cast<int32_t>(std::floor(v));
        if (!c || f == to + 1) return;
        const int32_t shown = (f - 1) % total;
        c->SetCurrentFrame(shown < 0 ? shown + total : shown);
    });
    tween->OnComplete([weak] {
        if (auto me = std::static_pointer_cast<AnimateAction>(weak.lock())) me->PassComplete();
    });
    tween->OnStop([weak] {
        if (auto me = std::static_pointer_cast<AnimateAction>(weak.lock())) me->SetCompleteFrame();
    });
    Run(tween, wait > 0.0f ? wait : 0.0f);
}

void AnimateAction::PassComplete() {
    if (!loop) {
        SetCompleteFrame();
        Complete();
        return;
    }
    if (FrameAnimationComponent* a = animation.Get()) a->SetCurrentFrame(fromFrame - 1);
    if (!(time > 0.0f) && !(interval > 0.0f)) {
        Engine::Log::Error("Invalid timing for animate action");
        return;
    }
    if (interval > 0.0f) {
        Animate(interval);
        return;
    }
    // No wait between passes: the next one starts on the next frame, so that a pass of no
    // length never restarts itself from inside its own end.
    std::weak_ptr<BaseAction> weak = weak_from_this();
    auto next = Tween::NextFrame([weak] {
        if (auto me = std::static_pointer_cast<AnimateAction>(weak.lock())) me->Animate(0.0f);
    });
    next->OnStop([weak] {
        if (auto me = std::static_pointer_cast<AnimateAction>(weak.lock())) me->SetCompleteFrame();
    });
    Run(next, 0.0f);
}

void AnimateAction::SetCompleteFrame() {
    FrameAnimationComponent* a = animation.Get();
    if (!a) return;
    if (toFrame < 2) a->SetCurrentFrame(0);
    else if (pingPong) a->SetCurrentFrame(fromFrame - 1);
    else a->SetCurrentFrame(toFrame - 1);
}

void AnimateAction::NextSequence() {
    FrameAnimationComponent* a = animation.Get();
    if (!a) return;
    const int32_t total = a->TotalFrames();
    if (total <= 0) return;
    if (fromFrame == 1 && toFrame == 1) toFrame = total;

    // At most one turn at an end: the other direction then has a frame to go to.
    for (int turns = 0; turns < 2; ++turns) {
        const int32_t lo = std::min(fromFrame, toFrame) - 1;
        const int32_t hi = std::max(fromFrame, toFrame) - 1;
        const int32_t cur = a->currentFrame;
        if (cur < lo || cur > hi) {
            a->SetCurrentFrame(fromFrame - 1);
            return;
        }
        if (lo == hi) return;
        const bool up = (fromFrame < toFrame) != reversed;
        if (cur != (up ? hi : lo)) {
            a->SetCurrentFrame(up ? cur + 1 : cur - 1);
            return;
        }
        if (!loop) {
            if (!pingPong || reversed) return;
            reversed = true;
        } else if (!pingPong) {
            // Round again from the first frame of the sequence, whichever way it runs.
            a->SetCurrentFrame(fromFrame - 1);
            return;
        } else {
            reversed = !reversed;
        }
    }
}

}  // namespace ZozuVeradi::Actions
