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

// Compares by identity, so two scenes with equal data stay distinct. The -1 for a missing scene is
// relied on: GetCurrentPageIndex passes it on to mean "not a page".
int32_t IndexIn(const std::vector<Engine::Ref<Scene>>& list, const Scene* scene) {
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].Get() == scene) return static_cast<int32_t>(i);
  return -1;
}

// Without a flip book nothing can be turning, so the answer is false.
bool BookTurning(const Player& p) {
  IFlipBook* book = p.flipBook();
  return book && book->processing();
}

// Whether the switch will call back. Ours always does; another one that lives on an inactive
// object would never start its routines and leave the player switching for good.
bool SwitchCanRun(const Player& p) {
  ISceneSwitch* s = p.sceneSwitch();
  if (!s) {
    Log::Error("Player has no scene switch");
    return false;
  }
  // The animated switch is accepted without looking at its object; the activity test below is for
  // other implementations. One that is no Behaviour has no object to test and is accepted too.
  if (dynamic_cast<SceneSwitch*>(s)) return true;
  auto* behaviour = dynamic_cast<Engine::Behaviour*>(s);
  if (behaviour && !behaviour->gameObject()->activeInHierarchy()) {
    Log::Error("The scene switch's object is inactive: the move is dropped");
    return false;
  }
  return true;
}

SceneSwitch* AnimatedSwitch(const Player& p) {
  auto* s = dynamic_cast<SceneSwitch*>(p.sceneSwitch());
  if (!s) Log::Error("Popups need the animated scene switch");
  return s;
}

// Null when there is no HUD or when it is another implementation of the interface; the popup moves
// then skip the button updates.
UI::PopupButtons* PopupButtonsOf(const Player& p) {
  auto* hud = dynamic_cast<HUD*>(p.setup.hud.Get());
  return hud ? hud->popupButtons.Get() : nullptr;
}

}  // namespace

// Listeners of the start event still see the phase from before the change. Each caller ends what
// begins here in its last switch callback, with EndSwitching and then onDoneSceneChange. Popups
// set the phase themselves, so they raise neither event.
void Player::BeginSceneChange() {
  onStartSceneChange.Raise();
  phase_ = Phase::Switching;
  if (Project* p = project())
    if (Scene* hudScene = p->hudScene.Get()) hudScene->HideHUDPanels();
}

// A pending language change takes effect on the way to a page: fade out, unload, load the same
// book in the new language at that page, fade in.
void Player::ReloadInLocale(Scene* target, Completion onComplete) {
  Project* p = project();
  // The index has to be taken while the old tree still stands, since the unload takes the pages
  // away. It goes into the state map, which the new load receives: for the fourth page, 3 is
  // stored.
  const int32_t index = p ? IndexIn(p->pages, target) : -1;
  locale_ = *LocaleChange::Locale;
  if (state_) state_->Set(Value("current-page-index"), Value(index));

  SceneSwitch* sw = dynamic_cast<SceneSwitch*>(sceneSwitch_.Get());
  Engine::Ref<SceneSwitchEffects::ScreenFadeEffect> fade;
  // With another kind of switch, or without the fade effect, `fade` stays null and every stage
  // below runs its successor directly.
  if (sw) fade = sw->GetEffect<SceneSwitchEffects::ScreenFadeEffect>();
  if (fade) fade->newScene = target;
  // The fade out and the fade back belong to the reload.
  phase_ = Phase::Unloading;

  Engine::Ref<Player> self(this);
  // Copies, because the unload empties the player's own fields before Load needs the values. The
  // copied pointer also keeps the state map alive in between.
  const std::string id = projectId_;
  const std::string folder = path_;
  const MapPtr state = state_;

  // Shared rather than captured by value: fadeIn is copied into both outcomes of the load, and
  // each copy must see the same flag.
  auto finished = std::make_shared<bool>(false);
  auto fadeIn = [self, fade, onComplete, finished] {
    // The load reports once, either way; guard anyway so that the fade runs once.
    if (*finished) return;
    *finished = true;
    Player* pl = self.Get();
    if (!pl) return;
    // Holds moves off while the fade back runs, although the load itself is already over.
    pl->phase_ = Phase::Loading;
    auto done = [self, onComplete] {
      // After a failed load there is no project, so the player ends Idle instead of Ready.
      // onComplete runs in both cases.
      if (Player* q = self.Get()) q->phase_ = q->project() ? Phase::Ready : Phase::Idle;
      if (onComplete) onComplete();
    };
    if (auto* e = fade.Get()) e->PostProcess(done);
    else done();
  };
  auto reload = [self, id, folder, state, fadeIn] {
    Player* pl = self.Get();
    if (!pl) return;
    // Free for the unload, which is refused while busy.
    pl->phase_ = Phase::Ready;
    pl->Unload([self, id, folder, state, fadeIn] {
      Player* q = self.Get();
      if (!q) return;
      // Success and failure both lead to fadeIn; otherwise a failed load would leave the screen
      // faded out and the phase unsettled.
      q->Load(id, folder, fadeIn, [fadeIn](Player::Error) { fadeIn(); }, state);
    });
  };
  auto process = [fade, reload] {
    if (auto* e = fade.Get()) e->Process(reload);
    else reload();
  };
  // The stages run as PreProcess, Process, unload, load, PostProcess, done, each started by the
  // callback of the one before.
  if (auto* e = fade.Get()) e->PreProcess(process);
  else process();
}

