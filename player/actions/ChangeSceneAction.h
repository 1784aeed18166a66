#pragma once

#include "player/actions/BaseAction.h"
#include "player/actions/SceneIdSettings.h"

namespace ZozuVeradi::Actions {

// Moves the player to another scene once it is free to move: a popup scene opens over the
// current one, any other scene is switched to, and an id that names no scene turns the page.
// Fires no exit.
class ChangeSceneAction : public ActionOf<ChangeSceneAction, SceneIdSettings> {
public:
    // The wait runs on the player, so it outlives the scene that started it; it ends without
    // a move when the book it was started for has gone.
    void Start() override;
};

}  // namespace ZozuVeradi::Actions
