#pragma once
// Marks the main menu's object and names the player it belongs to.

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace ZozuVeradi {
class Player;
}

class PlatformDependentMainMenu : public Engine::Behaviour {
 public:
  Engine::Ref<ZozuVeradi::Player> player;
};
