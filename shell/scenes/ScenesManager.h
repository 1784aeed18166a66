#pragma once
// Watches the player's scene switches for the shell: the loading overlay while one runs, the
// back stack the back key walks, and three moments others listen to.

#include <functional>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"

class LoadingScreenVeru;
namespace ZozuVeradi {
class Player;
class Scene;
}  // namespace ZozuVeradi

class ScenesManager : public Engine::Behaviour {
 public:
  static inline Engine::Ref<ScenesManager> instance;

  Engine::Ref<ZozuVeradi::Player> player;
  Engine::Ref<LoadingScreenVeru> loadingScreenVeru;

  // A switch ended on the first page.
  static Engine::Event<>& onVeruListSceneLoaded();
  // A switch ended on a scene that is not a page (the main menu).
  static Engine::Event<>& onMainMenuLoaded();
  // A switch starts.
  static Engine::Event<>& onStartSceneChange();

  // Set `player` first; the manager subscribes to it here. A second manager removes itself.
  void Awake() override;
  void OnDestroy() override;

  // Switches back to the newest stacked scene that still exists; nothing when none does.
  void LoadPreviousScene();

  // The two halves of a switch, as the player reports them (public for the tests, which have
  // no book to switch).
  void StartSceneChange(ZozuVeradi::Scene* current, int pageIndex);
  void DoneSceneChange(int pageIndex);

  // Scenes of the back stack that still exist, oldest first.
  std::vector<ZozuVeradi::Scene*> StackedScenes() const;

  // How a stacked scene is shown again; the player's switch unless a test sets another.
  std::function<void(ZozuVeradi::Scene*)> switchTo;

 private:
  // Weak entries: a scene destroyed while stacked (its book unloaded) is dropped, never shown.
  std::vector<Engine::Ref<ZozuVeradi::Scene>> scenesStack_;
  Engine::EventHandle startHandle_ = 0;
  Engine::EventHandle doneHandle_ = 0;
  bool subscribed_ = false;

  void DropDestroyed();
};
