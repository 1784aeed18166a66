#pragma once

#include "foundation/tween/Tween.h"

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Transform.h"

// The base of every tween: its time model, easing, looping, ping-pong and
// callbacks. A fresh tween counts as stopped until it is started.
class Tween::Base : public std::enable_shared_from_this<Tween::Base> {
public:
    Base();
    virtual ~Base();
    Base(const Base&) = delete;
    Base& operator=(const Base&) = delete;

    // ---- fields, read as plain names ----
    bool stop = true;
    bool paused = false;
    TagList tags;
    float time = 0.5f;
    // Negative while a start delay is pending.
    float runningTime = 0.0f;
    float percentage = 0.0f;
    // The eased progress last computed; what Apply uses.
    float easevalue = 0.0f;
    bool loop = false;
    bool pingpong = false;
    Key target;
    Engine::Ref<Engine::Transform> transform;
    EaseFunction ease;
    bool reverse = false;
    bool useRealTime = false;
    Action onStart;
    Action onComplete;
    Action onStop;
    Action onFinal;
    Action onUpdate;
    Action onRepeat;
    Action onReverse;

    // ---- virtual slots ----
    // Start-step hook, before the first value is computed (kinds read their start values).
    virtual void Init() {}
    // Writes the value for `easevalue` to the target.
    virtual void Apply() {}
    // Run by every Stop.
    virtual void Cancel() {}
    // Back to the defaults; keeps `paused`, `target` and `transform`.
    virtual void Reset();
    // Puts the tween on the list (once, however often it is started).
    virtual void Updateable();
    // The per-frame step.
    virtual void Update();

    // ---- settings; each returns the tween ----
    Base& Time(float seconds);
    Base& Ease(EaseFunction fn);
    Base& Ease(EaseType easeType);
    Base& Tags(TagList newTags);
    // A component or scene object also gives the transform to animate.
    Base& Target(Key t);
    Base& Loop();
    Base& PingPong();
    Base& Once();
    Base& SetLoop(bool value);
    Base& SetPingPong(bool value);
    Base& RealTime();
    Base& OnStart(Action cb);
    Base& OnComplete(Action cb);
    Base& OnStop(Action cb);
    Base& OnFinal(Action cb);
    Base& OnUpdate(Action cb);
    Base& OnRepeat(Action cb);
    Base& OnReverse(Action cb);

    // ---- life cycle ----
    // Lists and starts the tween; an undelayed tween runs its start step at once.
    // The tween must be owned by a std::shared_ptr.
    TweenPtr Start();
    TweenPtr Start(Key newTarget);
    TweenPtr Start(Key newTarget, float delay);
    TweenPtr Start(float delay);
    void Stop();
    // Jumps to the end, takes one last step and stops.
    void Finish();
    void Pause() { paused = true; }
    void Unpause() { paused = false; }
    // Scrubs a tween that is not running: applies the eased value of progress
    // (clamped to 0..1) without listing it or running Init.
    void SetProgress(float progress);

    bool HasTag(const std::string& tag) const;

    // ---- array helpers ----
    // Starts the first `n` tweens, giving those without a target this tween's target.
    void Callback(const std::vector<TweenPtr>& list, int n) const;
    static void Callback(const std::vector<Action>& callbacks, int n);
    template <class T>
    static void Callback(const std::vector<std::function<void(T)>>& callbacks, int n, T obj) {
        for (int i = 0; i < n && i < static_cast<int>(callbacks.size()); ++i)
            if (callbacks[static_cast<std::size_t>(i)]) callbacks[static_cast<std::size_t>(i)](obj);
    }
    // Appends to a growable array: an empty one gets one slot, a full one doubles.
    template <class T>
    static void AddToArray(std::vector<T>& array, int& n, T obj) {
        if (array.empty()) {
            array.resize(1);
            array[0] = std::move(obj);
            n = 1;
            return;
        }
        if (n >= static_cast<int>(array.size())) array.resize(array.size() * 2);
        array[static_cast<std::size_t>(n++)] = std::move(obj);
    }

protected:
    // The start step: resets progress, runs Init, lets this tween take over the
    // axes of older ones, applies the first value and fires onStart.
    void Started();
    void ResolveTransform();
    float FrameTime() const;

private:
    friend class Tween;
    bool listed_ = false;
    std::uint64_t startedInWalk_ = 0;
};

// Re-declares the settings of Base so that each returns the concrete tween
// `Self` and Start returns a pointer to it.
template <class Self, class Parent>
class Tween::Fluent : public Parent {
public:
    Self& Time(float seconds) { Parent::Time(seconds); return self(); }
    Self& Ease(EaseFunction fn) { Parent::Ease(std::move(fn)); return self(); }
    Self& Ease(EaseType easeType) { Parent::Ease(easeType); return self(); }
    Self& Tags(TagList newTags) { Parent::Tags(std::move(newTags)); return self(); }
    Self& Target(Key t) { Parent::Target(std::move(t)); return self(); }
    Self& Loop() { Parent::Loop(); return self(); }
    Self& PingPong() { Parent::PingPong(); return self(); }
    Self& Once() { Parent::Once(); return self(); }
    Self& SetLoop(bool value) { Parent::SetLoop(value); return self(); }
    Self& SetPingPong(bool value) { Parent::SetPingPong(value); return self(); }
    Self& RealTime() { Parent::RealTime(); return self(); }
    Self& OnStart(Action cb) { Parent::OnStart(std::move(cb)); return self(); }
    Self& OnComplete(Action cb) { Parent::OnComplete(std::move(cb)); return self(); }
    Self& OnStop(Action cb) { Parent::OnStop(std::move(cb)); return self(); }
    Self& OnFinal(Action cb) { Parent::OnFinal(std::move(cb)); return self(); }
    Self& OnUpdate(Action cb) { Parent::OnUpdate(std::move(cb)); return self(); }
    Self& OnRepeat(Action cb) { Parent::OnRepeat(std::move(cb)); return self(); }
    Self& OnReverse(Action cb) { Parent::OnReverse(std::move(cb)); return self(); }

    std::shared_ptr<Self> Start() { return cast(Parent::Start()); }
    std::shared_ptr<Self> Start(Key newTarget) { return cast(Parent::Start(std::move(newTarget))); }
    std::shared_ptr<Self> Start(Key newTarget, float delay) {
        return cast(Parent::Start(std::move(newTarget), delay));
    }
    std::shared_ptr<Self> Start(float delay) { return cast(Parent::Start(delay)); }

private:
    Self& self() { return static_cast<Self&>(*this); }
    static std::shared_ptr<Self> cast(const TweenPtr& p) { return std::static_pointer_cast<Self>(p); }
};
