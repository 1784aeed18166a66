/*
 * Coroutine side of frame-stepped routines. A suspending awaiter records in the shared
 * RoutineState which coroutine to resume and what it waits for; Routines later reads that record
 * and resumes the leaf. Nested routines share their root's state and pass control to each other
 * directly, without a trip through the scheduler.
 */
#include "engine/core/Routine.h"

#include "engine/core/Routines.h"
#include "engine/core/Time.h"

namespace Engine {

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (h_) h_.destroy();
        h_ = std::exchange(o.h_, {});
    }
    return *this;
}

Routine::~Routine() {
    if (h_) h_.destroy();
}

// A nested routine jumps straight back to its parent; a root has no continuation, so it marks the
// state finished and control returns to Routines::Step.
std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle h) noexcept {
    promise_type& p = h.promise();
    if (p.continuation) return p.continuation;
    if (p.state) p.state->finished = true;
    return std::noop_coroutine();
}

std::coroutine_handle<> Routine::NestedAwaiter::await_suspend(Handle parent) noexcept {
    promise_type& cp = child.promise();
    cp.continuation = parent;
    // Sharing the parent's state puts the child's own waits into the record that the scheduler
    // polls.
    cp.state = parent.promise().state;
    if (cp.state) {
        cp.state->leaf = child;
        cp.state->wait = detail::WaitKind::Running;
    }
    return child;
}

void Routine::NestedAwaiter::await_resume() const {
    // A failure in the child surfaces at the parent's co_await, where the parent can catch it.
    if (child && child.promise().exception) std::rethrow_exception(child.promise().exception);
}

bool RoutineHandle::IsRunning() const {
    auto s = state_.lock();
    return s && !s->finished;
}

void RoutineHandle::Stop() const { Routines::Stop(*this); }

WaitUntil RoutineHandle::operator co_await() const {
    std::weak_ptr<detail::RoutineState> weak = state_;
    return WaitUntil(std::function<bool()>([weak] {
        auto s = weak.lock();
        return !s || s->finished;
    }));
}

namespace {

detail::RoutineState* Prepare(Routine::Handle h, detail::WaitKind kind) {
    detail::RoutineState* s = h.promise().state;
    if (!s) return nullptr;
    s->leaf = h;
    s->wait = kind;
    // ResumeFrame skips the routine until the frame count exceeds this: a wait begun in frame 7
    // resumes in frame 8 at the earliest, even with zero seconds.
    s->waitFrame = Time::frameCount();
    s->predicate = nullptr;
    return s;
}

}  // namespace

void NextFrame::await_suspend(Routine::Handle h) const { Prepare(h, detail::WaitKind::NextFrame); }

void WaitSeconds::await_suspend(Routine::Handle h) const {
    if (auto* s = Prepare(h, detail::WaitKind::Seconds)) s->until = Time::timeAsDouble() + seconds;
}

void WaitRealtime::await_suspend(Routine::Handle h) const {
    if (auto* s = Prepare(h, detail::WaitKind::Realtime)) s->until = Time::realtimeSinceStartupAsDouble() + seconds;
}

void EndOfFrame::await_suspend(Routine::Handle h) const {
    if (auto* s = Prepare(h, detail::WaitKind::EndOfFrame)) s->waitFrame = Routines::Current().NextEndOfFrame();
}

void WaitUntil::await_suspend(Routine::Handle h) const {
    if (auto* s = Prepare(h, detail::WaitKind::Until)) s->predicate = predicate;
}

void WaitWhile::await_suspend(Routine::Handle h) const {
    if (auto* s = Prepare(h, detail::WaitKind::Until)) {
        // An empty predicate ends the wait at the next poll instead of being called.
        auto p = predicate;
        s->predicate = [p] { return !p || !p(); };
    }
}

}  // namespace Engine
