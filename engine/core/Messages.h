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
//
// The registry also carries the app's internal callbacks, so book content does not reach it
// through Send: SendFromBook delivers only to methods a class opened to books with
// RegisterOpenToBooks.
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

    // Registers like Register and also opens the method of T to book content. Opening stays:
    // a later plain Register of the same class and name does not close it again.
    template <class T>
    static bool RegisterOpenToBooks(std::string method, void (T::*fn)(const std::string&)) {
        return RegisterRaw(
            std::move(method), std::type_index(typeid(T)), [](Component* c) { return dynamic_cast<T*>(c) != nullptr; },
            [fn](Component* c, const std::string& arg) { (dynamic_cast<T*>(c)->*fn)(arg); }, true);
    }

    // Delivers to every component of an active target that answers `method`; exceptions are
    // logged. With RequireReceiver, no receiver (or no target) logs an error. Returns whether
    // anything received it.
    static bool Send(const GameObject* target, std::string_view method, const std::string& argument = {},
                     SendMessageOptions options = SendMessageOptions::RequireReceiver);
    // The target is found by name (GameObject::Find).
    static bool Send(std::string_view objectName, std::string_view method, const std::string& argument = {},
                     SendMessageOptions options = SendMessageOptions::RequireReceiver);

    // A message that book content sends: a name that no class opened to books is refused with
    // a logged error; otherwise only the receivers opened to books get it (a receiver that is
    // missing on the target is logged as by Send). Returns whether anything received it.
    static bool SendFromBook(const GameObject* target, std::string_view method, const std::string& argument);

    static bool IsRegistered(std::string_view method);
    // Some class opened the method to books.
    static bool IsOpenToBooks(std::string_view method);

private:
    static bool RegisterRaw(std::string method, std::type_index type, std::function<bool(Component*)> accepts,
                            std::function<void(Component*, const std::string&)> call, bool openToBooks = false);
    static bool Deliver(const GameObject* target, std::string_view method, const std::string& argument,
                        SendMessageOptions options, bool fromBook);
};

}  // namespace Engine
