#pragma once
// Fades the screen to black over the old scene, lets the switch change scenes under black and
// fades back while the switch completes. The overlay is a plain-colour raw image stretched over
// the player's HUD; it lives from a PreProcess until the end of the following fade back.

#include "engine/core/Ref.h"
#include "player/switch/BaseEffect.h"

namespace Engine {
class GameObject;
class RawImage;
}  // namespace Engine

namespace ZozuVeradi::SceneSwitchEffects {

class ScreenFadeEffect : public BaseEffect {
 public:
  static constexpr const char* kTag = "fade";
  static constexpr float kFadeTime = 0.5f;

  void PreProcess(Callback onComplete) override;
  void PostProcess(Callback onComplete) override;
  // The fade stops and the overlay goes at once: a given-up switch leaves no black screen.
  void Abort() override;

  Engine::Ref<Engine::GameObject> go;
  Engine::Ref<Engine::RawImage> image;

 private:
  void SetAlpha(float alpha);
  void DestroyOverlay(Engine::GameObject* overlay, unsigned generation);

  // Counts PreProcess calls: a fade back belongs to the overlay of its generation and leaves
  // alone an overlay that a later PreProcess took over.
  unsigned generation_ = 0;
};

}  // namespace ZozuVeradi::SceneSwitchEffects
