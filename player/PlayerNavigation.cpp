// The player's moves through the book: pages, the main menu, any scene, popups, replaying a
// scene and unloading the shown one, each handed to the scene switch; and the reading state
// recorded when a scene becomes current. A move asked for while another runs is dropped, not
// queued.

#include <algorithm>
#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "player/tree/BookData.h"
#include "player/hud/HUD.h"
#include "player/switch/IFlipBook.h"
#include "player/Player.h"
#include "player/PlayerStoreBinding.h"
#include "player/hud/PopupButtons.h"
#include "player/tree/Project.h"
#include "player/tree/Scene.h"
#include "player/switch/SceneSwitch.h"
#include "player/switch/SceneSwitchServices.h"
#include "player/switch/ScreenFadeEffect.h"
#include "player/actions/BaseAction.h"

namespace ZozuVeradi {

using Engine::Log;

namespace {

int32_t IndexIn(const std::vector<Engine::Ref<Scene>>& list, const Scene* scene) {
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].Get() == scene) return static_cast<int32_t>(i);
  return -1;
}

bool BookTurning(const Player& p) {
  IFlipBook* book = p.flipBook.Get();
  return book && book->processing();
}

// Whether the switch will call back. Ours always does; another one that lives on an inactive
// object would never start its routines and leave the player switching for good.
bool SwitchCanRun(const Player& p) {
  ISceneSwitch* s = p.sceneSwitch.Get();
  if (!s) {
    Log::Error("Player has no scene switch");
    return false;
  }
  if (dynamic_cast<SceneSwitch*>(s)) return true;
  auto* behaviour = dynamic_cast<Engine::Behaviour*>(s);
  if (behaviour && !behaviour->gameObject()->activeInHierarchy()) {
    Log::Error("The scene switch's object is inactive: the move is dropped");
    return false;
  }
  return true;
}

SceneSwitch* AnimatedSwitch(const Player& p) {
  auto* s = dynamic_cast<SceneSwitch*>(p.sceneSwitch.Get());
  if (!s) Log::Error("Popups need the animated scene switch");
  return s;
}

UI::PopupButtons* PopupButtonsOf(const Player& p) {
  auto* hud = dynamic_cast<HUD*>(p.hud.Get());
  return hud ? hud->popupButtons.Get() : nullptr;
}

// The start of every scene change that raises the change events.
void BeginSceneChange(Player& p) {
  p.onStartSceneChange.Raise();
  p.phase = Player::Phase::Switching;
  if (Project* project = p.project.Get())
    if (Scene* hudScene = project->hudScene.Get()) hudScene->HideHUDPanels();
}

// A pending language change takes effect on the way to a page: fade out, unload, load the same
// book in the new language at that page, fade in.
void ReloadInLocale(Player& player, Scene* target, Player::Completion onComplete) {
  Project* project = player.project.Get();
  const int32_t index = project ? IndexIn(project->pages, target) : -1;
  player.locale = *LocaleChange::Locale;
  if (player.state) player.state->Set(Value("current-page-index"), Value(index));

  SceneSwitch* sw = dynamic_cast<SceneSwitch*>(player.sceneSwitch.Get());
  Engine::Ref<SceneSwitchEffects::ScreenFadeEffect> fade;
  if (sw) fade = sw->GetEffect<SceneSwitchEffects::ScreenFadeEffect>();
  if (fade) fade->newScene = target;
  // The fade out and the fade back belong to the reload.
  player.phase = Player::Phase::Unloading;

  Engine::Ref<Player> self(&player);
  const std::string id = player.projectId;
  const std::string folder = player.path;
  const MapPtr state = player.state;

  auto finished = std::make_shared<bool>(false);
  auto fadeIn = [self, fade, onComplete, finished] {
    // The load reports once, either way; guard anyway so that the fade runs once.
    if (*finished) return;
    *finished = true;
    Player* p = self.Get();
    if (!p) return;
    p->phase = Player::Phase::Loading;
    auto done = [self, onComplete] {
      if (Player* q = self.Get()) q->phase = q->project ? Player::Phase::Ready : Player::Phase::Idle;
      if (onComplete) onComplete();
    };
    if (auto* e = fade.Get()) e->PostProcess(done);
    else done();
  };
  auto reload = [self, id, folder, state, fadeIn] {
    Player* p = self.Get();
    if (!p) return;
    // Free for the unload, which is refused while busy.
    p->phase = Player::Phase::Ready;
    p->Unload([self, id, folder, state, fadeIn] {
      Player* q = self.Get();
      if (!q) return;
      q->Load(id, folder, fadeIn, [fadeIn](Player::Error) { fadeIn(); }, state);
    });
  };
  auto process = [fade, reload] {
    if (auto* e = fade.Get()) e->Process(reload);
    else reload();
  };
  if (auto* e = fade.Get()) e->PreProcess(process);
  else process();
}

}  // namespace

