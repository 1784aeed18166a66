#pragma once

#include "engine/audio/AudioSource.h"
#include "engine/core/Ref.h"

namespace ZozuVeradi::MiniGames {

// Cuts a sound a game started (its fades included) and forgets it.
void DestroySound(Engine::Ref<Engine::AudioSource>& source);

}  // namespace ZozuVeradi::MiniGames
