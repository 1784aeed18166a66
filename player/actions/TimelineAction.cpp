/*
 * Runs a tween over one node's timeline and turns its value into frames or seconds until it ends
 * or is stopped. Start clears the last run and hands the component to Play, which stops rival
 * actions, works out stretch and duration, and starts the tween; OnRunComplete then reports the
 * end. A tween that ends inside its own start is noticed through starting_, and its completion is
 * put off in pendingComplete_. StopPlaying drops both tweens, or an old run could still complete
 * after a restart.
 */
#include "player/actions/TimelineAction.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "player/components/TimelineComponent.h"
#include "player/tree/BookData.h"
#include "player/tree/Node.h"
#include "player/tree/Scene.h"

namespace ZozuVeradi::Actions {

namespace {

constexpr float kMinSpeed = 0.001f;
constexpr float kMaxSpeed = 100.0f;

}  // namespace

TimelineActionSettings TimelineActionSettings::Read(const MapPtr& data, const BaseAction& owner) {
    (void)owner;
    TimelineActionSettings s;
    s.loop = BookData::Bool(data, "loop", false);
    s.pingPong = BookData::Bool(data, "pingpong", false);
    s.fromFrame = std::max(BookData::Int(data, "from", 0), 0);
    s.toFrame = std::max(BookData::Int(data, "to", 0), 0);
    const float speed = BookData::Float(data, "speed", 1.0f);
    // NaN would pass through the clamp, so it is replaced first. The lower bound keeps the
    // divisions by speed in Play away from 0.
    s.speed = std::isnan(speed) ? 1.0f : std::clamp(speed, kMinSpeed, kMaxSpeed);
    return s;
}

void TimelineAction::StopPlaying() {
    isPlaying = false;
    // Moved to a local first, so the field is already empty if stopping calls back into this
    // action.
    if (std::shared_ptr<Tween::Base> run = std::move(tween)) run->Stop();
    tween = nullptr;
    if (std::shared_ptr<Tween::Base> pending = std::move(pendingComplete_)) pending->Stop();
    pendingComplete_ = nullptr;
    BaseAction::StopPlaying();
}

void TimelineAction::Start() {
    StopPlaying();
    Node* target = targetNode.Get();
    Components::TimelineComponent* component = target ? target->Get<Components::TimelineComponent>() : nullptr;
    timeline = component;
    if (component && component->HasData()) Play(*component);
    BaseAction::Start();
}

bool TimelineAction::Play(Components::TimelineComponent& component) {
    Scene* s = scene.Get();
    Node* target = targetNode.Get();
    if (s) {
        // A copy: stopping an action changes nothing in the list, but stay safe anyway.
        const std::vector<std::shared_ptr<BaseAction>> all = s->allSceneActions;
        for (const auto& a : all) {
            auto* other = dynamic_cast<TimelineAction*>(a.get());
            if (other && other != this && other->isPlaying && other->targetNode.Get() == target) other->StopPlaying();
        }
    }
    isPlaying = true;

    // Wide enough for any frame number and for the whole seconds of any float length.
    double from = fromFrame;
    double to = toFrame;
    // A stretch of 0 to 0 means everything: 24 frames give 0..23, and 2.4 seconds of keyframes
    // give 3, which is cut back to 2.4 below.
    if (from == 0 && to == 0) {
        to = component.IsSWF() ? static_cast<double>(component.FramesCount()) - 1.0
                               : std::ceil(static_cast<double>(component.TotalTime()));
    }
    Tween::Stop(Tween::Key(&component), kTweenTag);

    Engine::Ref<Components::TimelineComponent> line(&component);
    std::shared_ptr<Tween::TweenValue> run;
    if (component.IsSWF()) {
        const float rate = component.FrameRate();
        // Both end frames count, hence the + 1: frames 0..23 at a rate of 24 and speed 2 last 24 /
        // 24 / 2 = 0.5 seconds.
        const double duration = (std::fabs(to - from) + 1.0) / rate / speed;
        // The component refuses such animations; a run that never ends is not started either.
        if (!(rate > 0.0f) || !std::isfinite(duration)) {
            Engine::Log::Error("TimeLine: the animation's frame rate is not above 0; nothing is played");
            isPlaying = false;
            return false;
        }
        const double lo = std::min(from, to);
        const double hi = std::max(from, to);
        component.SetFrame(static_cast<int32_t>(from));
        run = Tween::Value(static_cast<float>(duration));
        // The value falls from 1 to 0 for a backward stretch, so the same mapping to frames serves
        // both directions.
        run->From(from < to ? 0.0f : 1.0f).To(from < to ? 1.0f : 0.0f);
        run->OnUpdate([line, lo, hi](float value) {
            Components::TimelineComponent* c = line.Get();
            if (!c) return;
            // Each frame gets an equal share of 0..1. For 0..23, a value of 0.5 gives frame 12,
            // and 1 gives 24, which is clamped to 23.
            const double frame = std::clamp(std::floor((hi - lo + 1.0) * value + lo), lo, hi);
            c->SetFrame(static_cast<int32_t>(frame));
        });
    } else {
        // Keyframe runs always go forward.
        const double total = component.TotalTime();
        // Ends are put in order and kept inside the tracks. With a total of 5, a stretch of 8 to 9
        // becomes 5 to 5, a run of no length.
        const float start = static_cast<float>(std::clamp(std::min(from, to), 0.0, total));
        const float end = static_cast<float>(std::clamp(std::max(from, to), 0.0, total));
        const float duration = (end - start) / speed;
        if (!std::isfinite(duration)) {
            Engine::Log::Error("TimeLine: the stretch is too long to play at this speed; nothing is played");
            isPlaying = false;
            return false;
        }
        component.SetTime(start);
        run = Tween::Value(duration);
        run->From(start).To(end);
        run->OnUpdate([line](float value) {
            if (Components::TimelineComponent* c = line.Get()) c->SetTime(value);
        });
    }

    Tween::TagList tags{kTweenTag};
    if (s) tags.push_back(s->tweenSceneTag);
    std::weak_ptr<BaseAction> weak = weak_from_this();
    run->Ease(Tween::EaseType::linear).SetLoop(loop).SetPingPong(pingPong).Target(Tween::Key(&component)).Tags(tags);
    run->OnComplete([weak] {
        if (auto me = std::static_pointer_cast<TimelineAction>(weak.lock())) me->OnRunComplete();
    });
    // Stored before the start, because the completion may come inside it and clears this field.
    tween = run;
    starting_ = true;
    run->Start();
    starting_ = false;
    if (s && s->IsPaused()) {
        // A run that has already ended is no longer in tween and must not be paused.
        if (tween == run) run->Pause();
        if (pendingComplete_) pendingComplete_->Pause();
    }
    return true;
}

void TimelineAction::OnRunComplete() {
    tween = nullptr;
    if (!starting_) {
        Complete();
        return;
    }
    std::weak_ptr<BaseAction> weak = weak_from_this();
    auto next = Tween::NextFrame([weak] {
        auto me = std::static_pointer_cast<TimelineAction>(weak.lock());
        if (!me) return;
        me->pendingComplete_ = nullptr;
        me->Complete();
    });
    if (Scene* s = scene.Get()) next->Tags({s->tweenSceneTag});
    // Kept so that StopPlaying can cancel the completion before its frame comes.
    pendingComplete_ = next;
    next->Start();
}

}  // namespace ZozuVeradi::Actions