void Player::SwitchToScene(Scene* scene, Completion onComplete, bool updatePages) {
  Project* p = project.Get();
  if (!p || !scene || scene == currentScene.Get() || !CanMove() || BookTurning(*this)) return;
  if (LocaleChange::Locale && *LocaleChange::Locale != locale && IsPageScene(scene)) {
    ReloadInLocale(*this, scene, std::move(onComplete));
    return;
  }
  if (!SwitchCanRun(*this)) return;
  BeginSceneChange(*this);

  ISceneSwitch::Direction direction = ISceneSwitch::Direction::Forward;
  if (Scene* current = currentScene.Get())
    if (IndexIn(p->scenes, scene) < IndexIn(p->scenes, current)) direction = ISceneSwitch::Direction::Backward;

  Engine::Ref<Player> self(this);
  Engine::Ref<Scene> target(scene);
  sceneSwitch->Switch(
      currentScene.Get(), scene, direction,
      [self, target, updatePages] {
        Player* pl = self.Get();
        if (!pl) return;
        pl->SetCurrentScene(target.Get());
        if (updatePages && pl->project) pl->project->UpdatePages();
      },
      [self, onComplete] {
        Player* pl = self.Get();
        if (!pl) return;
        pl->EndSwitching();
        pl->onDoneSceneChange.Raise();
        if (onComplete) onComplete();
      });
}

void Player::SwitchToPage(int32_t pageIndex, Completion onComplete) {
  Project* p = project.Get();
  if (!p || pageIndex < 0 || pageIndex >= static_cast<int32_t>(p->pages.size())) return;
  SwitchToScene(p->pages[static_cast<size_t>(pageIndex)].Get(), std::move(onComplete), false);
}

Scene* Player::SwitchToPage(const std::string& name, Completion onComplete) {
  Project* p = project.Get();
  if (!p) return nullptr;
  for (auto& s : p->pages) {
    if (s && BookData::String(s->data, "name") == name) {
      SwitchToScene(s.Get(), std::move(onComplete), false);
      return s.Get();
    }
  }
  return nullptr;
}

void Player::NextPage() { SwitchToPage(GetCurrentPageIndex() + 1); }

void Player::PreviousPage() {
  const int32_t index = GetCurrentPageIndex();
  if (index <= 0) return;
  SwitchToPage(index - 1);
}

void Player::SwitchToMainMenu(Completion onComplete) {
  Project* p = project.Get();
  if (!p) return;
  if (p->mainMenuScene) {
    SwitchToScene(p->mainMenuScene.Get(), std::move(onComplete), false);
    return;
  }
  if (PlayerStoreBinding* binding = playerStoreBinding.Get()) binding->onSwitchBackToStore();
}

void Player::ResetScene() {
  Project* p = project.Get();
  if (!p || !CanMove()) return;
  Scene* scene = currentPopup ? currentPopup.Get() : currentScene.Get();
  if (!scene || !SwitchCanRun(*this)) return;
  BeginSceneChange(*this);
  Engine::Ref<Player> self(this);
  Engine::Ref<Scene> target(scene);
  sceneSwitch->Switch(
      scene, scene, ISceneSwitch::Direction::Forward,
      [self, target] {
        Player* pl = self.Get();
        if (!pl) return;
        // A replayed popup leaves the scene beneath it current.
        if (target.Get() != pl->currentPopup.Get()) pl->SetCurrentScene(target.Get());
        if (pl->project) pl->project->UpdatePages();
      },
      [self] {
        Player* pl = self.Get();
        if (!pl) return;
        pl->EndSwitching();
        pl->onDoneSceneChange.Raise();
      });
}

void Player::ShowPopup(Scene* popupScene) {
  if (!project || !CanMove() || !popupScene || !popupScene->popup) return;
  SceneSwitch* sw = AnimatedSwitch(*this);
  if (!sw) return;
  phase = Phase::Switching;
  Engine::Ref<Player> self(this);
  Engine::Ref<Scene> target(popupScene);
  const int32_t sceneId = popupScene->id;
  // A show that fails before its middle leaves the popup hidden.
  auto shown = std::make_shared<bool>(false);
  sw->ShowPopup(
      popupScene,
      [self, shown] {
        *shown = true;
        if (Player* pl = self.Get())
          if (Scene* current = pl->currentScene.Get()) current->SetIsPaused(true);
      },
      [self, target, sceneId, shown] {
        Player* pl = self.Get();
        if (!pl) return;
        if (!*shown) {
          pl->EndSwitching();
          return;
        }
        pl->currentPopup = target;
        if (UI::PopupButtons* buttons = PopupButtonsOf(*pl)) buttons->SetEnabled(sceneId);
        pl->EndSwitching();
      });
}

