#pragma once

#include <memory>

#include "foundation/tween/Tween.h"
#include "player/actions/BaseAction.h"

namespace ZozuVeradi::Actions {

// Fires "Start", then "Complete" after `time` seconds of scene time (the delay pauses
// with the scene).
class TimerAction : public ActionOf<TimerAction> {
public:
    void StopPlaying() override;
    void Start() override;

    // The pending delay; null when idle.
    std::shared_ptr<Tween::Base> tween;
};

}  // namespace ZozuVeradi::Actions
