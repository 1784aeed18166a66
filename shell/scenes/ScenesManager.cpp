/*
 * Follows the player's scene switches and keeps the back stack. Awake subscribes to the player's
 * two events: a start shows the overlay and may stack the scene being left, a finish hides it and
 * trims or clears the stack by the page reached. LoadPreviousScene takes the newest entry off and
 * hands it to `switchTo`.
 */
#include "shell/scenes/ScenesManager.h"

#include <algorithm>

#include "player/Player.h"
#include "player/tree/Scene.h"
#include "services/prefs/UserPreferences.h"
#include "shell/ui/BaseUIElement.h"
#include "shell/ui/LoadingScreenVeru.h"

Engine::Event<>& ScenesManager::onVeruListSceneLoaded() {
  static Engine::Event<> event;
  return event;
}

Engine::Event<>& ScenesManager::onMainMenuLoaded() {
  static Engine::Event<> event;
  return event;
}

Engine::Event<>& ScenesManager::onStartSceneChange() {
  static Engine::Event<> event;
  return event;
}

void ScenesManager::Awake() {
  // The second manager leaves before subscribing, so its OnDestroy touches neither the player's
  // events nor `instance`.
  if (instance && instance.Get() != this) {
    Engine::Object::Destroy(this);
    return;
  }
  instance = this;
  scenesStack_.clear();
  if (ZozuVeradi::Player* p = player.Get()) {
    startHandle_ = p->onStartSceneChange.Add(this, [this] {
      ZozuVeradi::Player* pl = player.Get();
      if (!pl) return;
      ZozuVeradi::Scene* current = pl->GetCurrentScene();
      StartSceneChange(current, current ? pl->GetCurrentPageIndex() : -1);
    });
    doneHandle_ = p->onDoneSceneChange.Add(this, [this] {
      if (ZozuVeradi::Player* pl = player.Get()) DoneSceneChange(pl->GetCurrentPageIndex());
    });
    subscribed_ = true;
  }
  // The user preferences clear their start-from-list mark whenever the main menu is reached.
  onMainMenuLoaded().Add(this, [] {
    if (VodoZadud::UserPreferences* prefs = VodoZadud::UserPreferences::Instance()) prefs->OnMainMenuLoaded();
  });
  if (!switchTo) {
    switchTo = [this](ZozuVeradi::Scene* scene) {
      if (ZozuVeradi::Player* pl = player.Get()) pl->SwitchToScene(scene, {}, false);
    };
  }
}

void ScenesManager::OnDestroy() {
  if (subscribed_) {
    if (ZozuVeradi::Player* p = player.Get()) {
      p->onStartSceneChange.Remove(startHandle_);
      p->onDoneSceneChange.Remove(doneHandle_);
    }
    subscribed_ = false;
  }
  if (instance.Get() == this) instance = nullptr;
}

void ScenesManager::DropDestroyed() {
  std::erase_if(scenesStack_, [](const Engine::Ref<ZozuVeradi::Scene>& s) { return !s; });
}

void ScenesManager::LoadPreviousScene() {
  DropDestroyed();
  if (scenesStack_.empty()) return;
  ZozuVeradi::Scene* scene = scenesStack_.back().Get();
  // Taken off before the switch, because the switch's start may stack the scene being left.
  scenesStack_.pop_back();
  if (switchTo) switchTo(scene);
}

void ScenesManager::StartSceneChange(ZozuVeradi::Scene* current, int pageIndex) {
  onStartSceneChange().Raise();
  BaseUIElement::onStartSceneChange().Raise();
  if (LoadingScreenVeru* overlay = loadingScreenVeru.Get()) overlay->Show();
  // Only the menu (-1) and the first page (0) are stacked; later pages are not.
  if (current && pageIndex <= 0) scenesStack_.emplace_back(current);
}

void ScenesManager::DoneSceneChange(int pageIndex) {
  if (LoadingScreenVeru* overlay = loadingScreenVeru.Get()) overlay->Hide();
  if (pageIndex == 0) {
    DropDestroyed();
    // Menu, list, page 3 leaves [menu, list]. Returning to the list by the book's own controls
    // would keep the list stacked under itself, so it is dropped and back leads to the menu.
    if (scenesStack_.size() == 2) scenesStack_.pop_back();
    onVeruListSceneLoaded().Raise();
  } else if (pageIndex == -1) {
    // Listeners run before the stack is cleared and can still read it.
    onMainMenuLoaded().Raise();
    scenesStack_.clear();
  }
}

std::vector<ZozuVeradi::Scene*> ScenesManager::StackedScenes() const {
  std::vector<ZozuVeradi::Scene*> out;
  for (const auto& s : scenesStack_)
    if (ZozuVeradi::Scene* scene = s.Get()) out.push_back(scene);
  return out;
}
