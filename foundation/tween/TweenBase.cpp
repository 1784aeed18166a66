#include "foundation/tween/Tween.h"

#include <algorithm>
#include <typeinfo>

namespace {

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

}  // namespace

Tween::Base::Base() : ease(&Tween::Ease::easeInOutQuad) {}

Tween::Base::~Base() = default;

void Tween::Base::Reset() {
    stop = true;
    tags.clear();
    runningTime = 0.0f;
    percentage = 0.0f;
    easevalue = 0.0f;
    loop = false;
    pingpong = false;
    time = 0.5f;
    ease = &Tween::Ease::easeInOutQuad;
    reverse = false;
    useRealTime = false;
    onStart = nullptr;
    onComplete = nullptr;
    onStop = nullptr;
    onFinal = nullptr;
    onUpdate = nullptr;
    onRepeat = nullptr;
    onReverse = nullptr;
}

void Tween::Base::Updateable() { Tween::Listed(shared_from_this()); }

// ---- settings ----

Tween::Base& Tween::Base::Time(float seconds) {
    time = seconds > 0.0f ? seconds : 0.0f;
    return *this;
}

Tween::Base& Tween::Base::Ease(EaseFunction fn) {
    ease = fn ? std::move(fn) : EaseFunction(&Tween::Ease::easeInOutQuad);
    return *this;
}

Tween::Base& Tween::Base::Ease(EaseType easeType) {
    ease = Tween::Ease::Get(easeType);
    return *this;
}

Tween::Base& Tween::Base::Tags(TagList newTags) {
    tags = std::move(newTags);
    return *this;
}

Tween::Base& Tween::Base::Target(Key t) {
    target = std::move(t);
    if (Engine::Transform* tr = target.transform()) transform = tr;
    return *this;
}

Tween::Base& Tween::Base::Loop() { loop = true; return *this; }
Tween::Base& Tween::Base::PingPong() { pingpong = true; return *this; }
Tween::Base& Tween::Base::Once() { loop = false; pingpong = false; return *this; }
Tween::Base& Tween::Base::SetLoop(bool value) { loop = value; return *this; }
Tween::Base& Tween::Base::SetPingPong(bool value) { pingpong = value; return *this; }
Tween::Base& Tween::Base::RealTime() { useRealTime = true; return *this; }
Tween::Base& Tween::Base::OnStart(Action cb) { onStart = std::move(cb); return *this; }
Tween::Base& Tween::Base::OnComplete(Action cb) { onComplete = std::move(cb); return *this; }
Tween::Base& Tween::Base::OnStop(Action cb) { onStop = std::move(cb); return *this; }
Tween::Base& Tween::Base::OnFinal(Action cb) { onFinal = std::move(cb); return *this; }
Tween::Base& Tween::Base::OnUpdate(Action cb) { onUpdate = std::move(cb); return *this; }
Tween::Base& Tween::Base::OnRepeat(Action cb) { onRepeat = std::move(cb); return *this; }
Tween::Base& Tween::Base::OnReverse(Action cb) { onReverse = std::move(cb); return *this; }

