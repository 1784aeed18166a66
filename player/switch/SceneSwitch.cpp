#include "player/switch/SceneSwitch.h"

#include <algorithm>
#include <utility>

#include "engine/audio/AudioMixer.h"
#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/math/Mathf.h"
#include "foundation/tween/Tween.h"
#include "player/assets/AssetsManager.h"
#include "player/tree/BookData.h"
#include "player/switch/Flip3DBookEffect.h"
#include "player/switch/IFlipBook.h"
#include "player/tree/INodeMesh.h"
#include "player/tree/Node.h"
#include "player/Player.h"
#include "player/StepWait.h"
#include "player/tree/Project.h"
#include "player/tree/Scene.h"
#include "player/switch/SceneSwitchServices.h"
#include "player/switch/ScreenFadeEffect.h"
#include "player/switch/ScreenFlipEffect.h"
#include "player/hud/TweenRotate.h"
#include "player/actions/BaseAction.h"
#include "player/components/MeshComponent.h"

namespace ZozuVeradi {

using SceneSwitchEffects::BaseEffect;
using SceneSwitchEffects::Flip3DBookEffect;
using SceneSwitchEffects::ScreenFadeEffect;
using SceneSwitchEffects::ScreenFlipEffect;

namespace {

// Runs cb the first time only: neighbours that call back twice cannot run a step twice.
std::function<void()> Once(std::function<void()> cb) {
  auto slot = std::make_shared<std::function<void()>>(std::move(cb));
  return [slot] {
    if (!*slot) return;
    auto run = std::move(*slot);
    *slot = nullptr;
    run();
  };
}

bool IsPageTag(const std::string&, const std::string& tag) { return tag == "page"; }
bool IsNotPageTag(const std::string&, const std::string& tag) { return tag != "page"; }

bool Is3DScene(const Scene* scene) { return scene && scene->type == Scene::Type::Scene3D; }

void ClearMeshCache() {
  if (PlayerHooks::clearMeshCache) PlayerHooks::clearMeshCache();
}

// Prepares, activates and awakens a scene that is about to show.
void BringIn(Scene* scene) {
  if (!scene) return;
  scene->PreparePlaying();
  scene->gameObject()->SetActive(true);
  scene->AwakeActions();
}

void ApplyVisibility(const SceneSwitch::VisibleNode& r, float opacity) {
  for (const auto& child : r.children)
    if (Node* c = child.Get())
      if (INodeMesh* mesh = c->nodeMesh.Get()) mesh->UpdateVisibility(true, opacity);
  if (Node* n = r.node.Get())
    if (INodeMesh* mesh = n->nodeMesh.Get()) mesh->UpdateVisibility(true, opacity);
}

// The squash of a node as it turns: to 85 % width and 115 % height of its data scale and back.
void StartSquash(Node* node, float delay) {
  const Engine::Vector3 s = BookData::Vector3(node->data, "scale", Engine::Vector3::one);
  Tween::Scale(Tween::Key(node), 0.15f, delay)->To(s.x * 0.85f, s.y * 1.15f, s.z).PingPong().Start();
}

}  // namespace

// What one transition carries from step to step.
struct SceneSwitch::Transition {
  Engine::Ref<Scene> oldScene;
  Engine::Ref<Scene> newScene;
  Engine::Ref<BaseEffect> effect;
  Direction direction = Direction::Forward;
  bool immediate = false;
  bool revealing = false;
  // How far it got, for an abort: the routine began; the new scene's assets were asked for
  // (the old scene's may be going); the new scene was brought in; onMiddle ran.
  bool started = false;
  bool committed = false;
  bool broughtIn = false;
  bool middleDone = false;
  Callback onMiddle;
  Callback onComplete;
};

namespace {

// The switch went away halfway: nothing is left to restore.
struct SwitchGone {};

SceneSwitch& Alive(const Engine::Ref<SceneSwitch>& self) {
  SceneSwitch* s = self.Get();
  if (!s) throw SwitchGone{};
  return *s;
}

// Starts a callback-style step and waits for it at most `seconds`.
Engine::Routine RunStep(std::function<void(SceneSwitch::Callback)> start, float seconds, std::string what) {
  PendingStep step;
  start(step.Callback());
  Engine::Routine wait = step.Wait(seconds, std::move(what));
  co_await wait;
}

void Guarded(const char* what, const std::function<void()>& f) {
  try {
    f();
  } catch (...) {
    Engine::Log::Exception(std::current_exception(), what);
  }
}

}  // namespace

std::shared_ptr<Engine::AudioMixer> SceneSwitch::CreateAudioMixer() {
  auto mixer = Engine::AudioMixer::Create("Book");
  mixer->ExposeVolume(kSceneVolume, mixer->AddGroup("Scene"), kFullDb);
  mixer->ExposeVolume(kPopupVolume, mixer->AddGroup("Popup"), kFullDb);
  return mixer;
}

ISceneCamera* SceneSwitch::SceneCameraOf(Scene* scene) {
  if (!scene || !scene->sceneCamera) return nullptr;
  const auto& token = scene->sceneCamera.token();
  return token ? dynamic_cast<ISceneCamera*>(token->object) : nullptr;
}

void SceneSwitch::Initialize() {
  Player* p = player.Get();
  Project* project = p ? p->project() : nullptr;
  if (p && !p->setup.audioMixer) {
    // Nothing set up on the player's object: the book's audio still fades between scenes.
    p->setup.audioMixer = CreateAudioMixer();
    auto scene = p->setup.audioMixer->FindMatchingGroups("Scene");
    auto popup = p->setup.audioMixer->FindMatchingGroups("Popup");
    if (!p->setup.sceneAudioGroup && !scene.empty()) p->setup.sceneAudioGroup = scene.front();
    if (!p->setup.popupAudioGroup && !popup.empty()) p->setup.popupAudioGroup = popup.front();
  }
  if (project && project->Is3D() && p->flipBook()) {
    defaultEffect = GetEffect<Flip3DBookEffect>();
    return;
  }
  defaultEffect = GetEffect<ScreenFadeEffect>();
  if (p && p->setup.defaultSceneSwitchEffect == Effect::FlipBook) p->setup.defaultSceneSwitchEffect = Effect::Fade;
}

BaseEffect* SceneSwitch::ChooseEffect(Scene* oldScene, Scene* newScene) {
  BaseEffect* effect = defaultEffect.Get();
  if (!effect) effect = GetEffect<ScreenFadeEffect>();
  if ((oldScene && oldScene->type == Scene::Type::MainMenu) || (newScene && newScene->type == Scene::Type::MainMenu))
    effect = GetEffect<ScreenFadeEffect>();
  if (newScene) {
    Player* p = player.Get();
    const bool hasBook = p && p->flipBook();
    switch (newScene->transition) {
      case Scene::Transition::ScreenFlip:
        effect = hasBook ? static_cast<BaseEffect*>(GetEffect<Flip3DBookEffect>())
                         : static_cast<BaseEffect*>(GetEffect<ScreenFlipEffect>());
        break;
      case Scene::Transition::Fade:
        effect = GetEffect<ScreenFadeEffect>();
        break;
      case Scene::Transition::None:
        effect = GetEffect<BaseEffect>();
        break;
      case Scene::Transition::Default:
        break;
    }
  }
  // The first scene of a book comes in over the loading screen: a fade would darken that to
  // black and bring the scene up out of black, so it simply appears.
  if (!oldScene && dynamic_cast<ScreenFadeEffect*>(effect)) effect = GetEffect<BaseEffect>();
  return effect;
}

void SceneSwitch::FadeAudio(const char* name, float targetVolume) const {
  if (Player* p = player.Get()) FadeAudio(p->setup.audioMixer, name, targetVolume);
}

void SceneSwitch::FadeAudio(const std::shared_ptr<Engine::AudioMixer>& audioMixer, const std::string& name,
                            float targetVolume) {
  if (!audioMixer || !audioMixer->HasParameter(name)) return;
  Engine::AudioMixer* key = audioMixer.get();
  Tween::Stop(Tween::Key(key), name);
  float current = kFullDb;
  audioMixer->GetFloat(name, current);
  const float target = (1.0f - Engine::Mathf::Clamp01(targetVolume)) * kSilentDb;
  const float duration = targetVolume == 1.0f ? 0.5f : 1.0f;
  std::weak_ptr<Engine::AudioMixer> weak = audioMixer;
  Tween::Value(duration)
      ->From(current)
      .To(target)
      .Target(Tween::Key(key))
      .Tags({name})
      .OnUpdate([weak, name](float db) {
        if (auto mixer = weak.lock()) mixer->SetFloat(name, db);
      })
      .Start();
}

void SceneSwitch::SetBookCameraView(Scene* scene) const {
  Player* p = player.Get();
  IFlipBook* book = p ? p->flipBook() : nullptr;
  if (!book || !scene) return;
  if (auto* control = dynamic_cast<IFlipBookTransition*>(book))
    control->SetCameraView(Is3DScene(scene) ? IFlipBookTransition::CameraView::Front
                                            : IFlipBookTransition::CameraView::Top);
}

void SceneSwitch::SetAccelerometer(bool enabled) const {
  Player* p = player.Get();
  IFlipBook* book = p ? p->flipBook() : nullptr;
  if (auto* control = dynamic_cast<IFlipBookTransition*>(book)) control->SetAccelerometerEnabled(enabled);
}

// ---- Switch ---------------------------------------------------------------------

void SceneSwitch::Switch(Scene* oldScene, Scene* newScene, Direction direction, Callback onMiddle,
                         Callback onComplete) {
  auto t = std::make_shared<Transition>();
  t->oldScene = oldScene;
  t->newScene = newScene;
  t->direction = direction;
  t->onMiddle = std::move(onMiddle);
  t->onComplete = std::move(onComplete);
  Start(t);
}

void SceneSwitch::ImmediateSwitch(Scene* oldScene, Scene* newScene, Callback onMiddle, Callback onComplete) {
  auto t = std::make_shared<Transition>();
  t->oldScene = oldScene;
  t->newScene = newScene;
  t->immediate = true;
  t->onMiddle = std::move(onMiddle);
  t->onComplete = std::move(onComplete);
  Start(t);
}

void SceneSwitch::Start(const std::shared_ptr<Transition>& t) {
  // Owned by the app rather than by this behaviour, so that deactivating the switch's object
  // halfway cannot strand the transition.
  Engine::Ref<SceneSwitch> self(this);
  if (Engine::App* app = Engine::App::Current()) app->StartRoutine(TransitionRoutine(self, t));
  else StartRoutine(TransitionRoutine(self, t));
  if (!t->started) {
    Engine::Log::Error("The scene switch could not start its routine: the change is dropped");
    if (t->onComplete) t->onComplete();
  }
}

Engine::Routine SceneSwitch::TransitionRoutine(Engine::Ref<SceneSwitch> self, std::shared_ptr<Transition> t) {
  t->started = true;
  std::exception_ptr fault;
  try {
    Engine::Routine steps = t->immediate ? ImmediateSteps(self, t) : SwitchSteps(self, t);
    co_await steps;
  } catch (const SwitchGone&) {
  } catch (...) {
    fault = std::current_exception();
  }
  if (fault) {
    Engine::Log::Exception(fault, "Scene switch");
    if (SceneSwitch* s = self.Get()) s->Abort(*t);
  }
  Guarded("Scene switch completion", [&t] {
    if (t->onComplete) t->onComplete();
  });
}

Engine::Routine SceneSwitch::HudHidden() {
  co_await Engine::WaitSeconds{kHudWait};
  const double deadline = Engine::Time::realtimeSinceStartupAsDouble() + kHudHideTimeout;
  while (Tween::IsRunning(Tween::TagList{"hud-panel"})) {
    if (Engine::Time::realtimeSinceStartupAsDouble() >= deadline)
      throw StepTimeout("The HUD panels did not hide within " + std::to_string(kHudHideTimeout) + " s");
    co_await Engine::EndOfFrame{};
  }
}

Engine::Routine SceneSwitch::ConcealStep(Engine::Ref<SceneSwitch> self, std::shared_ptr<Transition> t) {
  return RunStep(
      [self, t](Callback done) {
        if (Scene* old = t->oldScene.Get()) Alive(self).ConcealObjects(old, done);
        else done();
      },
      kRevealTimeout, "Concealing the old scene");
}

Engine::Routine SceneSwitch::PreProcessStep(std::shared_ptr<Transition> t) {
  return RunStep(
      [t](Callback done) {
        if (BaseEffect* e = t->effect.Get()) e->PreProcess(done);
        else done();
      },
      kEffectStepTimeout, "The effect's PreProcess");
}

Engine::Routine SceneSwitch::AssetsStep(Engine::Ref<SceneSwitch> self, std::shared_ptr<Transition> t) {
  return RunStep(
      [self, t](Callback done) {
        Player* pl = Alive(self).player.Get();
        if (AssetsManager* a = pl ? pl->assetsManager() : nullptr)
          a->SwitchScene(t->oldScene.Get(), t->newScene.Get(), done, {}, IsNotPageTag);
        else done();
      },
      kSceneAssetsTimeout, "Switching the scene's assets");
}

// The effect's pre-process, then everything of the new scene comes in (the old scene's page
// pictures stay until the turn is over); from here on a fault shows the new scene.
Engine::Routine SceneSwitch::PreProcessAndAssets(Engine::Ref<SceneSwitch> self, std::shared_ptr<Transition> t) {
  {
    Alive(self);
    Engine::Routine pre = PreProcessStep(t);
    co_await pre;
  }
  SceneSwitch& s = Alive(self);
  Player* p = s.player.Get();
  if (p && p->audioManager()) p->audioManager()->RemoveAll();
  t->committed = true;
  Engine::Routine assets = AssetsStep(self, t);
  co_await assets;
}

Engine::Routine SceneSwitch::SwitchSteps(Engine::Ref<SceneSwitch> self, std::shared_ptr<Transition> t) {
  {
    SceneSwitch& s = Alive(self);
    Scene* oldScene = t->oldScene.Get();
    Scene* newScene = t->newScene.Get();
    if (newScene) newScene->InitChildren();
    BaseEffect* effect = s.ChooseEffect(oldScene, newScene);
    effect->oldScene = oldScene;
    effect->newScene = newScene;
    effect->direction = t->direction;
    t->effect = effect;
    t->revealing = effect->ObjectsRevealingRequired();
    if (Player* p = s.player.Get()) p->SetGlobalRaycasterScene(nullptr);
    s.FadeAudio(kSceneVolume, 0.0f);
  }
  if (Alive(self).gameObject()->activeInHierarchy()) {
    Engine::Routine hud = HudHidden();
    co_await hud;
  } else {
    // The HUD wait is left out on an inactive object, as its panels do not move there.
    Engine::Log::Warning("Scene switch object is inactive: switching without waiting for the HUD");
  }

  {
    Alive(self);
    Scene* oldScene = t->oldScene.Get();
    if (oldScene) oldScene->StopPlaying();
    // Pre-process, after the objects of an old 3D scene have gone.
    if (oldScene && t->revealing && Is3DScene(oldScene)) {
      Engine::Routine conceal = ConcealStep(self, t);
      co_await conceal;
    }
  }
  {
    Engine::Routine enter = PreProcessAndAssets(self, t);
    co_await enter;
  }

  {
    SceneSwitch& s = Alive(self);
    Scene* oldScene = t->oldScene.Get();
    Scene* newScene = t->newScene.Get();
    if (oldScene) oldScene->gameObject()->SetActive(false);
    ClearMeshCache();
    t->broughtIn = true;
    if (newScene) {
      BringIn(newScene);
      if (t->revealing && Is3DScene(newScene)) s.PrepareRevealing(newScene);
    }
    s.SetBookCameraView(newScene);
    t->middleDone = true;
    if (t->onMiddle) t->onMiddle();
    s.InvokeChangeSceneActions(newScene);
    Engine::Routine process = RunStep(
        [t](Callback done) {
          if (BaseEffect* e = t->effect.Get()) e->Process(done);
          else done();
        },
        kEffectStepTimeout, "The effect's Process");
    co_await process;
  }

  {
    SceneSwitch& s = Alive(self);
    Player* p = s.player.Get();
    if (IFlipBook* book = p ? p->flipBook() : nullptr) book->UpdatePages();
    Engine::Routine post = RunStep(
        [t](Callback done) {
          if (BaseEffect* e = t->effect.Get()) e->PostProcess(done);
          else done();
        },
        kEffectStepTimeout, "The effect's PostProcess");
    co_await post;
  }

  {
    SceneSwitch& s = Alive(self);
    Player* p = s.player.Get();
    AssetsManager* assets = p ? p->assetsManager() : nullptr;
    Scene* oldScene = t->oldScene.Get();
    Scene* newScene = t->newScene.Get();
    if (assets) {
      if (oldScene) assets->Unload(oldScene, nullptr, {}, IsPageTag);
      assets->MemoryCleanup();
    }
    s.FadeAudio(kSceneVolume, 1.0f);
    if (t->revealing && Is3DScene(newScene)) {
      Engine::Routine reveal = RunStep(
          [self, t](Callback done) {
            if (Scene* target = t->newScene.Get()) Alive(self).RevealObjects(target, done);
            else done();
          },
          kRevealTimeout, "Revealing the new scene");
      co_await reveal;
    }
  }

  {
    SceneSwitch& s = Alive(self);
    if (Scene* newScene = t->newScene.Get()) {
      if (Player* p = s.player.Get()) p->SetGlobalRaycasterScene(newScene);
      newScene->StartPlaying();
    }
  }
}

// The change after a page turned by finger: no HUD wait, no Process and PostProcess.
Engine::Routine SceneSwitch::ImmediateSteps(Engine::Ref<SceneSwitch> self, std::shared_ptr<Transition> t) {
  {
    SceneSwitch& s = Alive(self);
    Scene* oldScene = t->oldScene.Get();
    Scene* newScene = t->newScene.Get();
    if (newScene) newScene->InitChildren();
    BaseEffect* effect = s.defaultEffect.Get();
    if (!effect) effect = s.GetEffect<ScreenFadeEffect>();
    effect->oldScene = oldScene;
    effect->newScene = newScene;
    t->effect = effect;
    t->revealing = effect->ObjectsRevealingRequired();
    if (Player* p = s.player.Get()) p->SetGlobalRaycasterScene(nullptr);
    if (oldScene) oldScene->StopPlaying();
    s.FadeAudio(kSceneVolume, 0.0f);
    // Conceal completes at once for scenes that are not 3D.
    if (oldScene && t->revealing) {
      Engine::Routine conceal = ConcealStep(self, t);
      co_await conceal;
    }
  }
  {
    Engine::Routine enter = PreProcessAndAssets(self, t);
    co_await enter;
  }
  {
    SceneSwitch& s = Alive(self);
    Player* p = s.player.Get();
    AssetsManager* assets = p ? p->assetsManager() : nullptr;
    Scene* oldScene = t->oldScene.Get();
    Scene* newScene = t->newScene.Get();
    if (oldScene) oldScene->gameObject()->SetActive(false);
    ClearMeshCache();
    t->broughtIn = true;
    BringIn(newScene);
    s.InvokeChangeSceneActions(newScene);
    if (t->revealing) s.PrepareRevealing(newScene);
    s.SetBookCameraView(newScene);
    if (assets) {
      if (oldScene) assets->Unload(oldScene, nullptr, {}, IsPageTag);
      assets->MemoryCleanup();
    }
    s.FadeAudio(kSceneVolume, 1.0f);
    t->middleDone = true;
    if (t->onMiddle) t->onMiddle();
    if (t->revealing) {
      Engine::Routine reveal = RunStep(
          [self, t](Callback done) {
            Alive(self).RevealObjects(t->newScene.Get(), done);
          },
          kRevealTimeout, "Revealing the new scene");
      co_await reveal;
    }
  }
  {
    SceneSwitch& s = Alive(self);
    if (Scene* newScene = t->newScene.Get()) {
      if (Player* p = s.player.Get()) p->SetGlobalRaycasterScene(newScene);
      newScene->StartPlaying();
    }
  }
}

void SceneSwitch::Abort(Transition& t) {
  Player* p = player.Get();
  Scene* oldScene = t.oldScene.Get();
  Scene* newScene = t.newScene.Get();
  Guarded("Ending the switch effect", [&t] {
    if (BaseEffect* e = t.effect.Get()) e->Abort();
  });
  Scene* shown = oldScene;
  if (t.committed) {
    // The old scene's assets may be gone: the new scene is the one to show.
    shown = newScene;
    if (!t.broughtIn) {
      t.broughtIn = true;
      Guarded("Bringing in the new scene", [oldScene, newScene] {
        if (oldScene && oldScene != newScene) oldScene->gameObject()->SetActive(false);
        BringIn(newScene);
      });
    }
    if (!t.middleDone) {
      t.middleDone = true;
      Guarded("Scene switch middle", [&t] {
        if (t.onMiddle) t.onMiddle();
      });
    }
  } else if (oldScene) {
    // Stopped at the start of the change; it plays again from its beginning.
    Guarded("Bringing the old scene back", [oldScene] { oldScene->gameObject()->SetActive(true); });
  }
  Guarded("Starting the shown scene", [this, p, shown] {
    if (p) p->SetGlobalRaycasterScene(shown);
    SetBookCameraView(shown);
    if (shown) shown->StartPlaying();
  });
  FadeAudio(kSceneVolume, 1.0f);
}

// ---- popups -----------------------------------------------------------------------

void SceneSwitch::LoadHUDPopup(Callback onComplete) {
  Player* p = player.Get();
  Project* project = p ? p->project() : nullptr;
  Scene* hudPopup = project ? project->hudPopupScene.Get() : nullptr;
  if (!hudPopup) {
    if (onComplete) onComplete();
    return;
  }
  hudPopup->InitChildren();
  if (AssetsManager* assets = p->assetsManager()) assets->Load(hudPopup, Once(std::move(onComplete)));
  else if (onComplete) onComplete();
}

void SceneSwitch::ShowPopup(Scene* scene, Callback onMiddle, Callback onComplete) {
  if (!scene || !scene->popup) return;
  scene->InitChildren();
  SetAccelerometer(false);
  FadeAudio(kSceneVolume, 0.0f);

  Engine::Ref<SceneSwitch> self(this);
  Engine::Ref<Scene> popup(scene);
  // Runs once the popup's camera has slid in.
  auto finish = [popup, onMiddle, onComplete] {
    if (onMiddle) onMiddle();
    if (Scene* s = popup.Get()) s->StartPlaying();
    if (onComplete) onComplete();
  };
  auto loadPopup = [self, popup](Callback then) {
    SceneSwitch* s = self.Get();
    Player* p = s ? s->player.Get() : nullptr;
    AssetsManager* assets = p ? p->assetsManager() : nullptr;
    if (assets && popup) assets->Load(popup.Get(), Once(std::move(then)));
    else then();
  };
  auto openCamera = [](Scene* target, Callback then) {
    if (ISceneCamera* camera = SceneCameraOf(target)) camera->OpenPopup(Once(std::move(then)));
    else if (then) then();
  };

  if (!scene->fullscreen) {
    LoadHUDPopup(Once([self, popup, loadPopup, openCamera, finish] {
      loadPopup([self, popup, openCamera, finish] {
        SceneSwitch* s = self.Get();
        Scene* target = popup.Get();
        if (!s || !target) {
          finish();
          return;
        }
        Player* p = s->player.Get();
        Project* project = p ? p->project() : nullptr;
        if (Scene* hudPopup = project ? project->hudPopupScene.Get() : nullptr) {
          BringIn(hudPopup);
          // The HUD popup's slide is not waited for.
          openCamera(hudPopup, {});
        }
        BringIn(target);
        s->FadeAudio(kPopupVolume, 1.0f);
        openCamera(target, finish);
      });
    }));
    return;
  }

  ScreenFadeEffect* effect = GetEffect<ScreenFadeEffect>();
  effect->oldScene = nullptr;
  effect->newScene = scene;
  effect->direction = Direction::Forward;
  Engine::Ref<ScreenFadeEffect> fade(effect);
  effect->PreProcess(Once([self, popup, fade, loadPopup, openCamera, onMiddle, onComplete] {
    loadPopup([self, popup, fade, openCamera, onMiddle, onComplete] {
      SceneSwitch* s = self.Get();
      BringIn(popup.Get());
      if (s) s->FadeAudio(kPopupVolume, 1.0f);
      openCamera(popup.Get(), [popup, fade, onMiddle, onComplete] {
        if (onMiddle) onMiddle();
        auto start = [popup, onComplete] {
          if (Scene* target = popup.Get()) target->StartPlaying();
          if (onComplete) onComplete();
        };
        ScreenFadeEffect* e = fade.Get();
        if (!e) {
          start();
          return;
        }
        e->Process(Once([fade, start] {
          if (ScreenFadeEffect* f = fade.Get()) f->PostProcess(Once(start));
          else start();
        }));
      });
    });
  }));
}

void SceneSwitch::HidePopup(Scene* scene, Callback onMiddle, Callback onComplete) {
  if (!scene) {
    if (onMiddle) onMiddle();
    if (onComplete) onComplete();
    return;
  }
  Player* p = player.Get();
  Project* project = p ? p->project() : nullptr;
  Scene* hudPopup = project ? project->hudPopupScene.Get() : nullptr;
  if (hudPopup && !scene->fullscreen)
    if (ISceneCamera* camera = SceneCameraOf(hudPopup)) camera->HidePopup({});
  FadeAudio(kPopupVolume, 0.0f);

  Engine::Ref<SceneSwitch> self(this);
  Engine::Ref<Scene> popup(scene);
  auto hideCamera = [](Scene* target, Callback then) {
    if (ISceneCamera* camera = SceneCameraOf(target)) camera->HidePopup(Once(std::move(then)));
    else if (then) then();
  };
  auto unloadPopup = [self, popup](Callback then) {
    SceneSwitch* s = self.Get();
    Player* pl = s ? s->player.Get() : nullptr;
    AssetsManager* assets = pl ? pl->assetsManager() : nullptr;
    if (!assets || !popup) {
      if (then) then();
      return;
    }
    assets->Unload(popup.Get(), Once(std::move(then)));
    assets->MemoryCleanup();
  };
  // The popup stops and goes away.
  auto takeDown = [popup] {
    if (Scene* target = popup.Get()) {
      target->StopPlaying();
      target->gameObject()->SetActive(false);
    }
    ClearMeshCache();
  };

  if (scene->fullscreen) {
    ScreenFadeEffect* effect = GetEffect<ScreenFadeEffect>();
    effect->oldScene = scene;
    effect->newScene = p ? p->GetCurrentScene() : nullptr;
    effect->direction = Direction::Backward;
    Engine::Ref<ScreenFadeEffect> fade(effect);
    effect->PreProcess(Once([self, popup, fade, hideCamera, unloadPopup, takeDown, onMiddle, onComplete] {
      hideCamera(popup.Get(), [self, fade, unloadPopup, takeDown, onMiddle, onComplete] {
        takeDown();
        SceneSwitch* s = self.Get();
        if (s) s->SetAccelerometer(true);
        if (onMiddle) onMiddle();
        if (s) s->FadeAudio(kSceneVolume, 1.0f);
        unloadPopup([fade, onComplete] {
          ScreenFadeEffect* e = fade.Get();
          if (!e) {
            if (onComplete) onComplete();
            return;
          }
          e->Process(Once([fade, onComplete] {
            if (ScreenFadeEffect* f = fade.Get()) f->PostProcess(Once(onComplete));
            else if (onComplete) onComplete();
          }));
        });
      });
    }));
    return;
  }

  if (onMiddle) onMiddle();
  FadeAudio(kSceneVolume, 1.0f);
  hideCamera(scene, [self, takeDown, unloadPopup, onComplete] {
    takeDown();
    SceneSwitch* s = self.Get();
    Player* pl = s ? s->player.Get() : nullptr;
    Project* proj = pl ? pl->project() : nullptr;
    if (Scene* hud = proj ? proj->hudPopupScene.Get() : nullptr) {
      hud->gameObject()->SetActive(false);
      // Not waited for.
      if (AssetsManager* assets = pl->assetsManager()) assets->Unload(hud, nullptr);
    }
    if (s) s->SetAccelerometer(true);
    unloadPopup(onComplete);
  });
}

// ---- scene-change hooks -------------------------------------------------------------

void SceneSwitch::InvokeChangeSceneActions(Scene* targetScene) {
  if (!targetScene) return;
  Player* p = player.Get();
  Project* project = p ? p->project() : nullptr;
  if (!project) return;
  Engine::Ref<Scene> target(targetScene);
  // Copies: a hook may change scenes and action lists.
  const std::vector<Engine::Ref<Scene>> scenes = project->scenes;
  for (const auto& ref : scenes) {
    Scene* scene = ref.Get();
    if (!scene || !scene->gameObject()->activeInHierarchy()) continue;
    const std::vector<Scene::ActionPtr> actions = scene->allSceneActions;
    for (const auto& action : actions) {
      if (!action || !target) continue;
      if (ISceneChangeAction* hook = action->AsSceneChangeAction())
        hook->OnSceneChange(target.Get());
    }
  }
}

// ---- waiting for the HUD --------------------------------------------------------------

Engine::Routine SceneSwitch::HudWait(Callback onComplete) {
  try {
    Engine::Routine hidden = HudHidden();
    co_await hidden;
  } catch (const StepTimeout& e) {
    // A panel that never stops moving holds nobody up for longer than the bound.
    Engine::Log::Warning(e.what());
  }
  if (onComplete) onComplete();
}

void SceneSwitch::WaitForHudToHide(Callback onComplete) {
  // Owned by the app rather than by this behaviour, so that deactivating the switch's object
  // halfway cannot strand the transition.
  if (Engine::App* app = Engine::App::Current()) app->StartRoutine(HudWait(std::move(onComplete)));
  else if (onComplete) onComplete();
}

// ---- reveal and conceal ------------------------------------------------------------------

std::vector<SceneSwitch::VisibleNode> SceneSwitch::VisibleNodes(Scene* scene) {
  std::vector<VisibleNode> out;
  if (!scene) return out;
  struct Walker {
    std::vector<VisibleNode>& out;
    void Run(BaseBehaviour* node, std::vector<Engine::Ref<Node>>* list, int depth) {
      // The tree's own depth bound already holds; this only guards the recursion.
      if (depth > BaseBehaviour::MAX_DEPTH) return;
      for (const auto& childRef : node->children) {
        auto* child = dynamic_cast<Node*>(childRef.Get());
        if (!child || !child->visible || child->opacity == 0.0f) continue;
        Components::MeshComponent* mesh = child->Get<Components::MeshComponent>();
        if (!mesh) {
          Run(child, list, depth + 1);
          continue;
        }
        if (list) {
          list->emplace_back(child);
          Run(child, list, depth + 1);
          continue;
        }
        VisibleNode entry;
        entry.node = child;
        Run(child, &entry.children, depth + 1);
        float z = child->transform()->position().z;
        if (mesh->IsEmpty() && !entry.children.empty()) {
          float sum = 0.0f;
          int n = 0;
          for (const auto& c : entry.children)
            if (Node* cn = c.Get()) {
              sum += cn->transform()->position().z;
              ++n;
            }
          if (n > 0) z = sum / static_cast<float>(n);
        }
        entry.order = static_cast<float>(mesh->RendererSortingOrder() * 10) - z;
        out.push_back(std::move(entry));
      }
    }
  };
  Walker{out}.Run(scene, nullptr, 0);
  std::sort(out.begin(), out.end(), [](const VisibleNode& a, const VisibleNode& b) { return a.order < b.order; });
  return out;
}

void SceneSwitch::PrepareRevealing(Scene* scene) {
  if (!Is3DScene(scene)) return;
  for (const VisibleNode& r : VisibleNodes(scene)) {
    Node* node = r.node.Get();
    if (!node) continue;
    const Engine::Vector3 rotation = node->localRotation();
    node->SetLocalRotation(Engine::Vector3(-90.0f, rotation.y, rotation.z));
    ApplyVisibility(r, 0.0f);
  }
}

void SceneSwitch::RevealObjects(Scene* scene, Callback onComplete) {
  std::vector<VisibleNode> nodes = Is3DScene(scene) ? VisibleNodes(scene) : std::vector<VisibleNode>{};
  if (nodes.empty()) {
    if (onComplete) onComplete();
    return;
  }
  const float step = 1.0f / static_cast<float>(nodes.size());
  float delay = 0.0f;
  for (const VisibleNode& r : nodes) {
    RevealObject(r, delay);
    delay += step;
  }
  // 0.25 s after the last reveal starts.
  Tween::Delay(delay + 0.25f - step, Once(std::move(onComplete)))->Start();
}

void SceneSwitch::ConcealObjects(Scene* scene, Callback onComplete) {
  std::vector<VisibleNode> nodes = Is3DScene(scene) ? VisibleNodes(scene) : std::vector<VisibleNode>{};
  if (nodes.empty()) {
    if (onComplete) onComplete();
    return;
  }
  const float n = static_cast<float>(nodes.size());
  const float step = std::min(1.0f / n, 0.25f);
  const float start = nodes.size() >= 4 ? 1.0f : step * n;
  // The last node goes first, the first last.
  float delay = start;
  for (const VisibleNode& r : nodes) {
    if (delay > 0.0f) delay = std::max(0.0f, delay - step);
    ConcealObject(r, delay);
  }
  Tween::Delay(start + 0.25f, Once(std::move(onComplete)))->Start();
}

void SceneSwitch::RevealObject(const VisibleNode& r, float delay) {
  Node* node = r.node.Get();
  if (!node) return;
  VisibleNode target = r;
  Tween::Value(0.1f, delay)->From(0.0f).To(1.0f).OnUpdate([target](float f) { ApplyVisibility(target, f); }).Start();
  const Engine::Vector3 rotation = BookData::Vector3(node->data, "rotation", Engine::Vector3::zero);
  TweenRotate::Rotate(node, 0.2f, delay)->To(rotation).Local().Start();
  StartSquash(node, delay);
}

void SceneSwitch::ConcealObject(const VisibleNode& r, float delay) {
  Node* node = r.node.Get();
  if (!node) return;
  VisibleNode target = r;
  Tween::Value(0.1f, delay + 0.1f)
      ->From(node->Opacity())
      .To(0.0f)
      .OnUpdate([target](float f) { ApplyVisibility(target, f); })
      .Start();
  TweenRotate::Rotate(node, 0.2f, delay)->ToX(-90.0f).Local().Start();
  StartSquash(node, delay);
}

}  // namespace ZozuVeradi
