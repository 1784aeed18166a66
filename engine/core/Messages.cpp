/*
 * Routes a message, given as a method name and a string, to the components of one game object.
 * RegisterRaw fills a process-wide table keyed by method name, with one receiver per component
 * type. Send and SendFromBook both end in Deliver, which picks at most one receiver for each
 * component. A call from a book is checked by name first and then again against the receiver
 * picked.
 */
#include "engine/core/Messages.h"

#include <map>
#include <typeinfo>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace Engine {

namespace {

struct Receiver {
    std::type_index type;
    // Asked only when no entry has the component's exact type.
    std::function<bool(Component*)> accepts;
    std::function<void(Component*, const std::string&)> call;
    bool openToBooks = false;
};

// Built on first use, so registrations during static initialisation work in whatever order they
// run. std::less<> allows lookup by string_view without building a string.
std::map<std::string, std::vector<Receiver>, std::less<>>& Registry() {
    static auto* r = new std::map<std::string, std::vector<Receiver>, std::less<>>();
    return *r;
}

}  // namespace

bool Messages::RegisterRaw(std::string method, std::type_index type, std::function<bool(Component*)> accepts,
                           std::function<void(Component*, const std::string&)> call, bool openToBooks) {
    auto& list = Registry()[std::move(method)];
    for (auto& r : list) {
        if (r.type == type) {
            r.accepts = std::move(accepts);
            r.call = std::move(call);
            // Registering a type again replaces its callbacks, but openness sticks: true followed
            // by false stays true.
            r.openToBooks = r.openToBooks || openToBooks;
            return true;
        }
    }
    list.push_back(Receiver{type, std::move(accepts), std::move(call), openToBooks});
    return true;
}

bool Messages::IsRegistered(std::string_view method) { return Registry().find(method) != Registry().end(); }

bool Messages::IsOpenToBooks(std::string_view method) {
    auto it = Registry().find(method);
    if (it == Registry().end()) return false;
    for (const auto& r : it->second)
        if (r.openToBooks) return true;
    return false;
}

bool Messages::Send(const GameObject* target, std::string_view method, const std::string& argument,
                    SendMessageOptions options) {
    return Deliver(target, method, argument, options, false);
}

bool Messages::SendFromBook(const GameObject* target, std::string_view method, const std::string& argument) {
    // Passes if even one type opened the name, so Deliver still has to check the receiver of each
    // component.
    if (!IsOpenToBooks(method)) {
        Log::Error("SendMessage " + std::string(method) + " refused: the method is not open to books");
        return false;
    }
    return Deliver(target, method, argument, SendMessageOptions::RequireReceiver, true);
}

bool Messages::Deliver(const GameObject* target, std::string_view method, const std::string& argument,
                       SendMessageOptions options, bool fromBook) {
    const bool require = options == SendMessageOptions::RequireReceiver;
    if (!target) {
        if (require) Log::Error("SendMessage " + std::string(method) + ": there is no target object");
        return false;
    }
    bool delivered = false;
    auto it = Registry().find(method);
    // An inactive target counts as having no receiver, so RequireReceiver logs an error for it.
    if (it != Registry().end() && target->activeInHierarchy()) {
        // Copy: a receiver may register more methods.
        std::vector<Receiver> receivers = it->second;
        // Collected before the first call, so components added by a receiver do not get this
        // message, and one destroyed meanwhile shows up as null below.
        std::vector<Ref<Component>> components;
        for (std::size_t i = 0; i < target->componentCount(); ++i) components.emplace_back(target->componentAt(i));
        for (auto& ref : components) {
            Component* c = ref.Get();
            if (!c) continue;
            // The exact type wins over registration order. If a base and a derived class both
            // registered the name, a derived component gets its own entry even when the base came
            // first; a type without an entry takes the first that accepts it.
            const Receiver* pick = nullptr;
            for (const auto& r : receivers)
                if (r.type == std::type_index(typeid(*c))) pick = &r;
            if (!pick)
                for (const auto& r : receivers)
                    if (r.accepts(c)) {
                        pick = &r;
                        break;
                    }
            // The component's own registration decides, so a book cannot reach a class's
            // internal method through a base class that opened the same name.
            if (!pick || (fromBook && !pick->openToBooks)) continue;
            // Set before the call, so finding a receiver is what counts, however the call ends.
            delivered = true;
            World::Guard(c, "message", [&] { pick->call(c, argument); });
        }
    }
    if (!delivered && require)
        Log::Error("SendMessage " + std::string(method) + " has no receiver on \"" + target->name() + "\"");
    return delivered;
}

bool Messages::Send(std::string_view objectName, std::string_view method, const std::string& argument,
                    SendMessageOptions options) {
    // Find also takes paths such as "a/b" and returns active objects only.
    GameObject* target = GameObject::Find(objectName);
    if (!target) {
        if (options == SendMessageOptions::RequireReceiver)
            Log::Error("SendMessage " + std::string(method) + ": no active object named \"" + std::string(objectName) + "\"");
        return false;
    }
    return Send(target, method, argument, options);
}

}  // namespace Engine
