#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

// The tween engine: one list of running tweens per App (Tween::State, an App
// system), advanced once a frame by the persistent updater behaviour that the
// first Start creates.
//
// Usage: make a tween with a factory, chain its settings, then Start it; keep
// the returned pointer to stop, pause or scrub it later, or tag it and stop by
// tag. Every setter returns the concrete tween, so calls chain in any order:
//
//   Tween::Move(panel, 0.5f)->ToY(-100).Ease(Tween::EaseType::easeOutQuart)
//       .Tags({"hud-panel"}).OnComplete([] { ... }).Start();
//
// Tweens are owned through std::shared_ptr (the list holds one reference while
// the tween is listed); make your own kinds with std::make_shared.
// Main thread only.
class Tween : public Engine::Behaviour {
public:
    class Base;
    class Ease;
    enum class EaseType : int;
    class Key;
    template <class Self, class Parent>
    class Fluent;
    template <class Self>
    class Vector3Fluent;
    class TweenValue;
    class TweenVector3;
    class TweenMove;
    class TweenRotate;
    class TweenScale;
    class TweenDelay;
    class TweenNextFrame;
    // Pool<> is the pool keyed by exact class; Pool<T> pools one class.
    template <class T = void>
    class Pool;

    using Action = std::function<void()>;
    using EaseFunction = std::function<float(float)>;
    using TagList = std::vector<std::string>;
    using TweenPtr = std::shared_ptr<Base>;

    Tween() = default;

    // ---- the App's tween state (owned by the engine; read only for everyone else) ----

    struct State {
        // The behaviour that runs the per-frame walk; null until the first Start.
        Engine::Ref<Tween> instance;
        bool initialized = false;
        // The listed tweens; slots from `count` on are empty. Starts with 100 slots and
        // doubles when full.
        std::vector<TweenPtr> tweens = std::vector<TweenPtr>(100);
        int count = 0;
        // Frame times stored by the walk: scaled, and unscaled capped at 0.1 s.
        float deltaTime = 0.0f;
        float realDeltaTime = 0.0f;
        bool walking = false;
        std::uint64_t walkSerial = 0;
    };
    // The current App's state; throws std::logic_error without an App.
    static State& state();
    // The current App's state if it has one yet; group operations without one do nothing.
    static State* current();

    // ---- factories (none of them starts the tween) ----

    static std::shared_ptr<TweenValue> Value(float time, float delay = 0.0f);
    static std::shared_ptr<TweenMove> Move(Key target, float time, float delay = 0.0f);
    static std::shared_ptr<TweenRotate> Rotate(Key target, float time, float delay = 0.0f);
    static std::shared_ptr<TweenScale> Scale(Key target, float time, float delay = 0.0f);
    static std::shared_ptr<TweenDelay> Delay(float time, Action action);
    // Runs `action` on the next frame's walk (see TweenNextFrame).
    static std::shared_ptr<TweenNextFrame> NextFrame(Action action);
    // A value outside the list gives easeInOutQuad.
    static EaseFunction GetEaseFunction(EaseType easeType);

    // ---- group operations over the listed tweens ----
    // "Same target" is identity of the very object passed (a component and its
    // scene object are different targets). A null target does nothing. The list
    // length is read afresh at every step, so tweens started by callbacks fired
    // during an operation are visited too.

    static void Stop(const Key& target);
    static void Stop(const Key& target, const std::string& tag);
    static void Stop(const TagList& tags);
    // Not stopped, exactly of class T, not `tween`, same target.
    template <class T>
    static void Stop(const Base* tween, const Key& target);
    static void StopAll();
    static void Finish(const Key& target);
    static void Finish(const Key& target, const std::string& tag);
    // A null target visits every running tween.
    static void Iterate(const Key& target, const std::function<void(const TweenPtr&)>& callback);
    static void Pause(const Key& target);
    static void Pause(const Key& target, const std::string& tag);
    static void Pause(const TagList& tags);
    static void Unpause(const Key& target);
    static void Unpause(const Key& target, const std::string& tag);
    static void Unpause(const TagList& tags);
    // A running tween that animates the transform of the given component or scene
    // object (and carries the tag, when one is given).
    static bool IsRunning(const Key& target);
    static bool IsRunning(const Key& target, const std::string& tag);
    static bool IsRunning(const TagList& tags);
    static const std::vector<TweenPtr>& GetTweens(int& outCount);

    // The per-frame walk: steps every running tween once, drops the stopped ones
    // and compacts the list in place. Tweens started during the walk are first
    // stepped in the next one.
    static void Walk();

    void Update() override;

private:
    friend class Base;
    static void EnsureUpdater();
    static void Listed(const TweenPtr& tween);
};

// The target of a tween: an engine object (component, scene object or any other
// engine object, watched through a Ref so that its destruction is noticed) or any
// other object, used only as an identity key.
class Tween::Key {
public:
    Key() = default;
    Key(std::nullptr_t) {}
    // Character pointers are not targets (this keeps {"tag"} a tag list).
    template <class T>
        requires(!std::is_same_v<std::remove_cv_t<T>, char>)
    Key(T* p) {
        Assign(p);
    }
    template <class T>
    Key(const Engine::Ref<T>& r) {
        Assign(r.Get());
    }

    explicit operator bool() const { return id_ != nullptr; }
    bool operator==(const Key& o) const { return id_ == o.id_; }
    const void* id() const { return id_; }
    // The engine object while it lives, else null.
    Engine::Object* object() const { return object_.Get(); }
    bool isEngineObject() const { return object_.token() != nullptr; }
    // True while the target is a live component or scene object.
    bool isComponentOrGameObject() const;
    // The transform of a live component or scene object, else null.
    Engine::Transform* transform() const;

private:
    template <class T>
    void Assign(T* p) {
        if (!p) return;
        using U = std::remove_cv_t<T>;
        if constexpr (std::is_base_of_v<Engine::Object, U>) {
            auto* o = static_cast<Engine::Object*>(const_cast<U*>(p));
            object_ = o;
            id_ = o->token().get();
        } else if constexpr (std::is_polymorphic_v<U>) {
            if (auto* o = dynamic_cast<Engine::Object*>(const_cast<U*>(p))) {
                object_ = o;
                id_ = o->token().get();
            } else {
                id_ = dynamic_cast<const void*>(p);
            }
        } else {
            id_ = static_cast<const void*>(p);
        }
    }

    // Engine objects are identified by their life token, which the key keeps
    // alive, so a new object at a destroyed one's address is never mistaken for it.
    const void* id_ = nullptr;
    Engine::Ref<Engine::Object> object_;
};

#include "foundation/tween/TweenEase.h"
#include "foundation/tween/TweenBase.h"
#include "foundation/tween/TweenValue.h"
#include "foundation/tween/TweenVector3.h"
#include "foundation/tween/TweenMove.h"
#include "foundation/tween/TweenRotate.h"
#include "foundation/tween/TweenScale.h"
#include "foundation/tween/TweenDelay.h"
#include "foundation/tween/TweenNextFrame.h"
#include "foundation/tween/TweenPool.h"

template <class T>
void Tween::Stop(const Base* tween, const Key& target) {
    State* s = current();
    if (!target || !s) return;
    for (int k = 0; k < s->count; ++k) {
        Base* t = s->tweens[static_cast<std::size_t>(k)].get();
        if (!t || t->stop || t == tween || typeid(*t) != typeid(T) || !(t->target == target)) continue;
        TweenPtr keep = s->tweens[static_cast<std::size_t>(k)];
        keep->Stop();
    }
}
