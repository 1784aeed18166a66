#pragma once

#include <functional>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/input/EventInterfaces.h"

namespace Engine {

// Delivers one kind of event to the handlers on an object. A handler counts when its
// component is a behaviour that is active and enabled (other components always count).
// An exception from a handler is logged and the other handlers still run.
class ExecuteEvents {
public:
    template <class T>
    static bool CanHandle(Component* c) {
        if (!dynamic_cast<T*>(c)) return false;
        if (auto* b = dynamic_cast<Behaviour*>(c)) return b->isActiveAndEnabled();
        return true;
    }

    template <class T>
    static bool CanHandleEvent(GameObject* go) {
        if (!go) return false;
        for (std::size_t i = 0; i < go->componentCount(); ++i)
            if (CanHandle<T>(go->componentAt(i))) return true;
        return false;
    }

    // Calls fn on every handler of T on go; true when there was at least one.
    template <class T, class Data>
    static bool Execute(GameObject* go, Data& data, void (T::*fn)(Data&)) {
        if (!go || !go->activeInHierarchy()) return false;
        std::vector<Ref<Component>> handlers;
        for (std::size_t i = 0; i < go->componentCount(); ++i) {
            Component* c = go->componentAt(i);
            if (CanHandle<T>(c)) handlers.emplace_back(c);
        }
        for (auto& r : handlers) {
            Component* c = r.Get();
            if (!c || !CanHandle<T>(c)) continue;
            try {
                (dynamic_cast<T*>(c)->*fn)(data);
            } catch (const std::exception& e) {
                Log::Exception(e);
            }
        }
        return !handlers.empty();
    }

    // The first object from go upward with a handler of T.
    template <class T>
    static GameObject* GetEventHandler(GameObject* go) {
        for (Transform* t = go ? go->transform() : nullptr; t; t = t->parent())
            if (CanHandleEvent<T>(t->gameObject())) return t->gameObject();
        return nullptr;
    }

    // Executes on the first object from go upward that handles T; returns it (or nullptr).
    template <class T, class Data>
    static GameObject* ExecuteHierarchy(GameObject* go, Data& data, void (T::*fn)(Data&)) {
        GameObject* target = GetEventHandler<T>(go);
        if (target) Execute<T>(target, data, fn);
        return target;
    }
};

}  // namespace Engine
