/*
 * Keeps a running count that restarts when the frame number changes, so callers can cut off a loop
 * of actions within a frame.
 */
#include "player/actions/ActionCycleGuard.h"

#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace ZozuVeradi::Actions {

ActionCycleGuard& ActionCycleGuard::Current() { return Engine::App::RequireCurrent().Get<ActionCycleGuard>(); }

bool ActionCycleGuard::Admit() { return Current().Count(); }

bool ActionCycleGuard::Count() {
    auto frame = static_cast<int64_t>(Engine::Time::frameCount());
    if (frame != renderedFrameCount) {
        recursionCount = 0;
        renderedFrameCount = frame;
    }
    // Call 1000 of a frame still passes; call 1001 is refused.
    if (++recursionCount > MAX_RECURSION_COUNT) {
        Engine::Log::Error("Actions cycling detected");
        return false;
    }
    return true;
}

}  // namespace ZozuVeradi::Actions
