#include "player/actions/ResetSceneAction.h"

#include "foundation/tween/TweenDelay.h"
#include "player/Player.h"
#include "player/tree/Scene.h"

namespace ZozuVeradi::Actions {

void ResetSceneAction::Start() {
    Engine::Ref<Player> target = player;
    auto delay = Tween::Delay(kDelay, [target] {
        if (Player* p = target.Get()) p->ResetScene();
    });
    // Tagged like every action tween: a scene that stops meanwhile replays nothing.
    if (Scene* s = scene.Get()) delay->Tags({s->tweenSceneTag});
    delay->Start();
}

}  // namespace ZozuVeradi::Actions
