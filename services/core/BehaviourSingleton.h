#pragma once

#include <cxxabi.h>
#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>

#include "engine/core/App.h"
#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"

namespace NuvoraCore::Utils {

namespace detail {

// The type's name with its namespaces, joined by dots as object names show them
// ("NuvoraCore.Utils.InternetConnection.InternetChecker").
inline std::string QualifiedTypeName(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && demangled ? demangled.get() : type.name();
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == ':' && i + 1 < name.size() && name[i + 1] == ':') {
            out += '.';
            ++i;
        } else {
            out += name[i];
        }
    }
    return out;
}

// The state of one BehaviourSingleton<T>. It lives as long as the App (a system of it), so
// "for the rest of the run" means for the rest of this App: a new App starts afresh.
template <class T>
struct BehaviourSingletonState {
    bool isAwakened = false;
    bool isStarted = false;
    bool isDestroyed = false;
    Engine::Ref<T> instance;
};

} // namespace detail

// Base of a behaviour that has exactly one reachable instance: the first one found in the
// loaded scenes, or one made on demand on an object that survives scene loads. The first
// component created registers itself; later ones destroy themselves at once. OnAwakened and
// OnStarted run once per run, OnDestroyed when the registered instance goes; after that
// Instance() stays null. Main thread only; without an App there is no instance.
//
// Derived classes use OnAwakened/OnStarted/OnDestroyed instead of Awake/Start/OnDestroy.
template <class T>
class BehaviourSingleton : public Engine::Behaviour {
public:
    static T* Instance();

    static bool IsAwakened() { auto* s = state(); return s && s->isAwakened; }
    static bool IsStarted() { auto* s = state(); return s && s->isStarted; }
    static bool IsDestroyed() { auto* s = state(); return s && s->isDestroyed; }

protected:
    BehaviourSingleton() = default;

    virtual void OnAwakened() {}
    virtual void OnStarted() {}
    virtual void OnDestroyed() {}

    void Awake() final;
    void Start() final;
    void OnDestroy() final;

private:
    using State = detail::BehaviourSingletonState<T>;
    static State* state() {
        Engine::App* app = Engine::App::Current();
        return app ? &app->Get<State>() : nullptr;
    }
    static T* FindExistingInstance() { return Engine::GameObject::FindObjectOfType<T>(); }
    static T* CreateNewInstance();
};

template <class T>
T* BehaviourSingleton<T>::Instance() {
    State* s = state();
    if (!s)
        return nullptr;
    if (T* existing = s->instance.Get())
        return existing;
    if (s->isDestroyed)
        return nullptr;
    T* found = FindExistingInstance();
    if (!found)
        found = CreateNewInstance();
    // The new component registered itself while it was added; a found one may not have yet.
    if (!s->instance)
        s->instance = found;
    return s->instance.Get();
}

template <class T>
T* BehaviourSingleton<T>::CreateNewInstance() {
    auto* go = Engine::GameObject::Create("__" + detail::QualifiedTypeName(typeid(T)) +
                                          " (Singleton)");
    return go->AddComponent<T>();
}

template <class T>
void BehaviourSingleton<T>::Awake() {
    State* s = state();
    if (!s)
        return;
    T* self = static_cast<T*>(this);
    if (!s->instance) {
        s->instance = self;
        Engine::Object::DontDestroyOnLoad(gameObject());
    } else if (s->instance.Get() != self) {
        // Only the component goes: its object may carry other things.
        Engine::Object::Destroy(this);
        return;
    }
    if (!s->isAwakened) {
        s->isAwakened = true;
        OnAwakened();
    }
}

template <class T>
void BehaviourSingleton<T>::Start() {
    State* s = state();
    // A duplicate waiting for its deferred destruction starts nothing.
    if (s && !s->isStarted && s->instance.Get() == static_cast<T*>(this)) {
        s->isStarted = true;
        OnStarted();
    }
}

template <class T>
void BehaviourSingleton<T>::OnDestroy() {
    State* s = state();
    if (!s || s->instance.Get() != static_cast<T*>(this))
        return;
    s->isDestroyed = true;
    OnDestroyed();
}

} // namespace NuvoraCore::Utils
