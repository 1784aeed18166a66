#pragma once
// What the reader sees of a transition, driven by the scene switch in three steps: PreProcess
// covers the old scene, Process shows the new one, PostProcess uncovers the screen. The base
// class animates nothing; every step keeps the 3D book in step with the scene type.

#include <functional>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "player/PlayerServices.h"

namespace ZozuVeradi {

class Player;
class Scene;
class SceneSwitch;

namespace SceneSwitchEffects {

class BaseEffect : public Engine::Behaviour {
 public:
  using Callback = std::function<void()>;

  // Whether the switch should conceal an old 3D scene's objects and reveal a new one's.
  virtual bool ObjectsRevealingRequired() const { return false; }
  // Each step calls onComplete exactly once when its work is done, possibly frames later.
  virtual void PreProcess(Callback onComplete);
  virtual void Process(Callback onComplete);
  virtual void PostProcess(Callback onComplete);
  // Ends whatever a step left running when the switch gives up on it; its callback is then
  // never waited for.
  virtual void Abort();

  Engine::Ref<Player> player;
  Engine::Ref<SceneSwitch> sceneSwitch;
  ISceneSwitch::Direction direction = ISceneSwitch::Direction::Forward;
  Engine::Ref<Scene> oldScene;
  Engine::Ref<Scene> newScene;

 protected:
  // The scene types that are drawn on the 3D book.
  static bool ShownOnBook(const Scene* scene);
};

}  // namespace SceneSwitchEffects
}  // namespace ZozuVeradi
