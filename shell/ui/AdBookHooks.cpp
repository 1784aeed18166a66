/*
 * Looks the scene up through the player singleton on each call and keeps no copy, so the answer
 * follows scene changes.
 */
#include "shell/ui/AdBookHooks.h"

#include "engine/core/GameObject.h"
#include "player/Player.h"
#include "player/tree/Scene.h"

namespace Scripts::Advertising {

std::string AdBookHooks::CurrentSceneName() {
    ZozuVeradi::Player* player = ZozuVeradi::Player::instance.Get();
    if (!player) return {};
    ZozuVeradi::Scene* scene = player->GetCurrentScene();
    return scene ? scene->gameObject()->name() : std::string();
}

} // namespace Scripts::Advertising
