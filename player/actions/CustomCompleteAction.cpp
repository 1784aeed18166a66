/*
 * Keeps a flag between start and stop by which a scene's active completion hook can be found.
 */
#include "player/actions/CustomCompleteAction.h"

#include "player/tree/Scene.h"

namespace ZozuVeradi::Actions {

void CustomCompleteAction::Start() {
    BaseAction::Start();
    // Set after the base start, so FirstActive does not yet find this action while that runs.
    isActive = true;
}

void CustomCompleteAction::Stop() {
    BaseAction::Stop();
    isActive = false;
}

CustomCompleteAction* CustomCompleteAction::FirstActive(const Scene* scene) {
    if (!scene) return nullptr;
    for (const auto& action : scene->allSceneActions) {
        auto* c = dynamic_cast<CustomCompleteAction*>(action.get());
        if (c && c->isActive) return c;
    }
    return nullptr;
}

}  // namespace ZozuVeradi::Actions
