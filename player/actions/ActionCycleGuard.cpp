#include "player/actions/ActionCycleGuard.h"

#include <cstdint>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "player/actions/BaseAction.h"

namespace ZozuVeradi::Actions {

bool ActionCycleGuard::Admit() {
    auto frame = static_cast<int64_t>(Engine::Time::frameCount());
    if (frame != BaseAction::renderedFrameCount) {
        BaseAction::recursionCount = 0;
        BaseAction::renderedFrameCount = frame;
    }
    if (++BaseAction::recursionCount > BaseAction::MAX_RECURSION_COUNT) {
        Engine::Log::Error("Actions cycling detected");
        return false;
    }
    return true;
}

}  // namespace ZozuVeradi::Actions
