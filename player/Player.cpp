#include "player/Player.h"

#include <algorithm>
#include <exception>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "foundation/formats/HashtableExtensions.h"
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
#include "player/actions/BaseAction.h"
#include "player/components/CameraComponent.h"

namespace ZozuVeradi {

using Engine::Log;

// What one call of Load carries from step to step.
struct Player::LoadJob {
  std::string id;
  Completion onComplete;
  Failure onFail;
  MapPtr givenState;  // the state argument, adopted or not
  Value savedPages;
  MapPtr root;
};

Player::Player() = default;
Player::~Player() = default;

void Player::Awake() {
  addons.clear();
  instance = this;
  if (!sceneSwitch) {
    auto* s = gameObject()->AddComponent<SceneSwitch>();
    s->player = this;
    sceneSwitch = s;
  }
  if (!renderOrderManager) renderOrderManager = gameObject()->AddComponent<RenderOrderManager>();
  if (!qualityManager) qualityManager = std::make_shared<QualityManager>();
  if (!screenOrientationManager) screenOrientationManager = gameObject()->AddComponent<ScreenOrientationManager>();
}

void Player::OnDestroy() {
  SettingsBehaviour::OnDestroy();
  if (instance.Get() == this) instance = nullptr;
}

void Player::Initialize() {
  instance = this;
  player = this;
  currentScene = nullptr;
  currentPopup = nullptr;
  loaded = false;
  if (!audioManager) {
    auto* a = gameObject()->AddComponent<AudioManager>();
    a->player = this;
    audioManager = a;
  }
  audioManager->Initialize();
  if (!assetsManager) {
    auto* a = gameObject()->AddComponent<AssetsManager>();
    a->player = this;
    assetsManager = a;
  }
  // The settings store is chosen once the book's own root is known (see OnIndexLoaded), and
  // the root's tree is built by the project, never on the player's own object.
}

bool Player::Loaded() const { return project && loaded; }

void Player::SetLoadingBar(bool visible) {
  if (hud) hud->SetLoading(visible);
}

void Player::SetLoadingProgress(float progress) {
  if (hud) hud->SetLoadingProgress(progress);
}

std::vector<BaseAddon*> Player::TakeAddons() {
  std::vector<BaseAddon*> out(addons.begin(), addons.end());
  addons.clear();
  return out;
}

// ---- load -----------------------------------------------------------------

void Player::Load(const std::string& id, const std::string& folder, Completion onComplete, Failure onFail,
                  MapPtr givenState) {
  if (project || busy) {
    if (onFail) onFail(Error::FailedToLoad);
    return;
  }
  projectId = id;
  path = folder;
  busy = true;
  Initialize();
  SetLoadingBar(true);
  if (screenOrientationManager) initialScreenOrientation = screenOrientationManager->GetOrientation();

  auto job = std::make_shared<LoadJob>();
  job->id = id;
  job->onComplete = std::move(onComplete);
  job->onFail = std::move(onFail);
  job->givenState = std::move(givenState);

  Engine::Ref<Player> self(this);
  assetsManager->Initialize(
      folder,
      [self, job](const MapPtr& root) {
        if (Player* p = self.Get()) p->RunLoadStep(job, [p, &job, &root] { p->OnIndexLoaded(job, root); });
      },
      [self, job] {
        if (Player* p = self.Get()) p->FailLoad(job, Error::FailedToLoad, false);
      });
}

void Player::RunLoadStep(const std::shared_ptr<LoadJob>& job, const std::function<void()>& step) {
  try {
    step();
  } catch (...) {
    // The steps run inside the asset manager's update: a throw that went on from here would
    // end the load in neither callback and leave the player busy for good.
    Log::Exception(std::current_exception(), "Book load");
    if (!project) {
      // Thrown while the tree was built: the half-built project is the newest one under us.
      for (Engine::Transform* child : transform()->children())
        if (Project* built = child->gameObject()->GetComponent<Project>()) project = built;
    }
    FailLoad(job, Error::FailedToLoad, static_cast<bool>(project));
  }
}

void Player::FailLoad(const std::shared_ptr<LoadJob>& job, Error error, bool teardown) {
  SetLoadingBar(false);
  busy = false;
  Failure fail = job->onFail;
  if (!teardown) {
    // Nothing was built: the player is empty again.
    projectId.clear();
    if (fail) fail(error);
    return;
  }
  // Report once what was built is gone, so that the caller may load again at once.
  Unload([fail, error] {
    if (fail) fail(error);
  });
}

void Player::OnIndexLoaded(const std::shared_ptr<LoadJob>& job, const MapPtr& root) {
  job->root = root;
  int32_t version = 0;
  bool versionOk = true;
  try {
    version = HashtableExtensions::GetInt(*root, "converter_version", 0);
  } catch (const InvalidCastError&) {
    versionOk = false;
  }
  if (!versionOk || std::find(SUPPORTED_CONVERTER_VERSIONS.begin(), SUPPORTED_CONVERTER_VERSIONS.end(), version) ==
                        SUPPORTED_CONVERTER_VERSIONS.end()) {
    SetLoadingBar(false);
    busy = false;
    Failure fail = job->onFail;
    Unload([fail] {
      Log::Error("Unsupported converter version");
      if (fail) fail(Error::UnsupportedVersion);
    });
    projectId.clear();
    return;
  }

  // The store of the book being opened, not of the one opened before it.
  LoadSettings(root);

  builtTime = HashtableExtensions::Get<DateTime>(*root, "built_at", DateTime());
  if (audioManager) audioManager->Set("tips", false);

  const Value rootUuid = root->Get("uuid");
  const std::string rootUuidText = rootUuid.IsString() ? rootUuid.ToStdString() : std::string();
  const MapPtr& given = job->givenState;
  std::string givenUuid;
  if (given) {
    const Value u = given->Get("uuid");
    if (u.IsString()) givenUuid = u.ToStdString();
  }
  if (!given || givenUuid != rootUuidText) {
    state = std::make_shared<ValueMap>();
    if (!rootUuid.IsNull()) state->Set(Value("uuid"), rootUuid);
  } else {
    state = given;
  }
  job->savedPages = state->Get("pages");

  project = CreateChild<Project>(root);
  Project* p = project.Get();
  if (!p || p->pages.empty()) {
    FailLoad(job, Error::InvalidProject, true);
    return;
  }

  if (p->Is3D() && !p->IsAugmentedReality && flipBookTemplate) {
    Engine::GameObject* copy = Engine::Instantiate(flipBookTemplate.Get(), transform());
    IFlipBook* book = copy ? copy->GetComponent<IFlipBook>() : nullptr;
    if (book) {
      book->SetPlayer(this);
      flipBook = book;
    } else if (copy) {
      Log::Error("The 3D book template carries no book");
      Engine::Destroy(copy);
    }
  }

  if (sceneSwitch) sceneSwitch->Initialize();
  if (hud) hud->Initialize();
  Engine::Ref<Player> self(this);
  assetsManager->Load(p, [self, job] {
    if (Player* pl = self.Get()) pl->RunLoadStep(job, [pl, &job] { pl->OnProjectAssets(job); });
  });
}

void Player::OnProjectAssets(const std::shared_ptr<LoadJob>& job) {
  Project* p = project.Get();
  if (!p) return;
  Scene* hudScene = p->hudScene.Get();
  if (hudScene) hudScene->InitChildren();
  Engine::Ref<Player> self(this);
  assetsManager->Load(hudScene, [self, job] {
    if (Player* pl = self.Get()) pl->RunLoadStep(job, [pl, &job] { pl->OnHudAssets(job); });
  });
}

Engine::Camera* Player::HudCamera() const {
  Project* p = project.Get();
  Scene* hudScene = p ? p->hudScene.Get() : nullptr;
  if (!hudScene || !hudScene->sceneCamera) return nullptr;
  // The scene camera is the camera component of the last descendant that has one; its render
  // camera sits on that node's object.
  BaseBehaviour* owner = nullptr;
  for (BaseBehaviour* b : hudScene->ChildrenEnumerator())
    if (b && b->Get<Components::CameraComponent>()) owner = b;
  if (!owner && hudScene->Get<Components::CameraComponent>()) owner = hudScene;
  return owner ? owner->gameObject()->GetComponentInChildren<Engine::Camera>(true) : nullptr;
}

void Player::OnHudAssets(const std::shared_ptr<LoadJob>& job) {
  Project* p = project.Get();
  if (!p) return;
  SetLoadingBar(false);
  if (Scene* hudScene = p->hudScene.Get()) {
    hudScene->PreparePlaying();
    hudScene->gameObject()->SetActive(true);
    if (Engine::Camera* cam = HudCamera()) cam->SetEnabled(false);
    hudScene->StartPlaying();
  }
  // The first switch runs while the load already reports loaded and not busy (moves are
  // refused while busy).
  data = job->root;
  loaded = true;
  busy = false;
  OpenFirstScene(job);
  ReleaseEngineResources();
}

void Player::OpenFirstScene(const std::shared_ptr<LoadJob>& job) {
  Project* p = project.Get();
  int32_t index = BookData::Int(state, "current-page-index", -1);
  if (job->givenState) {
    const std::string name = BookData::String(job->givenState, "current-page-name");
    if (!name.empty()) {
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
    const Value& saved = job->savedPages;
    if (saved.IsList() || saved.Is(ValueKind::IntArray)) {
      std::set<int32_t> ids;
      if (saved.IsList()) {
        for (const Value& v : *saved.AsList()) ids.insert(BookData::ToInt(v, INT32_MIN));
      } else {
        for (int32_t v : *saved.AsIntArray()) ids.insert(v);
      }
      for (auto& s : p->scenes)
        if (s) s->isEnabled = ids.count(s->id) > 0;
      p->UpdatePages();
    }
    // A saved index beyond the page list would open nothing and never finish the load.
    if (index < static_cast<int32_t>(p->pages.size())) {
      SwitchToPage(index, job->onComplete);
      return;
    }
  }
  if (p->mainMenuScene) SwitchToMainMenu(job->onComplete);
  else SwitchToPage(0, job->onComplete);
}

void Player::ReleaseEngineResources() {
  if (assetsManager) assetsManager->MemoryCleanup();
}

// ---- unload ---------------------------------------------------------------

void Player::Unload(Completion onComplete) {
  if (busy) {
    Engine::Ref<Player> self(this);
    Tween::Delay(1.0f, [self, onComplete] {
      if (Player* p = self.Get()) p->Unload(onComplete);
    })->Start();
    return;
  }
  if (!project) {
    if (onComplete) onComplete();
    return;
  }
  busy = true;
  StartRoutine(UnloadRoutine(std::move(onComplete)));
}

Engine::Routine Player::WaitLoadingRoutine(Completion onComplete) {
  co_await Engine::NextFrame{};
  while (loading) co_await Engine::NextFrame{};
  if (onComplete) onComplete();
}

void Player::WaitLoadingToFinish(Completion onComplete) { StartRoutine(WaitLoadingRoutine(std::move(onComplete))); }

Engine::Routine Player::UnloadRoutine(Completion onComplete) {
  co_await WaitLoadingRoutine({});
  if (Scene* popup = currentPopup.Get()) popup->StopPlaying();
  if (Scene* scene = currentScene.Get()) scene->StopPlaying();
  co_await WaitLoadingRoutine({});
  Teardown();
  busy = false;
  if (onComplete) onComplete();
}

void Player::Teardown() {
  Project* p = project.Get();
  if (p) p->gameObject()->SetActive(false);
  if (screenOrientationManager) screenOrientationManager->SetOrientation(initialScreenOrientation);
  Tween::Stop(Tween::TagList{"hud-panel"});
  if (renderOrderManager) renderOrderManager->RemoveAll();
  if (materialPool) materialPool->RemoveAll();
  if (audioManager) {
    audioManager->RemoveAll();
    audioManager->RemoveEvents();
  }
  if (assetsManager) assetsManager->UnloadAll();
  if (p) Engine::Destroy(p->gameObject());
  if (IFlipBook* book = flipBook.Get()) {
    if (auto* c = dynamic_cast<Engine::Component*>(book)) Engine::Destroy(c->gameObject());
  }
  flipBook = nullptr;
  project = nullptr;
  currentPopup = nullptr;
  currentScene = nullptr;
  if (hud) hud->Unload();
  UnloadSettings();
  if (PopupCanvas* pc = popupCanvas.Get()) pc->Conceal();
  loaded = false;
  projectId.clear();
  addons.clear();
  state = nullptr;
  if (PlayerHooks::clearMeshCache) PlayerHooks::clearMeshCache();
  ReleaseEngineResources();
}

// ---- messages ---------------------------------------------------------------

bool Player::CallMethod(const std::string& method) {
  Project* p = project.Get();
  if (busy || loading || !loaded || !p) return false;
  auto runIn = [&method](Scene* scene) {
    if (!scene) return false;
    // A copy: the receiver's relations may change the list.
    std::vector<Scene::ActionPtr> list = scene->allSceneActions;
    for (const auto& action : list) {
      if (!action) continue;
      IMessageReceiver* receiver = action->AsMessageReceiver();
      if (receiver && receiver->ReceiverActive() && receiver->ReceiverMethod() == method) {
        receiver->RunReceiver();
        return true;
      }
    }
    return false;
  };
  Scene* first = currentPopup ? currentPopup.Get() : currentScene.Get();
  if (runIn(first)) return true;
  return runIn(p->hudScene.Get());
}

void Player::CallLocalizeEvent() {
  const std::string language = userPreferences ? userPreferences->Language() : std::string();
  Log::Warning("If after next scene switch the project reloads to incorrect locale, It means \"" + language +
               "\" locale isn't implemented in SetCurrentLanguageAs project action");
  CallMethod("SetCurrentLanguageAs" + language);
}

void Player::TutorialStatus() {
  if (userPreferences && userPreferences->IsTutorialHandHintComplete()) CallMethod("DisableTutorial");
}

// ---- state ------------------------------------------------------------------

Scene* Player::GetCurrentScene() const { return currentScene.Get(); }

Scene* Player::GetCurrentPopup() const { return project ? currentPopup.Get() : nullptr; }

bool Player::HasHudScene() const { return project && project->hudScene; }

void Player::UpdateHudState() {
  Project* p = project.Get();
  if (!p || !p->hudScene) return;
  Engine::Camera* cam = HudCamera();
  Scene* scene = currentScene.Get();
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
  if (IFlipBook* book = flipBook.Get()) book->SetRaycasterScene(scene);
}

// ---- navigation ---------------------------------------------------------------

bool Player::IsPageScene(const Scene* scene) const {
  Project* p = project.Get();
  if (!p || !scene) return false;
  return std::any_of(p->pages.begin(), p->pages.end(), [scene](const Engine::Ref<Scene>& s) { return s.Get() == scene; });
}

}  // namespace ZozuVeradi