void Player::SwitchToScene(Scene* scene, Completion onComplete, bool updatePages) {
  Project* p = project();
  // A refused move ends silently: onComplete is not called, also when the scene is already the
  // current one.
  if (!p || !scene || scene == currentScene_.Get() || !CanMove() || BookTurning(*this)) return;
  // Only a page triggers the reload. On the way to any other scene the language change stays
  // pending.
  if (LocaleChange::Locale && *LocaleChange::Locale != locale_ && IsPageScene(scene)) {
    ReloadInLocale(scene, std::move(onComplete));
    return;
  }
  if (!SwitchCanRun(*this)) return;
  BeginSceneChange();

  // Direction follows the order in the project's scene list: from position 5 to 2 is Backward,
  // from 2 to 5 Forward. With no current scene it stays Forward.
  ISceneSwitch::Direction direction = ISceneSwitch::Direction::Forward;
  if (Scene* current = currentScene_.Get())
    if (IndexIn(p->scenes, scene) < IndexIn(p->scenes, current)) direction = ISceneSwitch::Direction::Backward;

  Engine::Ref<Player> self(this);
  Engine::Ref<Scene> target(scene);
  // The first callback makes the target current while the switch is under way; the second closes
  // the change.
  sceneSwitch_->Switch(
      currentScene_.Get(), scene, direction,
      [self, target, updatePages] {
        Player* pl = self.Get();
        if (!pl) return;
        pl->SetCurrentScene(target.Get());
        if (updatePages && pl->project()) pl->project()->UpdatePages();
      },
      [self, onComplete] {
        Player* pl = self.Get();
        if (!pl) return;
        // Comes before the event and onComplete, so that either may start the next move; while
        // Switching it would be refused.
        pl->EndSwitching();
        pl->onDoneSceneChange.Raise();
        if (onComplete) onComplete();
      });
}

void Player::SwitchToPage(int32_t pageIndex, Completion onComplete) {
  Project* p = project();
  // This range check is also what stops NextPage on the last page: with 10 pages, index 9 asks for
  // 10 and nothing happens.
  if (!p || pageIndex < 0 || pageIndex >= static_cast<int32_t>(p->pages.size())) return;
  SwitchToScene(p->pages[static_cast<size_t>(pageIndex)].Get(), std::move(onComplete), false);
}

