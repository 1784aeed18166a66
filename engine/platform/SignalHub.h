#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>

#include "engine/core/Event.h"
#include "engine/core/Log.h"

namespace Engine {

using SignalHandle = EventHandle;

class SignalBase {
public:
    virtual ~SignalBase() = default;
};

// One signal type of the hub with its payload. Declare a signal as a type deriving from it:
//     struct ShowAdButtonSignal : Engine::Signal<bool> {};
// and use it through the hub:
//     auto h = SignalHub::Get<ShowAdButtonSignal>().AddListener([](bool show) { ... });
//     SignalHub::Get<ShowAdButtonSignal>().Dispatch(true);
//     SignalHub::Get<ShowAdButtonSignal>().RemoveListener(h);
// Listeners may be added or removed while a dispatch runs (added ones hear the next dispatch,
// removed ones are not called again). A listener that throws is logged and the others still
// run. Main thread only.
template <class... Args>
class Signal : public SignalBase {
public:
    using Listener = std::function<void(Args...)>;

    SignalHandle AddListener(Listener listener) { return event_.Add(Guard(std::move(listener))); }
    // Dropped by itself once owner is destroyed.
    SignalHandle AddListener(const Object* owner, Listener listener) {
        return event_.Add(owner, Guard(std::move(listener)));
    }
    bool RemoveListener(SignalHandle handle) { return event_.Remove(handle); }
    void RemoveAllListeners() { event_.Clear(); }
    void Dispatch(Args... args) { event_.Raise(args...); }
    std::size_t listenerCount() const { return event_.count(); }

private:
    static Listener Guard(Listener listener) {
        if (!listener)
            return {};
        return [listener = std::move(listener)](Args... args) {
            try {
                listener(args...);
            } catch (...) {
                Log::Exception(std::current_exception(), "signal listener");
            }
        };
    }
    Event<Args...> event_;
};

// The process-wide publish/subscribe hub keyed by signal type.
class SignalHub {
public:
    template <class S>
    static S& Get() {
        static_assert(std::is_base_of_v<SignalBase, S>, "signals derive from Engine::Signal<...>");
        auto& slot = signals()[std::type_index(typeid(S))];
        if (!slot)
            slot = std::make_unique<S>();
        return static_cast<S&>(*slot);
    }

    // Forgets every signal and its listeners (tests).
    static void Reset() { signals().clear(); }

private:
    static std::unordered_map<std::type_index, std::unique_ptr<SignalBase>>& signals();
};

} // namespace Engine
