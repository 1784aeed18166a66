#pragma once

#include "player/actions/BaseAction.h"

namespace ZozuVeradi {
class Scene;
}

namespace ZozuVeradi::Actions {

// The completion hook of a mini-game popup: when its game is won, the popup completes the
// first active one of its scene instead of closing itself.
class CustomCompleteAction : public ActionOf<CustomCompleteAction> {
public:
    // Fires "Start", then the action is active.
    void Start() override;
    // Fires "Stop" and clears the flag; only Stop clears it, a completion or a reset leave it.
    void Stop() override;

    // The first action of the scene's allSceneActions that is an active custom complete; null
    // when there is none (or no scene).
    static CustomCompleteAction* FirstActive(const Scene* scene);

    bool isActive = false;
};

}  // namespace ZozuVeradi::Actions
