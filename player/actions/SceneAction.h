#pragma once

#include "player/actions/BaseAction.h"
#include "player/actions/SceneIdSettings.h"
#include "player/switch/SceneSwitchServices.h"

namespace ZozuVeradi::Actions {

// Fires "Start" when the player switches to the scene it names (to any scene without one),
// while its own scene is shown. Starting it does nothing.
class SceneAction : public ActionOf<SceneAction, SceneIdSettings>, public ISceneChangeAction {
public:
    void Start() override;
    void OnSceneChange(Scene* targetScene) override;
    ISceneChangeAction* AsSceneChangeAction() override { return this; }
};

}  // namespace ZozuVeradi::Actions