// The first page with the name wins. The scene is returned even if SwitchToScene refused the move,
// so a result means "found", not "switching".
Scene* Player::SwitchToPage(const std::string& name, Completion onComplete) {
  Project* p = project();
  if (!p) return nullptr;
  for (auto& s : p->pages) {
    if (s && BookData::String(s->data, "name") == name) {
      SwitchToScene(s.Get(), std::move(onComplete), false);
      return s.Get();
    }
  }
  return nullptr;
}

// From a scene that is not a page the index is -1, so this leads to page 0.
void Player::NextPage() { SwitchToPage(GetCurrentPageIndex() + 1); }

void Player::PreviousPage() {
  const int32_t index = GetCurrentPageIndex();
  // Covers the first page (0) and a scene that is no page (-1).
  if (index <= 0) return;
  SwitchToPage(index - 1);
}

void Player::SwitchToMainMenu(Completion onComplete) {
  Project* p = project();
  if (!p) return;
  if (p->mainMenuScene) {
    SwitchToScene(p->mainMenuScene.Get(), std::move(onComplete), false);
    return;
  }
  // A book without a main menu goes back to the store instead; onComplete is not used on this way.
  if (PlayerStoreBinding* binding = setup.playerStoreBinding.Get()) binding->onSwitchBackToStore();
}

void Player::ResetScene() {
  Project* p = project();
  if (!p || !CanMove()) return;
  // An open popup is replayed in preference to the scene beneath it. The switch is called directly
  // with the same scene on both sides, because SwitchToScene refuses the current scene.
  Scene* scene = currentPopup_ ? currentPopup_.Get() : currentScene_.Get();
  if (!scene || !SwitchCanRun(*this)) return;
  BeginSceneChange();
  Engine::Ref<Player> self(this);
  Engine::Ref<Scene> target(scene);
  sceneSwitch_->Switch(
      scene, scene, ISceneSwitch::Direction::Forward,
      [self, target] {
        Player* pl = self.Get();
        if (!pl) return;
        // A replayed popup leaves the scene beneath it current.
        if (target.Get() != pl->currentPopup_.Get()) pl->SetCurrentScene(target.Get());
        if (pl->project()) pl->project()->UpdatePages();
      },
      [self] {
        Player* pl = self.Get();
        if (!pl) return;
        pl->EndSwitching();
        pl->onDoneSceneChange.Raise();
      });
}

void Player::ShowPopup(Scene* popupScene) {
  if (!project() || !CanMove() || !popupScene || !popupScene->popup) return;
  SceneSwitch* sw = AnimatedSwitch(*this);
  if (!sw) return;
  phase_ = Phase::Switching;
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
          if (Scene* current = pl->currentScene_.Get()) current->SetIsPaused(true);
      },
      [self, target, sceneId, shown] {
        Player* pl = self.Get();
        if (!pl) return;
        // The phase must be released here too, or a failed show would block all further moves.
        if (!*shown) {
          pl->EndSwitching();
          return;
        }
        // Recorded only once the popup is fully shown; HidePopup finds nothing to hide before
        // that.
        pl->currentPopup_ = target;
        if (UI::PopupButtons* buttons = PopupButtonsOf(*pl)) buttons->SetEnabled(sceneId);
        pl->EndSwitching();
      });
}

void Player::HidePopup() { HidePopup({}, false); }

