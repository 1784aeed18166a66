#pragma once

namespace ZozuVeradi {

class Player;

// The first engine scene of the app, as it would come prepared: a camera that clears the screen
// until a book is shown, the event system for pointer input, and the player object with the
// parts set on it at assembly time (its material pool, the page HUD, the popup HUD and the
// popup canvases).
class PlayerFactory {
 public:
  static Player* Create();
};

}  // namespace ZozuVeradi
