#pragma once
// Curls a photograph of the old screen away like a sheet of paper (forward), or curls the new
// scene in over it (backward), through the ScreenFlip object of the application's interface.
// Without one the transition has no animation.

#include "engine/core/Ref.h"
#include "player/switch/BaseEffect.h"

namespace ZozuVeradi {
class IScreenFlip;
}

namespace ZozuVeradi::SceneSwitchEffects {

class ScreenFlipEffect : public BaseEffect {
 public:
  // Pause between the scene change and the start of the curl.
  static constexpr float kFlipDelay = 0.1f;

  void PreProcess(Callback onComplete) override;
  void Process(Callback onComplete) override;
  void PostProcess(Callback onComplete) override;

  Engine::Ref<IScreenFlip> screenFlip;
};

}  // namespace ZozuVeradi::SceneSwitchEffects
