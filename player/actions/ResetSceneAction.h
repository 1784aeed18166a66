#pragma once

#include "player/actions/BaseAction.h"

namespace ZozuVeradi::Actions {

// Replays the open popup, else the current scene, a moment after it is started, so that the
// relation chain that started it ends first. Fires no exit.
class ResetSceneAction : public ActionOf<ResetSceneAction> {
public:
    static constexpr float kDelay = 0.001f;

    void Start() override;
};

}  // namespace ZozuVeradi::Actions
