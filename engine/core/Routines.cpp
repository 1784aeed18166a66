/*
 * Scheduler that owns the started routines and resumes them in two passes per frame, one for timed
 * and polled waits and one for end-of-frame waits. Starting a routine steps it at once; afterwards
 * a pass steps it when its recorded wait is over. Stopping destroys the coroutine frame, but is
 * put off while that routine is executing. The passes walk a snapshot of the list, and finished
 * entries are dropped only when no start or pass is still on the stack.
 */
#include "engine/core/Routines.h"

#include <algorithm>

#include "engine/core/Behaviour.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"

namespace Engine {

Routines::Routines() = default;

Routines::~Routines() { StopEverything(); }

Routines& Routines::Current() { return World::Current().routines(); }

// Takes the coroutine frame over from r; from here StopState destroys it. The returned handle is
// weak, so a routine that ends in its first step may leave it already expired.
RoutineHandle Routines::Start(Routine r, Behaviour* owner) {
    Routine::Handle h = r.release();
    if (!h) return {};
    auto s = std::make_shared<detail::RoutineState>();
    s->id = nextId_++;
    s->root = h;
    s->leaf = h;
    s->owner = owner;
    if (owner) {
        s->ownerToken = owner->token();
        ++owner->routineCount_;
    }
    h.promise().state = s.get();
    states_.push_back(s);
    RoutineHandle handle{std::weak_ptr<detail::RoutineState>(s)};
    ++depth_;
    Step(s);
    --depth_;
    if (depth_ == 0) Compact();
    return handle;
}

void Routines::Step(const std::shared_ptr<detail::RoutineState>& s) {
    if (s->finished || s->running || !s->leaf) return;
    s->wait = detail::WaitKind::Running;
    s->running = true;
    // The awaiters overwrite s->leaf during the resume, so the handle is copied first.
    std::coroutine_handle<> leaf = s->leaf;
    leaf.resume();
    s->running = false;
    if (s->root && s->root.done()) {
        // Nested failures are rethrown into their parents, so only one that escaped the root
        // arrives here. It is logged before StopState destroys the promise that holds it.
        if (s->root.promise().exception) {
            std::string context = "Routine";
            if (s->owner && s->ownerToken && s->ownerToken->object)
                context = s->owner->TypeName() + " routine on \"" + s->owner->name() + "\"";
            Log::Exception(s->root.promise().exception, context);
        }
        StopState(*s);
    } else if (s->stopRequested) {
        StopState(*s);
    }
}

void Routines::StopState(detail::RoutineState& s) {
    // The final suspend sets finished while the frame still exists, so finished alone does not
    // mean cleaned up; the root must be gone too.
    if (s.finished && !s.root) return;
    // A coroutine must not be destroyed while it executes. Step sees the request once the routine
    // suspends and stops it then.
    if (s.running) {
        s.stopRequested = true;
        return;
    }
    s.finished = true;
    if (s.owner && s.ownerToken && s.ownerToken->object) --s.owner->routineCount_;
    s.owner = nullptr;
    s.ownerToken.reset();
    s.predicate = nullptr;
    if (s.root) {
        // The root is detached before destroy() because destructors in the frame may call back
        // into Stop, which then returns early.
        Routine::Handle root = std::exchange(s.root, {});
        s.leaf = {};
        root.destroy();  // destroys nested routines with it
    }
}

void Routines::Stop(const RoutineHandle& h) {
    if (auto s = h.state_.lock()) StopState(*s);
}

void Routines::StopAll(const Behaviour* owner) {
    if (!owner) return;
    // Destroying frames can run code that starts or stops routines, so the loop walks a copy.
    std::vector<std::shared_ptr<detail::RoutineState>> snapshot = states_;
    for (auto& s : snapshot)
        if (s->owner == owner && !s->finished) StopState(*s);
}

void Routines::StopEverything() {
    std::vector<std::shared_ptr<detail::RoutineState>> snapshot = states_;
    for (auto& s : snapshot) StopState(*s);
    if (depth_ == 0) states_.clear();
}

void Routines::Compact() {
    std::erase_if(states_, [](const std::shared_ptr<detail::RoutineState>& s) { return s->finished && !s->running; });
}

// In frame 7, a wait made before the end-of-frame pass gets 7; one made during or after it gets 8,
// so a loop on EndOfFrame runs once per frame.
std::uint64_t Routines::NextEndOfFrame() const {
    std::uint64_t frame = Time::frameCount();
    return (inEndOfFramePass_ || endOfFrameDone_ >= frame) ? frame + 1 : frame;
}

void Routines::ResumeFrame() {
    ++depth_;
    std::vector<std::shared_ptr<detail::RoutineState>> snapshot = states_;
    const std::uint64_t frame = Time::frameCount();
    for (auto& s : snapshot) {
        if (s->finished || s->running) continue;
        // The owner pointer may dangle once the owner is destroyed; the token tells, without
        // touching the owner.
        if (s->owner && (!s->ownerToken || !s->ownerToken->object)) {
            StopState(*s);
            continue;
        }
        if (frame <= s->waitFrame) continue;
        bool ready = false;
        switch (s->wait) {
            case detail::WaitKind::NextFrame: ready = true; break;
            // The small tolerance absorbs rounding: with until at 10.5, a time of 10.4999995
            // already counts as due.
            case detail::WaitKind::Seconds: ready = Time::timeAsDouble() + 1e-6 >= s->until; break;
            case detail::WaitKind::Realtime: ready = Time::realtimeSinceStartupAsDouble() + 1e-6 >= s->until; break;
            case detail::WaitKind::Until:
                try {
                    ready = !s->predicate || s->predicate();
                } catch (...) {
                    // A throwing predicate ends its routine; the exception is not passed into the
                    // coroutine, and the other routines still get their turn.
                    Log::Exception(std::current_exception(), "Routine wait condition");
                    StopState(*s);
                    continue;
                }
                break;
            case detail::WaitKind::EndOfFrame:
            case detail::WaitKind::Running: break;
        }
        // The predicate itself may have stopped the routine.
        if (ready && !s->finished) Step(s);
    }
    --depth_;
    if (depth_ == 0) Compact();
}

void Routines::ResumeEndOfFrame() {
    ++depth_;
    inEndOfFramePass_ = true;
    std::vector<std::shared_ptr<detail::RoutineState>> snapshot = states_;
    const std::uint64_t frame = Time::frameCount();
    for (auto& s : snapshot) {
        if (s->finished || s->running || s->wait != detail::WaitKind::EndOfFrame) continue;
        if (s->waitFrame > frame) continue;
        if (s->owner && (!s->ownerToken || !s->ownerToken->object)) {
            StopState(*s);
            continue;
        }
        Step(s);
    }
    inEndOfFramePass_ = false;
    // Makes NextEndOfFrame send later waits of this frame to the next one.
    endOfFrameDone_ = frame;
    --depth_;
    if (depth_ == 0) Compact();
}

// Finished entries can linger until Compact runs, so they are filtered out here.
std::size_t Routines::count() const {
    return static_cast<std::size_t>(
        std::count_if(states_.begin(), states_.end(), [](const auto& s) { return !s->finished; }));
}

std::size_t Routines::CountOwnedBy(const Behaviour* owner) const {
    return static_cast<std::size_t>(std::count_if(
        states_.begin(), states_.end(), [owner](const auto& s) { return !s->finished && s->owner == owner; }));
}

}  // namespace Engine