void Player::HidePopup(Completion onComplete, bool complete) {
  Scene* popup = currentPopup_.Get();
  if (!project() || !popup || !CanMove()) return;
  SceneSwitch* sw = AnimatedSwitch(*this);
  if (!sw) return;
  phase_ = Phase::Switching;
  // Kept by value, as the last callback needs the id after the popup has been let go.
  const int32_t popupId = popup->id;
  if (complete)
    if (UI::PopupButtons* buttons = PopupButtonsOf(*this)) buttons->SetPassed(popupId);

  Engine::Ref<Player> self(this);
  // Cleared before the hide starts rather than after it: a hide that completes at once may
  // already have opened the next popup from the closing action's relations.
  currentPopup_ = nullptr;
  sw->HidePopup(
      popup,
      [self] {
        if (Player* pl = self.Get())
          if (Scene* current = pl->currentScene_.Get()) current->SetIsPaused(false);
      },
      [self, popupId, complete, onComplete] {
        Player* pl = self.Get();
        if (!pl) return;
        // Must precede the close relations below: they may open another popup, which ShowPopup
        // refuses while Switching.
        pl->EndSwitching();
        if (Scene* current = pl->currentScene_.Get()) {
          // Only the action that opened this popup is closed.
          const std::vector<Scene::ActionPtr> actions = current->allSceneActions;
          // Walks a copy of the list, so actions that change the scene's list as they finish do
          // not disturb the loop.
          for (const auto& action : actions) {
            IPopupAction* opener = action ? action->AsPopupAction() : nullptr;
            if (!opener || opener->PopupSceneId() != popupId || !opener->PopupIsActive()) continue;
            // Complete or Stop is the only difference here between a passed and a dismissed popup;
            // the close relations run for both.
            if (complete) action->Complete();
            else action->Stop();
            opener->InvokeCloseRelations();
            break;
          }
          pl->SetGlobalRaycasterScene(pl->currentScene_.Get());
        }
        if (onComplete) onComplete();
      });
}

void Player::UnloadScene(Completion onComplete) {
  Scene* current = currentScene_.Get();
  if (!project() || !CanMove() || !current || BookTurning(*this) || !SwitchCanRun(*this)) {
    // Unlike the other moves, a refused unload still reports back at once, so a caller waiting for
    // it can go on.
    if (onComplete) onComplete();
    return;
  }
  BeginSceneChange();
  Engine::Ref<Player> self(this);
  sceneSwitch_->Switch(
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
  Project* p = project();
  if (!p) return;
  // Set first, because UpdateHudState and GetCurrentPageIndex work from the current scene.
  currentScene_ = scene;
  UpdateHudState();
  const int32_t index = GetCurrentPageIndex();
  // Told of every scene, with index -1 for one that is not a page or for none.
  if (PlayerStoreBinding* binding = setup.playerStoreBinding.Get())
    binding->OpenScene(projectId_, index, static_cast<int32_t>(p->pages.size()));
  // Only pages enter the reading state, so a visit to the menu keeps the last page index.
  if (!scene || index < 0 || !state_) return;
  state_->Set(Value("current-page-index"), Value(index));
  const Value read = state_->Get("read-pages");
  std::vector<int32_t> ids;
  // The entry may be a typed array or a plain list; it is written back as a typed array. A missing
  // entry starts an empty one.
  if (read.Is(ValueKind::IntArray)) ids = *read.AsIntArray();
  else if (read.IsList())
    for (const Value& v : *read.AsList()) ids.push_back(BookData::ToInt(v, 0));
  // Holds scene ids, not page positions, each added once: with 4 and 7 stored, opening 9 gives 4,
  // 7, 9, and returning to 7 changes nothing.
  if (std::find(ids.begin(), ids.end(), scene->id) == ids.end()) ids.push_back(scene->id);
  state_->Set(Value("read-pages"), Value::TypedArray<int32_t>(std::move(ids)));
}

int32_t Player::GetCurrentPageIndex() const {
  Project* p = project();
  Scene* scene = currentScene_.Get();
  if (!p || !scene) return -1;
  return IndexIn(p->pages, scene);
}

Scene* Player::GetCurrentPage() const { return GetCurrentPageIndex() >= 0 ? currentScene_.Get() : nullptr; }

// Also true when no page is current, since the index is then -1.
bool Player::IsFirstPage() const { return GetCurrentPageIndex() <= 0; }

bool Player::IsLastPage() const {
  Project* p = project();
  // The size is cast before the subtraction, so an empty page list gives -1 instead of wrapping
  // around. With 10 pages the test holds from index 9.
  return p && GetCurrentPageIndex() >= static_cast<int32_t>(p->pages.size()) - 1;
}

}  // namespace ZozuVeradi