bool Tween::Base::HasTag(const std::string& tag) const {
    return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

// ---- life cycle ----

void Tween::Base::ResolveTransform() {
    if (target && !transform) {
        if (Engine::Transform* tr = target.transform()) transform = tr;
    }
}

Tween::TweenPtr Tween::Base::Start() {
    // Fails early (bad_weak_ptr) for a tween that is not owned by a shared_ptr.
    TweenPtr self = shared_from_this();
    Tween::EnsureUpdater();
    ResolveTransform();
    stop = false;
    // Started during the walk: its first step belongs to the next frame, even
    // when it is already listed in a slot the walk has still to reach.
    if (Tween::State* s = Tween::current(); s && s->walking) startedInWalk_ = s->walkSerial;
    if (runningTime >= 0.0f) {
        try {
            Started();
        } catch (...) {
            // Not left half-started: the failure goes to the caller, the tween counts as stopped.
            stop = true;
            throw;
        }
    }
    Updateable();
    return self;
}

Tween::TweenPtr Tween::Base::Start(Key newTarget) {
    Target(std::move(newTarget));
    return Start();
}

Tween::TweenPtr Tween::Base::Start(Key newTarget, float delay) {
    Target(std::move(newTarget));
    runningTime = -delay;
    return Start();
}

Tween::TweenPtr Tween::Base::Start(float delay) {
    runningTime = -delay;
    return Start();
}

void Tween::Base::Started() {
    percentage = 0.0f;
    reverse = false;
    Init();
    // Init stops the tween when its target is gone.
    if (stop) return;

    // A new three-axis tween takes over the shared axes of older, unpaused
    // tweens of exactly its class on the same transform.
    if (target && transform) {
        Tween::State* s = Tween::current();
        if (auto* self3 = dynamic_cast<TweenVector3*>(this); self3 && s) {
            const Engine::Transform* tr = transform.Get();
            for (int k = 0; k < s->count; ++k) {
                const TweenPtr& slot = s->tweens[static_cast<std::size_t>(k)];
                Base* other = slot.get();
                if (!other || other == this || other->stop || other->paused) continue;
                if (other->transform.Get() != tr || typeid(*other) != typeid(*this)) continue;
                if (!static_cast<TweenVector3*>(other)->CheckStop(*self3)) continue;
                TweenPtr keep = slot;
                keep->Stop();
            }
        }
    }

    if (time == 0.0f) percentage = 1.0f;
    easevalue = ease(percentage);
    Apply();
    if (stop) return;
    if (onStart) onStart();
    if (time == 0.0f && !stop) Update();
}

float Tween::Base::FrameTime() const {
    const State* s = current();
    if (!s) return 0.0f;
    return useRealTime ? s->realDeltaTime : s->deltaTime;
}

void Tween::Base::Update() {
    if (paused) return;
    const float dt = FrameTime();

    if (runningTime < 0.0f) {
        runningTime += dt;
        if (runningTime >= 0.0f) {
            // The overshoot is dropped: the run starts at 0.
            runningTime = 0.0f;
            Started();
        }
        return;
    }

    easevalue = reverse ? 1.0f - ease(1.0f - percentage) : ease(percentage);
    Apply();
    // A failed apply, or a callback, may have stopped the tween: no end callbacks then.
    if (stop) return;
    if (onUpdate) onUpdate();
    if (stop) return;

    const bool farEnd = !reverse && percentage >= 1.0f;
    const bool startEnd = reverse && percentage <= 0.0f;
    if (!farEnd && !startEnd) {
        runningTime += dt;
        // A zero-length run is at its end at once (no 0/0).
        const float f = time > 0.0f ? runningTime / time : 1.0f;
        percentage = Clamp01(reverse ? 1.0f - f : f);
        return;
    }

    runningTime = 0.0f;
    if (pingpong && farEnd) {
        reverse = true;
        if (onReverse) onReverse();
    } else if (loop) {
        reverse = false;
        percentage = 0.0f;
        if (onRepeat) onRepeat();
    } else {
        stop = true;
        if (onComplete) onComplete();
        if (onFinal) onFinal();
    }
}

void Tween::Base::Stop() {
    Cancel();
    if (stop) return;
    // Marked first, so a Stop from inside the callbacks fires nothing twice and a
    // Start from inside them is not undone.
    stop = true;
    if (onFinal) onFinal();
    if (onStop) onStop();
}

void Tween::Base::Finish() {
    if (stop) return;
    percentage = reverse ? 0.0f : 1.0f;
    Update();
    Stop();
}

void Tween::Base::SetProgress(float progress) {
    ResolveTransform();
    runningTime = 0.0f;
    reverse = false;
    percentage = Clamp01(progress);
    easevalue = ease(percentage);
    Apply();
    if (onUpdate) onUpdate();
}

// ---- array helpers ----

void Tween::Base::Callback(const std::vector<TweenPtr>& list, int n) const {
    for (int i = 0; i < n && i < static_cast<int>(list.size()); ++i) {
        const TweenPtr& t = list[static_cast<std::size_t>(i)];
        if (!t) continue;
        if (!t->target) t->target = target;
        t->Start();
    }
}

void Tween::Base::Callback(const std::vector<Action>& callbacks, int n) {
    for (int i = 0; i < n && i < static_cast<int>(callbacks.size()); ++i)
        if (callbacks[static_cast<std::size_t>(i)]) callbacks[static_cast<std::size_t>(i)]();
}
