#pragma once
// Turns the 3D book to the new scene's pages: one sheet forward or back when the cover lies
// open flat, else the cover opens onto the new page. Asks the switch to conceal and reveal the
// objects of 3D scenes around the turn.

#include "player/switch/BaseEffect.h"

namespace ZozuVeradi::SceneSwitchEffects {

class Flip3DBookEffect : public BaseEffect {
 public:
  // Wait before the cover starts to open.
  static constexpr float kOpenDelay = 0.5f;

  bool ObjectsRevealingRequired() const override { return true; }
  void Process(Callback onComplete) override;
};

}  // namespace ZozuVeradi::SceneSwitchEffects
