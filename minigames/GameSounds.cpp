/*
 * Stops a living source's tweens before destroying it, then clears the caller's reference in
 * either case.
 */
#include "minigames/GameSounds.h"

#include "engine/core/Object.h"
#include "foundation/tween/Tween.h"

namespace ZozuVeradi::MiniGames {

void DestroySound(Engine::Ref<Engine::AudioSource>& source) {
    if (Engine::AudioSource* s = source.Get()) {
        Tween::Stop(s);
        Engine::Object::Destroy(s);
    }
    source = nullptr;
}

}  // namespace ZozuVeradi::MiniGames
