/*
 * Registers an add-on with the current player when enabled and unregisters it when disabled;
 * without a player both do nothing.
 */
#include "player/tree/BaseAddon.h"

#include "player/Player.h"

namespace ZozuVeradi {

void BaseAddon::SceneInitialize(Scene* scene) { (void)scene; }

void BaseAddon::OnEnable() {
    Player* p = Player::instance.Get();
    if (!p) return;
    p->RegisterAddon(this);
}

void BaseAddon::OnDisable() {
    Player* p = Player::instance.Get();
    if (!p) return;
    p->UnregisterAddon(this);
}

}  // namespace ZozuVeradi
