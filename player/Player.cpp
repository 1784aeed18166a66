/*
 * Carries a book through its life on the player: a load moves the phase from Idle to Loading and
 * Ready, page switches happen from there, and an unload goes through Unloading back to Idle.
 * Loading and unloading are coroutines that wait for assets or frames, so after a wait they check
 * that the player still exists. A load shares one job among its steps and callbacks, whose
 * finished flag lets just one outcome be reported. Failed loads and normal unloads end in the same
 * guarded teardown.
 */
#include "player/Player.h"

#include <algorithm>
#include <exception>
#include <optional>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "foundation/tween/Tween.h"
#include "foundation/tween/TweenDelay.h"
#include "player/assets/AssetsManager.h"
#include "player/audio/AudioManager.h"
#include "player/tree/BookData.h"
#include "player/switch/IFlipBook.h"
#include "player/tree/Node.h"
#include "player/PlayerStoreBinding.h"
#include "player/switch/PopupCanvas.h"
#include "player/tree/Project.h"
#include "player/QualityManager.h"
#include "player/RenderOrderManager.h"
#include "player/tree/Scene.h"
#include "player/switch/SceneSwitch.h"
#include "player/ScreenOrientationManager.h"
#include "player/StepWait.h"
#include "player/actions/BaseAction.h"
#include "player/components/CameraComponent.h"

