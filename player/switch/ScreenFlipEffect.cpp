/*
 * Translates the effect's three steps into calls on the loaded IScreenFlip: prepare, curl after a
 * short delay, then hide the pages. The direction selects the forward or backward pair of calls.
 * When no such object is found, each step still passes control on, so the scenes change without
 * animation.
 */
#include "player/switch/ScreenFlipEffect.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "foundation/tween/Tween.h"
#include "player/tree/Scene.h"
#include "player/switch/SceneSwitch.h"
#include "player/switch/SceneSwitchServices.h"

namespace ZozuVeradi::SceneSwitchEffects {

void ScreenFlipEffect::PreProcess(Callback onComplete) {
  // Looked up anew every time: the interface's objects may come and go with engine scenes.
  screenFlip = Engine::FindObjectOfType<IScreenFlip>();
  IScreenFlip* flip = screenFlip.Get();
  if (!flip) {
    Engine::Log::Warning("No ScreenFlip object is loaded: switching without the page curl");
    BaseEffect::PreProcess(std::move(onComplete));
    return;
  }
  Engine::Ref<ScreenFlipEffect> self(this);
  auto then = [self, onComplete] {
    if (ScreenFlipEffect* e = self.Get()) e->BaseEffect::PreProcess(onComplete);
  };
  if (direction == ISceneSwitch::Direction::Backward) {
    ISceneCamera* camera = SceneSwitch::SceneCameraOf(newScene.Get());
    // A scene without a camera component passes null; the page then uncurls without the new scene
    // being drawn onto it.
    flip->PrepareBackward(camera ? camera->RenderCamera() : nullptr, then);
  } else {
    flip->PrepareForward(then);
  }
}

void ScreenFlipEffect::Process(Callback onComplete) {
  if (!screenFlip) {
    if (onComplete) onComplete();
    return;
  }
  // No page sound for the first scene of a book.
  const bool playSound = static_cast<bool>(oldScene);
  const bool backward = direction == ISceneSwitch::Direction::Backward;
  Engine::Ref<ScreenFlipEffect> self(this);
  // The flags were copied beforehand, so the curl keeps the direction it was prepared for even if
  // the members change during the delay.
  Tween::Delay(kFlipDelay, [self, onComplete, playSound, backward] {
    ScreenFlipEffect* e = self.Get();
    IScreenFlip* flip = e ? e->screenFlip.Get() : nullptr;
    // The effect or the flip may vanish during the delay; onComplete still runs.
    if (!flip) {
      if (onComplete) onComplete();
      return;
    }
    if (backward) flip->FlipBackward(onComplete, playSound);
    else flip->FlipForward(onComplete, playSound);
  })->Start();
}

void ScreenFlipEffect::PostProcess(Callback onComplete) {
  if (IScreenFlip* flip = screenFlip.Get()) flip->PostFlip();
  BaseEffect::PostProcess(std::move(onComplete));
}

}  // namespace ZozuVeradi::SceneSwitchEffects
