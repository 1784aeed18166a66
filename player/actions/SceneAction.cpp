/*
 * Ignores being started and fires "Start" from the scene change instead; a negative id matches any
 * scene.
 */
#include "player/actions/SceneAction.h"

#include "player/tree/Scene.h"

namespace ZozuVeradi::Actions {

void SceneAction::Start() {}

void SceneAction::OnSceneChange(Scene* targetScene) {
    if (!targetScene) return;
    if (sceneId < 0 || sceneId == targetScene->id) InvokeRelations("Start");
}

}  // namespace ZozuVeradi::Actions