namespace ZozuVeradi {

using Engine::Log;

namespace {

// A load that ends in a known way rather than a fault: its error is reported as is.
struct LoadError {
  // Thrown by the load steps and turned back into a callback argument by LoadRoutine.
  Player::Error error;
};

}  // namespace

// What one call of Load carries from step to step.
struct Player::LoadJob {
  std::string id;
  Completion onComplete;
  Failure onFail;
  MapPtr givenState;  // the state argument, adopted or not
  // The reading state's "pages" entry, from which OpenFirstScene restores the enabled scenes.
  Value savedPages;
  MapPtr root;
  // Set once either callback has run: the first scene's switch reports after the routine.
  bool finished = false;
  // Set once the book's settings or tree may exist: a failure then tears down.
  bool built = false;
};

Player::Player() = default;
Player::~Player() = default;

void Player::Awake() {
  addons_.clear();
  instance = this;
  // Each part is added only when it is missing, so a player that already has one keeps it.
  if (!sceneSwitch_) {
    auto* s = gameObject()->AddComponent<SceneSwitch>();
    s->player = this;
    sceneSwitch_ = s;
  }
  if (!renderOrderManager_) renderOrderManager_ = gameObject()->AddComponent<RenderOrderManager>();
  if (!qualityManager_) qualityManager_ = std::make_shared<QualityManager>();
  if (!screenOrientationManager_) screenOrientationManager_ = gameObject()->AddComponent<ScreenOrientationManager>();
}

void Player::OnDestroy() {
  SettingsBehaviour::OnDestroy();
  // Another player may have become the instance since, and its entry must survive this one's end.
  if (instance.Get() == this) instance = nullptr;
}

// Runs at the start of each load. The audio and assets managers are created by the first one and
// reused by those after it, while the current scene and popup are reset every time.
void Player::Initialize() {
  instance = this;
  player = this;
  currentScene_ = nullptr;
  currentPopup_ = nullptr;
  if (!audioManager_) {
    auto* a = gameObject()->AddComponent<AudioManager>();
    a->player = this;
    audioManager_ = a;
  }
  audioManager_->Initialize();
  if (!assetsManager_) {
    auto* a = gameObject()->AddComponent<AssetsManager>();
    a->player = this;
    assetsManager_ = a;
  }
  // The settings store is chosen once the book's own root is known (see OnIndexLoaded), and
  // the root's tree is built by the project, never on the player's own object.
}

// A player in the middle of a page switch still counts as loaded.
bool Player::Loaded() const { return project() && (phase_ == Phase::Ready || phase_ == Phase::Switching); }

void Player::EndSwitching() {
  // Any other phase is left alone, so a switch that ends late cannot turn an unload back into
  // Ready. If the project has gone meanwhile, the player becomes Idle.
  if (phase_ == Phase::Switching) phase_ = project() ? Phase::Ready : Phase::Idle;
}

void Player::SetLoadingBar(bool visible) {
  if (setup.hud) setup.hud->SetLoading(visible);
}

void Player::SetLoadingProgress(float progress) {
  if (setup.hud) setup.hud->SetLoadingProgress(progress);
}

std::vector<BaseAddon*> Player::TakeAddons() {
  // The set is emptied as it is handed over, so a second call returns only addons registered
  // since.
  std::vector<BaseAddon*> out(addons_.begin(), addons_.end());
  addons_.clear();
  return out;
}

void Player::RegisterAddon(BaseAddon* addon) {
  if (addon) addons_.insert(addon);
}

void Player::UnregisterAddon(BaseAddon* addon) { addons_.erase(addon); }

// ---- load -----------------------------------------------------------------

void Player::Load(const std::string& id, const std::string& folder, Completion onComplete, Failure onFail,
                  MapPtr givenState) {
  // One book at a time: a refused call reports through its own onFail and leaves the present book
  // or running load untouched.
  if (project() || phase_ != Phase::Idle) {
    if (onFail) onFail(Error::FailedToLoad);
    return;
  }
  projectId_ = id;
  path_ = folder;
  phase_ = Phase::Loading;

  // The job is shared because the first scene's callback may still need it after the routine has
  // ended.
  auto job = std::make_shared<LoadJob>();
  job->id = id;
  job->onComplete = std::move(onComplete);
  job->onFail = std::move(onFail);
  job->givenState = std::move(givenState);
  RunOnApp(LoadRoutine(job));
}

// Wraps LoadSteps so that failures thrown by any step meet in one place. Known endings keep their
// own error, and any other exception is logged and reported as FailedToLoad.
Engine::Routine Player::LoadRoutine(std::shared_ptr<LoadJob> job) {
  Engine::Ref<Player> self(this);
  std::optional<Error> error;
  try {
    Engine::Routine steps = LoadSteps(job);
    co_await steps;
  } catch (const LoadError& e) {
    error = e.error;
  } catch (...) {
    Log::Exception(std::current_exception(), "Book load");
    error = Error::FailedToLoad;
  }
  // The player may have been destroyed during a wait, and then no member may be touched.
  if (!self) co_return;
  if (error) FailLoad(*job, *error);
}

// The load in order: index, project assets, HUD assets, first scene. A step fails the load by
// throwing, which LoadRoutine catches.
Engine::Routine Player::LoadSteps(std::shared_ptr<LoadJob> job) {
  Engine::Ref<Player> self(this);
  Initialize();
  SetLoadingBar(true);
  if (screenOrientationManager_) initialScreenOrientation_ = screenOrientationManager_->GetOrientation();

  // The index: either callback ends the wait.
  PendingStep indexRead;
  // The index callback may run after this routine has stopped waiting, so the result lives on the
  // heap and not in the routine's frame.
  auto root = std::make_shared<MapPtr>();
  {
    auto done = indexRead.Callback();
    // Failure calls done without setting the root, so a null root after the wait means that no
    // index was read.
    assetsManager_->Initialize(
        path_,
        [root, done](const MapPtr& r) {
          *root = r;
          done();
        },
        done);
  }
  Engine::Routine waitIndex = indexRead.Wait(kIndexReadTimeout, "Reading the book index");
  co_await waitIndex;
  if (!self) co_return;
  if (!*root) throw LoadError{Error::FailedToLoad};
  job->root = *root;
  OnIndexLoaded(*job);

  PendingStep projectAssets;
  assetsManager_->Load(project(), projectAssets.Callback());
  Engine::Routine waitProject = projectAssets.Wait(kAssetsLoadTimeout, "Loading the book's assets");
  co_await waitProject;
  // The wait may have outlasted the player or its project, and the next step needs both.
  if (!self || !project()) co_return;
  OnProjectAssets();

  PendingStep hudAssets;
  assetsManager_->Load(project()->hudScene.Get(), hudAssets.Callback());
  Engine::Routine waitHud = hudAssets.Wait(kAssetsLoadTimeout, "Loading the HUD's assets");
  co_await waitHud;
  if (!self || !project()) co_return;
  OnHudAssets(*job);

  // The first switch reports through the job as it ends; its own steps are bounded, and this
  // wait bounds it as a whole.
  PendingStep opened;
  Engine::Ref<Player> owner(this);
  // Captures a weak reference to the player and a share of the job, since the switch may end after
  // either the player or this routine.
  OpenFirstScene(*job, [owner, job, done = opened.Callback()] {
    // The wait is released first, whatever the outcome, so the routine does not hang on the early
    // returns below.
    done();
    Player* p = owner.Get();
    if (!p || job->finished) return;
    if (!p->currentScene_) {
      // The switch was aborted before its scene came in: nothing of the book is shown.
      Log::Error("The book's first scene did not come in");
      p->FailLoad(*job, Error::FailedToLoad);
      return;
    }
    // Set before the callback runs, so a failure that comes later finds the job closed and reports
    // nothing.
    job->finished = true;
    if (job->onComplete) job->onComplete();
  });
  ReleaseEngineResources();
  // A switch under way would have moved the phase on. Still Ready with no callback means that none
  // started, and waiting would merely use up the time limit.
  if (!opened.Done() && phase_ == Phase::Ready) {
    Log::Error("The book's first scene was refused");
    throw LoadError{Error::FailedToLoad};
  }
  Engine::Routine waitOpened = opened.Wait(kFirstSceneTimeout, "Opening the book's first scene");
  co_await waitOpened;
}

// Reports a failure at most once. Before anything is built it only frees the player; after that it
// also stops the scenes and tears the book down.
void Player::FailLoad(LoadJob& job, Error error) {
  if (job.finished) return;
  job.finished = true;
  if (!project()) {
    // Failed while the tree was built: the half-built project is the newest one under us.
    for (Engine::Transform* child : transform()->children())
      if (Project* built = child->gameObject()->GetComponent<Project>()) BaseBehaviour::project = built;
  }
  // An unsupported version ends here, since it is thrown before the settings and the tree are
  // touched.
  if (!job.built && !project()) {
    SetLoadingBar(false);
    projectId_.clear();
    phase_ = Phase::Idle;
    if (job.onFail) job.onFail(error);
    return;
  }
  // Whatever was built goes before the caller hears of it, so that it may load again at once;
  // a fault on the way down must not keep the player from being free.
  phase_ = Phase::Unloading;
  SetLoadingBar(false);
  StopScenes();
  SafeTeardown();
  projectId_.clear();
  phase_ = Phase::Idle;
  if (job.onFail) job.onFail(error);
}

// Builds the book from its index: version check, settings store, reading state, project tree, then
// the optional 3D book. Nothing is built before the version is accepted, and a throw after that
// point leads to a full teardown.
void Player::OnIndexLoaded(LoadJob& job) {
  const MapPtr& root = job.root;
  if (BookData::Audit* audit = BookData::Audit::Active()) [[unlikely]]
    audit->Walk(root);
  // A version of the wrong kind is no supported version; a missing one is the first.
  const Value* versionValue = BookData::Find(root, "converter_version");
  const int32_t version = versionValue ? BookData::ToInt(*versionValue, -1) : 0;
  if (std::find(SUPPORTED_CONVERTER_VERSIONS.begin(), SUPPORTED_CONVERTER_VERSIONS.end(), version) ==
      SUPPORTED_CONVERTER_VERSIONS.end()) {
    Log::Error("Unsupported converter version");
    throw LoadError{Error::UnsupportedVersion};
  }

  // The store of the book being opened, not of the one opened before it.
  job.built = true;
  LoadSettings(root);

  builtTime_ = BookData::Date(root, "built_at", DateTime());
  if (audioManager_) audioManager_->Set("tips", false);

  const Value* rootUuid = BookData::Find(root, "uuid");
  const std::string rootUuidText = BookData::String(root, "uuid");
  const MapPtr& given = job.givenState;
  // A given state counts only when its uuid equals the book's. Otherwise a fresh state starts with
  // just the uuid, so one book's progress is not applied to another.
  if (!given || BookData::String(given, "uuid") != rootUuidText) {
    state_ = std::make_shared<ValueMap>();
    if (rootUuid) state_->Set(Value("uuid"), *rootUuid);
  } else {
    // The map is shared and not copied, so what the player later writes to the state is visible to
    // the caller as well.
    state_ = given;
  }
  job.savedPages = state_->Get("pages");

  BaseBehaviour::project = CreateChild<Project>(root);
  Project* p = project();
  // The project may exist here without pages; FailLoad then destroys it, because built is already
  // set.
  if (!p || p->pages.empty()) throw LoadError{Error::InvalidProject};

  if (p->Is3D() && !p->IsAugmentedReality && setup.flipBookTemplate) {
    Engine::GameObject* copy = Engine::Instantiate(setup.flipBookTemplate.Get(), transform());
    IFlipBook* book = copy ? copy->GetComponent<IFlipBook>() : nullptr;
    if (book) {
      book->SetPlayer(this);
      flipBook_ = book;
    } else if (copy) {
      // A template without an IFlipBook is no reason to fail: the copy is removed and the load
      // goes on without it.
      Log::Error("The 3D book template carries no book");
      Engine::Destroy(copy);
    }
  }

  if (sceneSwitch_) sceneSwitch_->Initialize();
  if (setup.hud) setup.hud->Initialize();
}

void Player::OnProjectAssets() {
  if (Scene* hudScene = project()->hudScene.Get()) hudScene->InitChildren();
}

Engine::Camera* Player::HudCamera() const {
  Project* p = project();
  Scene* hudScene = p ? p->hudScene.Get() : nullptr;
  if (!hudScene || !hudScene->sceneCamera) return nullptr;
  // The scene camera is the camera component of the last descendant that has one; its render
  // camera sits on that node's object.
  BaseBehaviour* owner = nullptr;
  for (BaseBehaviour* b : hudScene->ChildrenEnumerator())
    if (b && b->Get<Components::CameraComponent>()) owner = b;
  if (!owner && hudScene->Get<Components::CameraComponent>()) owner = hudScene;
  // The loop above does not stop at its first match, so the last descendant wins, and the HUD
  // scene itself is used only when no descendant has a camera component.
  return owner ? owner->gameObject()->GetComponentInChildren<Engine::Camera>(true) : nullptr;
}

void Player::OnHudAssets(LoadJob& job) {
  Project* p = project();
  SetLoadingBar(false);
  if (Scene* hudScene = p->hudScene.Get()) {
    // The scene is prepared while the object may still be inactive, then shown, then started. Its
    // camera is kept off until UpdateHudState finds a scene that wants the HUD.
    hudScene->PreparePlaying();
    hudScene->gameObject()->SetActive(true);
    if (Engine::Camera* cam = HudCamera()) cam->SetEnabled(false);
    hudScene->StartPlaying();
  }
  // The first switch runs as a move of a ready player (moves are refused otherwise).
  data = job.root;
  phase_ = Phase::Ready;
}

// Chooses where reading starts: the page with the saved name, else the saved index, else the main
// menu, else the first page. The name is looked at only in a state handed in by the caller.
void Player::OpenFirstScene(LoadJob& job, Completion onOpened) {
  Project* p = project();
  int32_t index = BookData::Int(state_, "current-page-index", -1);
  if (job.givenState) {
    const std::string name = BookData::String(job.givenState, "current-page-name");
    if (!name.empty()) {
      // A saved name outranks the saved index even when it is not found. With index 3 and an
      // unknown name the index becomes -1, and the book opens at its main menu or first page.
      index = -1;
      for (size_t i = 0; i < p->pages.size(); ++i) {
        Scene* s = p->pages[i].Get();
        if (s && BookData::String(s->data, "name") == name) {
          index = static_cast<int32_t>(i);
          break;
        }
      }
    }
  }
  if (index >= 0) {
    const Value& saved = job.savedPages;
    if (saved.IsList() || saved.Is(ValueKind::IntArray)) {
      std::set<int32_t> ids;
      if (saved.IsList()) {
        // An entry that is no number becomes INT32_MIN, a value meant to match no scene id.
        for (const Value& v : *saved.AsList()) ids.insert(BookData::ToInt(v, INT32_MIN));
      } else {
        for (int32_t v : *saved.AsIntArray()) ids.insert(v);
      }
      // Scenes missing from the saved list are disabled too, and the page list is refreshed before
      // the index is checked against its size. With 5 pages, index 4 opens the last one and index
      // 5 falls through to the menu.
      for (auto& s : p->scenes)
        if (s) s->isEnabled = ids.count(s->id) > 0;
      p->UpdatePages();
    }
    // A saved index beyond the page list would open nothing and never finish the load.
    if (index < static_cast<int32_t>(p->pages.size())) {
      SwitchToPage(index, std::move(onOpened));
      return;
    }
  }
  if (p->mainMenuScene) SwitchToMainMenu(std::move(onOpened));
  else SwitchToPage(0, std::move(onOpened));
}

void Player::ReleaseEngineResources() {
  if (assetsManager_) assetsManager_->MemoryCleanup();
}

// ---- unload ---------------------------------------------------------------

void Player::Unload(Completion onComplete) {
  // A busy player is asked again after one second, as often as needed. The weak reference lets the
  // retry lapse when the player is destroyed first.
  if (busy) {
    Engine::Ref<Player> self(this);
    Tween::Delay(1.0f, [self, onComplete] {
      if (Player* p = self.Get()) p->Unload(onComplete);
    })->Start();
    return;
  }
  // With no book there is nothing to tear down, and the callback runs within this call.
  if (!project()) {
    if (onComplete) onComplete();
    return;
  }
  if (loading) {
    // A running switch ends first (it is bounded in time).
    Engine::Ref<Player> self(this);
    WaitLoadingToFinish([self, onComplete] {
      if (Player* p = self.Get()) p->Unload(onComplete);
    });
    return;
  }
  // Set before the routine starts, so that Load and CallMethod are already refused during the
  // frame it waits.
  phase_ = Phase::Unloading;
  RunOnApp(UnloadRoutine(std::move(onComplete)));
}

Engine::Routine Player::WaitLoadingRoutine(Completion onComplete) {
  Engine::Ref<Player> self(this);
  // At least one frame passes even if loading has ended already, so the callback never runs inside
  // the caller's own call.
  co_await Engine::NextFrame{};
  while (self && loading) co_await Engine::NextFrame{};
  if (self && onComplete) onComplete();
}

void Player::WaitLoadingToFinish(Completion onComplete) { RunOnApp(WaitLoadingRoutine(std::move(onComplete))); }

void Player::RunOnApp(Engine::Routine routine) {
  // Owned by the app: disabling the player's object halfway must not strand a load or an
  // unload in its phase.
  if (Engine::App* app = Engine::App::Current()) app->StartRoutine(std::move(routine));
  else StartRoutine(std::move(routine));
}

// Spreads the unload over frames: the scenes stop in one and are destroyed in a later one. The
// phase is Idle before the callback, which may therefore start the next load itself.
Engine::Routine Player::UnloadRoutine(Completion onComplete) {
  Engine::Ref<Player> self(this);
  co_await Engine::NextFrame{};
  if (!self) co_return;
  StopScenes();
  co_await Engine::NextFrame{};
  if (!self) co_return;
  SafeTeardown();
  phase_ = Phase::Idle;
  if (onComplete) onComplete();
}

void Player::StopScenes() {
  // A fault here is only logged, because the teardown that follows must run in any case.
  try {
    if (Scene* popup = currentPopup_.Get()) popup->StopPlaying();
    if (Scene* scene = currentScene_.Get()) scene->StopPlaying();
  } catch (...) {
    Log::Exception(std::current_exception(), "Stopping the book's scenes");
  }
}

void Player::SafeTeardown() {
  try {
    Teardown();
  } catch (...) {
    // The player is free again all the same; what was left is found by nobody.
    Log::Exception(std::current_exception(), "Tearing the book down");
    if (Project* p = project()) Engine::Destroy(p->gameObject());
    // Load refuses while a project is set, so the fallback clears it along with the other
    // references into the destroyed tree.
    BaseBehaviour::project = nullptr;
    currentPopup_ = nullptr;
    currentScene_ = nullptr;
    flipBook_ = nullptr;
    projectId_.clear();
    state_ = nullptr;
  }
}

// Takes the book down from the outside in: the tree is hidden, the shared managers let go of its
// items, the assets are unloaded, and then the objects are destroyed and the references cleared.
void Player::Teardown() {
  Project* p = project();
  if (p) p->gameObject()->SetActive(false);
  // Gives back the orientation that LoadSteps noted before the book could change it.
  if (screenOrientationManager_) screenOrientationManager_->SetOrientation(initialScreenOrientation_);
  Tween::Stop(Tween::TagList{"hud-panel"});
  if (renderOrderManager_) renderOrderManager_->RemoveAll();
  if (setup.materialPool) setup.materialPool->RemoveAll();
  if (audioManager_) {
    audioManager_->RemoveAll();
    audioManager_->RemoveEvents();
  }
  if (assetsManager_) assetsManager_->UnloadAll();
  if (p) Engine::Destroy(p->gameObject());
  if (IFlipBook* book = flipBook_.Get()) {
    // The flip book is known only by its interface, so a cast to the component is needed to reach
    // the object to destroy.
    if (auto* c = dynamic_cast<Engine::Component*>(book)) Engine::Destroy(c->gameObject());
  }
  flipBook_ = nullptr;
  BaseBehaviour::project = nullptr;
  currentPopup_ = nullptr;
  currentScene_ = nullptr;
  if (setup.hud) setup.hud->Unload();
  UnloadSettings();
  if (PopupCanvas* pc = setup.popupCanvas.Get()) pc->Conceal();
  projectId_.clear();
  addons_.clear();
  state_ = nullptr;
  if (PlayerHooks::clearMeshCache) PlayerHooks::clearMeshCache();
  // Comes last, when the references to the book's objects and state have been dropped and their
  // memory can be reclaimed.
  ReleaseEngineResources();
}

// ---- messages ---------------------------------------------------------------

bool Player::CallMethod(const std::string& method) {
  Project* p = project();
  // Messages are taken only in the Ready phase, so one sent during a load, a switch or an unload
  // returns false and is not kept for later.
  if (phase_ != Phase::Ready || !p) return false;
  auto runIn = [&method](Scene* scene) {
    if (!scene) return false;
    // A copy: the receiver's relations may change the list.
    std::vector<Scene::ActionPtr> list = scene->allSceneActions;
    for (const auto& action : list) {
      if (!action) continue;
      IMessageReceiver* receiver = action->AsMessageReceiver();
      if (receiver && receiver->ReceiverActive() && receiver->ReceiverMethod() == method) {
        // Only the first active receiver with the method's name runs. The return follows at once,
        // so nothing is read from the list after the receiver's actions.
        receiver->RunReceiver();
        return true;
      }
    }
    return false;
  };
  // An open popup stands in for the page: the page's receivers are not asked then, and the HUD is
  // tried only if the first scene had no match.
  Scene* first = currentPopup_ ? currentPopup_.Get() : currentScene_.Get();
  if (runIn(first)) return true;
  return runIn(p->hudScene.Get());
}

void Player::CallLocalizeEvent() {
  const std::string language = userPreferences ? userPreferences->Language() : std::string();
  Log::Warning("If after next scene switch the project reloads to incorrect locale, It means \"" + language +
               "\" locale isn't implemented in SetCurrentLanguageAs project action");
  // The language is appended to a fixed prefix, so "French" calls SetCurrentLanguageAsFrench. A
  // book without such a receiver simply ignores it.
  CallMethod("SetCurrentLanguageAs" + language);
}

void Player::TutorialStatus() {
  if (userPreferences && userPreferences->IsTutorialHandHintComplete()) CallMethod("DisableTutorial");
}

// ---- state ------------------------------------------------------------------

Scene* Player::GetCurrentScene() const { return currentScene_.Get(); }

// Tied to the project, so no popup is reported once the book is gone.
Scene* Player::GetCurrentPopup() const { return project() ? currentPopup_.Get() : nullptr; }

bool Player::HasHudScene() const { return project() && project()->hudScene; }

// Fits the HUD to the current scene: its camera is off without a scene, on the main menu and on a
// HUD scene, and on for the others, where the page buttons are updated too.
void Player::UpdateHudState() {
  Project* p = project();
  if (!p || !p->hudScene) return;
  Engine::Camera* cam = HudCamera();
  Scene* scene = currentScene_.Get();
  if (!scene) {
    if (cam) cam->SetEnabled(false);
    return;
  }
  if (scene->type == Scene::Type::MainMenu || scene->type == Scene::Type::HUD) {
    if (cam) cam->SetEnabled(false);
    return;
  }
  if (cam) cam->SetEnabled(true);
  const bool last = IsLastPage();
  // Page indexes start at 0, so on page 0 the Previous button is hidden, and on the last page the
  // Next button is. A book of one page hides both.
  const bool afterFirst = GetCurrentPageIndex() > 0;
  for (IPageButton* button : p->hudScene->gameObject()->GetComponentsInChildren<IPageButton>(true)) {
    auto* behaviour = dynamic_cast<Engine::Behaviour*>(button);
    if (!behaviour || !behaviour->isActiveAndEnabled()) continue;
    Node* node = button->PageButtonNode();
    if (!node) continue;
    switch (button->PageButtonKind()) {
      case IPageButton::Kind::Next:
        node->SetVisible(!last);
        break;
      case IPageButton::Kind::Previous:
        node->SetVisible(afterFirst);
        break;
      default:
        break;
    }
  }
}

void Player::SetGlobalRaycasterScene(Scene* scene) {
  // Without a 3D book there is no such raycaster, and the call does nothing.
  if (IFlipBook* book = flipBook_.Get()) book->SetRaycasterScene(scene);
}

// ---- navigation ---------------------------------------------------------------

bool Player::IsPageScene(const Scene* scene) const {
  Project* p = project();
  if (!p || !scene) return false;
  // Compares the scene objects themselves, not their ids, and looks only in the page list, so a
  // scene that belongs to the project but is no page gives false.
  return std::any_of(p->pages.begin(), p->pages.end(), [scene](const Engine::Ref<Scene>& s) { return s.Get() == scene; });
}

}  // namespace ZozuVeradi