void Player::HidePopup() { HidePopup({}, false); }

void Player::HidePopup(Completion onComplete, bool complete) {
  Scene* popup = currentPopup.Get();
  if (!project || !popup || !CanMove()) return;
  SceneSwitch* sw = AnimatedSwitch(*this);
  if (!sw) return;
  phase = Phase::Switching;
  const int32_t popupId = popup->id;
  if (complete)
    if (UI::PopupButtons* buttons = PopupButtonsOf(*this)) buttons->SetPassed(popupId);

  Engine::Ref<Player> self(this);
  // Cleared before the hide starts rather than after it: a hide that completes at once may
  // already have opened the next popup from the closing action's relations.
  currentPopup = nullptr;
  sw->HidePopup(
      popup,
      [self] {
        if (Player* pl = self.Get())
          if (Scene* current = pl->currentScene.Get()) current->SetIsPaused(false);
      },
      [self, popupId, complete, onComplete] {
        Player* pl = self.Get();
        if (!pl) return;
        pl->EndSwitching();
        if (Scene* current = pl->currentScene.Get()) {
          // Only the action that opened this popup is closed.
          const std::vector<Scene::ActionPtr> actions = current->allSceneActions;
          for (const auto& action : actions) {
            IPopupAction* opener = action ? action->AsPopupAction() : nullptr;
            if (!opener || opener->PopupSceneId() != popupId || !opener->PopupIsActive()) continue;
            if (complete) action->Complete();
            else action->Stop();
            opener->InvokeCloseRelations();
            break;
          }
          pl->SetGlobalRaycasterScene(pl->currentScene.Get());
        }
        if (onComplete) onComplete();
      });
}

void Player::UnloadScene(Completion onComplete) {
  Scene* current = currentScene.Get();
  if (!project || !CanMove() || !current || BookTurning(*this) || !SwitchCanRun(*this)) {
    if (onComplete) onComplete();
    return;
  }
  BeginSceneChange(*this);
  Engine::Ref<Player> self(this);
  sceneSwitch->Switch(
      current, nullptr, ISceneSwitch::Direction::Backward,
      [self] {
        if (Player* pl = self.Get()) pl->SetCurrentScene(nullptr);
      },
      [self, onComplete] {
        Player* pl = self.Get();
        if (!pl) return;
        pl->EndSwitching();
        pl->onDoneSceneChange.Raise();
        if (onComplete) onComplete();
      });
}

void Player::SetCurrentScene(Scene* scene) {
  Project* p = project.Get();
  if (!p) return;
  currentScene = scene;
  UpdateHudState();
  const int32_t index = GetCurrentPageIndex();
  if (PlayerStoreBinding* binding = playerStoreBinding.Get())
    binding->OpenScene(projectId, index, static_cast<int32_t>(p->pages.size()));
  if (!scene || index < 0 || !state) return;
  state->Set(Value("current-page-index"), Value(index));
  const Value read = state->Get("read-pages");
  std::vector<int32_t> ids;
  if (read.Is(ValueKind::IntArray)) ids = *read.AsIntArray();
  else if (read.IsList())
    for (const Value& v : *read.AsList()) ids.push_back(BookData::ToInt(v, 0));
  if (std::find(ids.begin(), ids.end(), scene->id) == ids.end()) ids.push_back(scene->id);
  state->Set(Value("read-pages"), Value::TypedArray<int32_t>(std::move(ids)));
}

int32_t Player::GetCurrentPageIndex() const {
  Project* p = project.Get();
  Scene* scene = currentScene.Get();
  if (!p || !scene) return -1;
  return IndexIn(p->pages, scene);
}

Scene* Player::GetCurrentPage() const { return GetCurrentPageIndex() >= 0 ? currentScene.Get() : nullptr; }

bool Player::IsFirstPage() const { return GetCurrentPageIndex() <= 0; }

bool Player::IsLastPage() const {
  Project* p = project.Get();
  return p && GetCurrentPageIndex() >= static_cast<int32_t>(p->pages.size()) - 1;
}

}  // namespace ZozuVeradi
