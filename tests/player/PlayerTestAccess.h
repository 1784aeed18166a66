#pragma once
// Fixture set-up for tests that build a player's state by hand rather than by loading a book:
// the one way outside the player to place a project, a popup, a phase, a locale or a manager.

#include <string>

#include "player/Player.h"

namespace ZozuVeradi {

class PlayerTestAccess {
 public:
  static void SetProject(Player& p, Engine::Ref<Project> project) { p.BaseBehaviour::project = project; }
  static void SetCurrentPopup(Player& p, Engine::Ref<Scene> popup) { p.currentPopup_ = popup; }
  static void SetPhase(Player& p, Player::Phase phase) { p.phase_ = phase; }
  static void SetLocale(Player& p, const std::string& locale) { p.locale_ = locale; }
  static void SetState(Player& p, MapPtr state) { p.state_ = std::move(state); }
  static void SetFlipBook(Player& p, Engine::Ref<IFlipBook> book) { p.flipBook_ = book; }
  static void SetSceneSwitch(Player& p, Engine::Ref<ISceneSwitch> s) { p.sceneSwitch_ = s; }
  static void SetAssetsManager(Player& p, Engine::Ref<AssetsManager> a) { p.assetsManager_ = a; }
  static void SetAudioManager(Player& p, Engine::Ref<IAudioManager> a) { p.audioManager_ = a; }
  static void SetRenderOrderManager(Player& p, Engine::Ref<IRenderOrderManager> r) { p.renderOrderManager_ = r; }
  static void SetScreenOrientationManager(Player& p, Engine::Ref<IScreenOrientationManager> s) { p.screenOrientationManager_ = s; }
};

}  // namespace ZozuVeradi
