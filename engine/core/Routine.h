#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "engine/core/Object.h"

namespace Engine {

class Behaviour;
class Routine;

namespace detail {
struct RoutineState;
}

// A frame-stepped routine: a C++20 coroutine returning Routine.
//
//     Engine::Routine Blink() {
//         for (int i = 0; i < 3; ++i) {
//             co_await Engine::WaitSeconds{0.5f};
//             Toggle();
//         }
//     }
//     ... StartRoutine(Blink());
//
// A routine does nothing until started (Behaviour::StartRoutine or App::StartRoutine); it
// then runs at once up to its first co_await. Awaitables: NextFrame, WaitSeconds (scaled
// time), WaitRealtime, EndOfFrame, WaitUntil, WaitWhile, another Routine (runs it as a nested
// step and goes on when it ends) and a RoutineHandle (waits until that routine ends).
//
// Extension point: any type becomes awaitable by giving it a member or free
// `Engine::WaitUntil operator co_await()` that returns a WaitUntil polling its "done" state;
// the routine is resumed in the first frame in which the predicate is true. The polled object
// must outlive the wait: capture a shared_ptr or a Ref, wrapped in a std::function, e.g.
// `return Engine::WaitUntil(std::function<bool()>([s = state_] { return s->done; }));`
//
// Compiler note (GCC 12): never write an aggregate with members that need destruction, or a
// lambda capturing such values, directly inside a co_await expression; GCC destroys those
// members twice. Name the object first. WaitUntil/WaitWhile refuse such temporaries at
// compile time.
//
// Coroutine lambdas must not capture by reference anything that dies before the routine;
// prefer member functions and plain parameters (which are copied into the routine).
class Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle h) noexcept;
        void await_resume() const noexcept {}
    };

    struct promise_type {
        std::coroutine_handle<> continuation;
        detail::RoutineState* state = nullptr;
        std::exception_ptr exception;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { exception = std::current_exception(); }
    };

    // Awaiting a Routine runs it as a nested step of the awaiting routine.
    struct NestedAwaiter {
        Handle child;
        bool await_ready() const noexcept { return !child || child.done(); }
        std::coroutine_handle<> await_suspend(Handle parent) noexcept;
        void await_resume() const;
    };

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    bool valid() const { return static_cast<bool>(h_); }
    bool done() const { return !h_ || h_.done(); }
    Handle release() { return std::exchange(h_, {}); }

    NestedAwaiter operator co_await() & noexcept { return {h_}; }
    NestedAwaiter operator co_await() && noexcept { return {h_}; }

private:
    Handle h_;
};

struct WaitUntil;

// Names a started routine; empty when the start failed. Does not keep the routine alive.
class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::weak_ptr<detail::RoutineState> s) : state_(std::move(s)) {}

    // True until the routine ends, fails or is stopped.
    bool IsRunning() const;
    void Stop() const;
    bool operator==(const RoutineHandle& o) const { return !state_.owner_before(o.state_) && !o.state_.owner_before(state_); }
    explicit operator bool() const { return !state_.expired(); }

    WaitUntil operator co_await() const;

private:
    friend class Routines;
    std::weak_ptr<detail::RoutineState> state_;
};

// Resume in the next frame's routine step.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

// Resume once `seconds` of scaled time have passed (at least one frame later).
struct WaitSeconds {
    float seconds = 0.0f;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

// Resume once `seconds` of unscaled time have passed (at least one frame later).
struct WaitRealtime {
    float seconds = 0.0f;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

// Resume after this frame's render step (or the next frame's, when awaited after it).
struct EndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

namespace detail {
// GCC 12 destroys the members of an aggregate temporary created inside a co_await expression
// twice (lambda closures included). The wait predicates are therefore no aggregates, and a
// closure handed over as a temporary must have nothing to destroy (capture this, pointers,
// references or numbers); otherwise name it first: `auto ready = [p] {...}; co_await WaitUntil(ready);`.
template <class F>
constexpr bool kSafePredicateArgument =
    std::is_lvalue_reference_v<F> || std::is_trivially_destructible_v<std::remove_reference_t<F>> ||
    std::is_same_v<std::remove_cvref_t<F>, std::function<bool()>>;
}  // namespace detail

namespace detail {
// A wait on a predicate polled once a frame (the awaiters below differ in what they wait for).
// Not an aggregate, so captured state is never destroyed twice (see above).
struct PredicateWait {
    std::function<bool()> predicate;

    PredicateWait() = default;
    template <class F>
        requires std::is_invocable_r_v<bool, F&>
    PredicateWait(F&& f) : predicate(std::forward<F>(f)) {
        static_assert(kSafePredicateArgument<F>,
                      "a temporary predicate may only capture this, pointers, references or numbers; "
                      "bind it to a named variable first (see engine/core/Routine.h)");
    }
    bool await_ready() const noexcept { return false; }
    void await_resume() const noexcept {}
};
}  // namespace detail

// Resume in the first routine step, from the next frame on, in which the predicate is true.
struct WaitUntil : detail::PredicateWait {
    using PredicateWait::PredicateWait;
    void await_suspend(Routine::Handle h) const;
};

// Resume in the first routine step, from the next frame on, in which the predicate is false.
struct WaitWhile : detail::PredicateWait {
    using PredicateWait::PredicateWait;
    void await_suspend(Routine::Handle h) const;
};

namespace detail {

enum class WaitKind { Running, NextFrame, Seconds, Realtime, EndOfFrame, Until };

struct RoutineState {
    std::uint64_t id = 0;
    Routine::Handle root;
    std::coroutine_handle<> leaf;
    WaitKind wait = WaitKind::Running;
    double until = 0.0;
    std::uint64_t waitFrame = 0;
    std::function<bool()> predicate;
    Behaviour* owner = nullptr;
    TokenPtr ownerToken;
    bool running = false;
    bool stopRequested = false;
    bool finished = false;
};

}  // namespace detail

}  // namespace Engine
