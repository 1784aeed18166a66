#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <typeindex>

#include "engine/core/Component.h"

namespace Engine {

class GameObject;

// By-name message delivery without reflection: classes register which of their member
// functions answer which method name, and Send calls them on the behaviours of an object.
//
//     // once, e.g. in the class's .cpp:
//     static const bool registered = Engine::Messages::Register<Store>("UnzipProgressCallback",
//                                                                      &Store::UnzipProgressCallback);
//
// A component of a class derived from a registered class receives the message too; each
// component gets it at most once (the registration of its own class wins).
class Messages {
public:
    template <class T>
    static bool Register(std::string method, void (T::*fn)(const std::string&)) {
        return RegisterRaw(std::move(method), std::type_index(typeid(T)),
                           [](Component* c) { return dynamic_cast<T*>(c) != nullptr; },
                           [fn](Component* c, const std::string& arg) { (dynamic_cast<T*>(c)->*fn)(arg); });
    }
    template <class T>
    static bool Register(std::string method, void (T::*fn)()) {
        return RegisterRaw(std::move(method), std::type_index(typeid(T)),
                           [](Component* c) { return dynamic_cast<T*>(c) != nullptr; },
                           [fn](Component* c, const std::string&) { (dynamic_cast<T*>(c)->*fn)(); });
    }

    // Delivers to every component of an active target that answers `method`; exceptions are
    // logged. With RequireReceiver, no receiver (or no target) logs an error. Returns whether
    // anything received it.
    static bool Send(const GameObject* target, std::string_view method, const std::string& argument = {},
                     SendMessageOptions options = SendMessageOptions::RequireReceiver);
    // The target is found by name (GameObject::Find).
    static bool Send(std::string_view objectName, std::string_view method, const std::string& argument = {},
                     SendMessageOptions options = SendMessageOptions::RequireReceiver);

    static bool IsRegistered(std::string_view method);

private:
    static bool RegisterRaw(std::string method, std::type_index type, std::function<bool(Component*)> accepts,
                            std::function<void(Component*, const std::string&)> call);
};

}  // namespace Engine
