/*
 * Runs changes between scenes, and the showing and hiding of popups, as coroutines that stop,
 * fade, load, activate, reveal and start things in a fixed order. A job's state lives in a shared
 * record, Transition or PopupJob, whose flags say how far it got; when a step throws, Abort reads
 * those flags to finish or undo the rest. RunStep turns callback-style neighbours into steps that
 * can be awaited with a time limit. Switch and scenes are held as Refs and looked up again after
 * waits, because either can be destroyed meanwhile. Volume fades run beside the steps as tweens
 * that no step waits for.
 */
#include "player/switch/SceneSwitch.h"

#include <algorithm>
#include <stdexcept>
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
  // The callback sits in a shared slot because a std::function can be copied: all copies of the
  // returned function see the same slot, so a call through one empties it for the others.
  auto slot = std::make_shared<std::function<void()>>(std::move(cb));
  return [slot] {
    if (!*slot) return;
    // The callback is moved out and the slot cleared before the call, so a call made again from
    // inside run finds the slot empty and returns. The explicit clear is needed because a
    // moved-from std::function has no specified state.
    auto run = std::move(*slot);
    *slot = nullptr;
    run();
  };
}

// These two filters are complements on the tag and ignore the first argument. AssetsStep passes
// IsNotPageTag and the later Unload passes IsPageTag, which is how the "page" assets are left for
// the second call.
bool IsPageTag(const std::string&, const std::string& tag) { return tag == "page"; }
bool IsNotPageTag(const std::string&, const std::string& tag) { return tag != "page"; }

// Null counts as not 3D, so callers can pass what a Ref gives without testing it first.
bool Is3DScene(const Scene* scene) { return scene && scene->type == Scene::Type::Scene3D; }

// The hook is optional. It is called after the outgoing scene or popup has been deactivated.
void ClearMeshCache() {
  if (PlayerHooks::clearMeshCache) PlayerHooks::clearMeshCache();
}

// Prepares, activates and awakens a scene that is about to show.
void BringIn(Scene* scene) {
  // A null scene is accepted, since a change may have no new scene or may have lost it during a
  // wait. The order matters to the actions: they are awakened on an object that has already been
  // switched on.
  if (!scene) return;
  scene->PreparePlaying();
  scene->gameObject()->SetActive(true);
  scene->AwakeActions();
}

// One level of children is enough here, because VisibleNodes has already flattened the deeper mesh
// nodes into that list. Nodes destroyed while a tween runs are skipped through their Refs.
void ApplyVisibility(const SceneSwitch::VisibleNode& r, float opacity) {
  for (const auto& child : r.children)
    if (Node* c = child.Get())
      if (INodeMesh* mesh = c->nodeMesh.Get()) mesh->UpdateVisibility(true, opacity);
  if (Node* n = r.node.Get())
    if (INodeMesh* mesh = n->nodeMesh.Get()) mesh->UpdateVisibility(true, opacity);
}

// The squash of a node as it turns: to 85 % width and 115 % height of its data scale and back.
void StartSquash(Node* node, float delay) {
  // The base is the scale in the data, not the one on the transform, so a squash begun during
  // another one does not build on a distorted size. A data scale of (2, 2, 2) gives a target of
  // (1.7, 2.3, 2).
  const Engine::Vector3 s = BookData::Vector3(node->data, "scale", Engine::Vector3::one);
  Tween::Scale(Tween::Key(node), 0.15f, delay)->To(s.x * 0.85f, s.y * 1.15f, s.z).PingPong().Start();
}

}  // namespace

// What one transition carries from step to step.
struct SceneSwitch::Transition {
  // These are Refs because the record outlives many frames; a step must take the pointer again
  // after a wait and be ready for null.
  Engine::Ref<Scene> oldScene;
  Engine::Ref<Scene> newScene;
  Engine::Ref<BaseEffect> effect;
  Direction direction = Direction::Forward;
  bool immediate = false;
  // Copied from the effect's ObjectsRevealingRequired at the start. It decides whether the nodes
  // of 3D scenes are folded away and raised one after another.
  bool revealing = false;
  // How far it got, for an abort: the routine began; the new scene's assets were asked for
  // (the old scene's may be going); the new scene was brought in; onMiddle ran.
  bool started = false;
  // The point of no return: before it Abort goes back to the old scene, after it Abort goes
  // forward to the new one.
  bool committed = false;
  // This flag, like middleDone and pagesReleased, is set just before its work, so work that throws
  // halfway is not run a second time by Abort.
  bool broughtIn = false;
  bool middleDone = false;
  // The old scene's page pictures were let go.
  bool pagesReleased = false;
  // Runs when the new scene has been brought in. A change that fails before committed is set ends
  // without it, while onComplete still runs.
  Callback onMiddle;
  Callback onComplete;
};

namespace {

// The switch went away halfway: nothing is left to restore.
struct SwitchGone {};

// The exception unwinds the nested steps up to the routine that owns the job. It also works inside
// the start callbacks given to RunStep, because those run within RunStep's own coroutine.
SceneSwitch& Alive(const Engine::Ref<SceneSwitch>& self) {
  SceneSwitch* s = self.Get();
  if (!s) throw SwitchGone{};
  return *s;
}

// Starts a callback-style step and waits for it at most `seconds`.
Engine::Routine RunStep(std::function<void(SceneSwitch::Callback)> start, float seconds, std::string what) {
  // The PendingStep lives in the coroutine frame for as long as the wait lasts. All parameters are
  // taken by value for the same reason: a reference could dangle after the first suspension. The
  // start function may call its callback before it returns, as steps with nothing to do here.
  PendingStep step;
  start(step.Callback());
  Engine::Routine wait = step.Wait(seconds, std::move(what));
  co_await wait;
}

// One step of an effect (PreProcess, Process, PostProcess); a missing effect is a done step.
Engine::Routine EffectStep(Engine::Ref<BaseEffect> effect, void (BaseEffect::*step)(BaseEffect::Callback),
                           std::string what) {
  // Calling through the member pointer reaches the override of the actual effect, so one helper
  // serves the different effect classes. The effect is looked up when the step starts, not when it
  // is built.
  return RunStep(
      [effect, step](SceneSwitch::Callback done) {
        if (BaseEffect* e = effect.Get()) (e->*step)(done);
        else done();
      },
      SceneSwitch::kEffectStepTimeout, std::move(what));
}

// Keeps clean-up pieces apart: what one of them throws is logged and the next one still runs.
// Abort and the completion callbacks depend on this.
void Guarded(const char* what, const std::function<void()>& f) {
  try {
    f();
  } catch (...) {
    Engine::Log::Exception(std::current_exception(), what);
  }
}

}  // namespace

// The exposed parameter names are the ones FadeAudio looks up, and the group names must match
// those Initialize searches for.
std::shared_ptr<Engine::AudioMixer> SceneSwitch::CreateAudioMixer() {
  auto mixer = Engine::AudioMixer::Create("Book");
  mixer->ExposeVolume(kSceneVolume, mixer->AddGroup("Scene"), kFullDb);
  mixer->ExposeVolume(kPopupVolume, mixer->AddGroup("Popup"), kFullDb);
  return mixer;
}

// Gives null for a missing scene, a missing camera, or a camera object that does not implement
// ISceneCamera. CameraStep takes null as nothing to animate and completes at once.
ISceneCamera* SceneSwitch::SceneCameraOf(Scene* scene) {
  if (!scene || !scene->sceneCamera) return nullptr;
  const auto& token = scene->sceneCamera.token();
  return token ? dynamic_cast<ISceneCamera*>(token->object) : nullptr;
}

// Sets up the audio mixer first, then the default effect that ChooseEffect starts from and
// ImmediateSteps uses directly.
void SceneSwitch::Initialize() {
  Player* p = player.Get();
  Project* project = p ? p->project() : nullptr;
  // A mixer that is already set up is left alone, along with its groups. With a new mixer, only
  // groups still unset are filled in, so a group assigned on the player is kept.
  if (p && !p->setup.audioMixer) {
    // Nothing set up on the player's object: the book's audio still fades between scenes.
    p->setup.audioMixer = CreateAudioMixer();
    auto scene = p->setup.audioMixer->FindMatchingGroups("Scene");
    auto popup = p->setup.audioMixer->FindMatchingGroups("Popup");
    if (!p->setup.sceneAudioGroup && !scene.empty()) p->setup.sceneAudioGroup = scene.front();
    if (!p->setup.popupAudioGroup && !popup.empty()) p->setup.popupAudioGroup = popup.front();
  }
  // The turning book needs both a 3D project and a flip book. With either one missing the default
  // is the fade, and a FlipBook setting is changed to Fade below so that the setup agrees with the
  // effect in use.
  if (project && project->Is3D() && p->flipBook()) {
    defaultEffect = GetEffect<Flip3DBookEffect>();
    return;
  }
  defaultEffect = GetEffect<ScreenFadeEffect>();
  if (p && p->setup.defaultSceneSwitchEffect == Effect::FlipBook) p->setup.defaultSceneSwitchEffect = Effect::Fade;
}

// The rules run from weak to strong: the default effect, then the fade for the main menu, then the
// new scene's own transition, then the first-scene rule. So leaving the main menu for a scene set
// to ScreenFlip flips, while one set to Default fades. With no old scene, even an explicit Fade
// becomes the plain BaseEffect.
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
        // The casts give both branches the same type, since a conditional expression cannot join
        // two unrelated derived pointers by itself.
        effect = hasBook ? static_cast<BaseEffect*>(GetEffect<Flip3DBookEffect>())
                         : static_cast<BaseEffect*>(GetEffect<ScreenFlipEffect>());
        break;
      case Scene::Transition::Fade:
        effect = GetEffect<ScreenFadeEffect>();
        break;
      case Scene::Transition::None:
        effect = GetEffect<BaseEffect>();
        break;
      // Keeps what the default and main menu rules chose.
      case Scene::Transition::Default:
        break;
    }
  }
  // The first scene of a book comes in over the loading screen: a fade would darken that to
  // black and bring the scene up out of black, so it simply appears.
  if (!oldScene && dynamic_cast<ScreenFadeEffect*>(effect)) effect = GetEffect<BaseEffect>();
  return effect;
}

// Without a player there is no mixer to fade, and the call does nothing.
void SceneSwitch::FadeAudio(const char* name, float targetVolume) const {
  if (Player* p = player.Get()) FadeAudio(p->setup.audioMixer, name, targetVolume);
}

void SceneSwitch::FadeAudio(const std::shared_ptr<Engine::AudioMixer>& audioMixer, const std::string& name,
                            float targetVolume) {
  // A mixer supplied by the setup need not expose this parameter; the fade is then left out.
  if (!audioMixer || !audioMixer->HasParameter(name)) return;
  Engine::AudioMixer* key = audioMixer.get();
  // Stops an earlier fade of the same parameter, so a fade out and a fade in cannot both write to
  // it. The tag limits this to one parameter: a scene fade leaves a popup fade on the same mixer
  // running.
  Tween::Stop(Tween::Key(key), name);
  float current = kFullDb;
  // Starting from the present level lets an interrupted fade turn round without a jump.
  audioMixer->GetFloat(name, current);
  // The volume is clamped to 0..1 and mapped in a straight line onto decibels: 1 gives 0 dB, 0
  // gives kSilentDb and 0.5 gives half of kSilentDb.
  const float target = (1.0f - Engine::Mathf::Clamp01(targetVolume)) * kSilentDb;
  // Coming back to full volume takes half a second, any other target a full second.
  const float duration = targetVolume == 1.0f ? 0.5f : 1.0f;
  // The tween holds the mixer weakly, so a running fade does not keep it alive.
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

// The camera control is an optional interface of the book: a book without it, or no book at all,
// leaves the view as it is. Scenes other than 3D ones are seen from the top.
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
  // A dynamic_cast of a null pointer gives null, so having no book needs no test of its own.
  if (auto* control = dynamic_cast<IFlipBookTransition*>(book)) control->SetAccelerometerEnabled(enabled);
}

// ---- Switch ---------------------------------------------------------------------

void SceneSwitch::Switch(Scene* oldScene, Scene* newScene, Direction direction, Callback onMiddle,
                         Callback onComplete) {
  // The record is shared because the routine goes on using it after this call has returned.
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
  // Makes TransitionRoutine take ImmediateSteps instead of SwitchSteps.
  t->immediate = true;
  t->onMiddle = std::move(onMiddle);
  t->onComplete = std::move(onComplete);
  Start(t);
}

// Both references point into the job's record, which the calling Start keeps alive through its
// shared pointer. The flag has to be a reference: the routine sets it while it is being started,
// after the arguments were passed.
void SceneSwitch::RunOwned(Engine::Routine routine, const bool& started, const std::function<void()>& onComplete,
                           const char* dropped) {
  // Owned by the app rather than by this behaviour, so that deactivating the switch's object
  // halfway cannot strand the job.
  if (Engine::App* app = Engine::App::Current()) app->StartRoutine(std::move(routine));
  else StartRoutine(std::move(routine));
  // The routine's first statement sets the flag, so a flag still false means that it did not
  // begin. Its own completion call will then not come, and the caller is told here instead of
  // waiting forever.
  if (!started) {
    Engine::Log::Error(std::string("The scene switch could not start its routine: ") + dropped);
    if (onComplete) onComplete();
  }
}

// The routine gets a Ref rather than a bare this, so it can notice that the switch was destroyed
// during a wait.
void SceneSwitch::Start(const std::shared_ptr<Transition>& t) {
  RunOwned(TransitionRoutine(Engine::Ref<SceneSwitch>(this), t), t->started, t->onComplete, "the change is dropped");
}

Engine::Routine SceneSwitch::TransitionRoutine(Engine::Ref<SceneSwitch> self, std::shared_ptr<Transition> t) {
  // Must stay ahead of any wait, because RunOwned reads the flag straight after starting the
  // routine.
  t->started = true;
  std::exception_ptr fault;
  try {
    Engine::Routine steps = t->immediate ? ImmediateSteps(self, t) : SwitchSteps(self, t);
    // A SwitchGone from in here leaves fault empty, so Abort is skipped: there is no switch left
    // to run it.
    co_await steps;
  } catch (const SwitchGone&) {
  } catch (...) {
    fault = std::current_exception();
  }
  if (fault) {
    Engine::Log::Exception(fault, "Scene switch");
    if (SceneSwitch* s = self.Get()) s->Abort(*t);
  }
  // Reached after success, a fault and a vanished switch alike, so a caller waiting for the end is
  // not left hanging.
  Guarded("Scene switch completion", [&t] {
    if (t->onComplete) t->onComplete();
  });
}

Engine::Routine SceneSwitch::HudHidden() {
  // The pause comes before the first look, so that panel tweens which begin a little later are
  // still caught by the loop.
  co_await Engine::WaitSeconds{kHudWait};
  // The limit uses real time, so a slowed or paused game clock does not stretch it. It counts from
  // the end of the pause above, not from the call.
  const double deadline = Engine::Time::realtimeSinceStartupAsDouble() + kHudHideTimeout;
  while (Tween::IsRunning(Tween::TagList{"hud-panel"})) {
    // In SwitchSteps this throw comes before committed, so Abort returns to the old scene. HudWait
    // catches it and carries on instead.
    if (Engine::Time::realtimeSinceStartupAsDouble() >= deadline)
      throw StepTimeout("The HUD panels did not hide within " + std::to_string(kHudHideTimeout) + " s");
    co_await Engine::EndOfFrame{};
  }
}

Engine::Routine SceneSwitch::ConcealStep(Engine::Ref<SceneSwitch> self, std::shared_ptr<Transition> t) {
  // An old scene that has been destroyed has nothing to conceal, and the step is done at once.
  return RunStep(
      [self, t](Callback done) {
        if (Scene* old = t->oldScene.Get()) Alive(self).ConcealObjects(old, done);
        else done();
      },
      kRevealTimeout, "Concealing the old scene");
}

Engine::Routine SceneSwitch::AssetsStep(Engine::Ref<SceneSwitch> self, std::shared_ptr<Transition> t) {
  return RunStep(
      [self, t](Callback done) {
        // The switch is looked up when the step starts. Without a player or an assets manager
        // there is nothing to load and the change goes on.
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
    // Called only for its throw: the effect is not started for a switch that has gone.
    Alive(self);
    Engine::Routine pre = EffectStep(t->effect, &BaseEffect::PreProcess, "The effect's PreProcess");
    co_await pre;
  }
  SceneSwitch& s = Alive(self);
  Player* p = s.player.Get();
  if (p && p->audioManager()) p->audioManager()->RemoveAll();
  // Set before the asset step is started, because that step may begin to release the old scene at
  // once. A timeout or throw inside it must already lead to the new scene.
  t->committed = true;
  Engine::Routine assets = AssetsStep(self, t);
  co_await assets;
}

// The blocks keep raw pointers short-lived: a later block takes them again from the Refs instead
// of using one from before a wait. Nothing of the old scene is given up until PreProcessAndAssets,
// so a fault in the earlier blocks can be undone.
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
    // No scene is the global raycaster scene from here until the last block hands that role to the
    // new one.
    if (Player* p = s.player.Get()) p->SetGlobalRaycasterScene(nullptr);
    // The sound starts to fade now and goes down while the HUD panels move away.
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
    // The switch may have been destroyed during the HUD wait, so this is tested before the old
    // scene is stopped.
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
    // The old scene goes off before the new one comes on, and the mesh cache is cleared in
    // between, so the two are not active together.
    if (oldScene) oldScene->gameObject()->SetActive(false);
    ClearMeshCache();
    t->broughtIn = true;
    if (newScene) {
      BringIn(newScene);
      // The nodes are laid flat and made transparent before Process runs. Otherwise they would
      // stand in view during the turn and then jump down to be raised again.
      if (t->revealing && Is3DScene(newScene)) s.PrepareRevealing(newScene);
    }
    s.SetBookCameraView(newScene);
    t->middleDone = true;
    // Here onMiddle runs before the scene-change hooks; ImmediateSteps calls the hooks first.
    if (t->onMiddle) t->onMiddle();
    s.InvokeChangeSceneActions(newScene);
    Engine::Routine process = EffectStep(t->effect, &BaseEffect::Process, "The effect's Process");
    co_await process;
  }

  {
    SceneSwitch& s = Alive(self);
    Player* p = s.player.Get();
    // The book's pages are updated after the effect's main step and before its PostProcess.
    if (IFlipBook* book = p ? p->flipBook() : nullptr) book->UpdatePages();
    Engine::Routine post = EffectStep(t->effect, &BaseEffect::PostProcess, "The effect's PostProcess");
    co_await post;
  }

  {
    SceneSwitch& s = Alive(self);
    Player* p = s.player.Get();
    AssetsManager* assets = p ? p->assetsManager() : nullptr;
    Scene* oldScene = t->oldScene.Get();
    Scene* newScene = t->newScene.Get();
    if (assets) {
      // Abort tests this flag so as not to ask for the same unload twice.
      t->pagesReleased = true;
      if (oldScene) assets->Unload(oldScene, nullptr, {}, IsPageTag);
      assets->MemoryCleanup();
    }
    s.FadeAudio(kSceneVolume, 1.0f);
    // The scene starts to play only after its nodes have been raised, as the reveal is awaited
    // here.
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
    // A new scene destroyed during the reveal simply ends the change here, without an error.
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
    // ChooseEffect is bypassed: the scene's own transition and the main menu rule play no part,
    // because the page has already been turned.
    BaseEffect* effect = s.defaultEffect.Get();
    if (!effect) effect = s.GetEffect<ScreenFadeEffect>();
    effect->oldScene = oldScene;
    effect->newScene = newScene;
    t->effect = effect;
    t->revealing = effect->ObjectsRevealingRequired();
    if (Player* p = s.player.Get()) p->SetGlobalRaycasterScene(nullptr);
    // With no HUD wait to sit through, the old scene stops at once, before its sound fades.
    if (oldScene) oldScene->StopPlaying();
    s.FadeAudio(kSceneVolume, 0.0f);
    // Conceal completes at once for scenes that are not 3D.
    if (oldScene && t->revealing) {
      Engine::Routine conceal = ConcealStep(self, t);
      co_await conceal;
    }
  }
  {
    // The effect's PreProcess still runs here; only its later two steps are left out.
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
    // No test for 3D is needed, as PrepareRevealing returns at once for other scenes and for null.
    if (t->revealing) s.PrepareRevealing(newScene);
    s.SetBookCameraView(newScene);
    if (assets) {
      // The page pictures can go right away, since no Process or PostProcess follows that would
      // still turn them.
      t->pagesReleased = true;
      if (oldScene) assets->Unload(oldScene, nullptr, {}, IsPageTag);
      assets->MemoryCleanup();
    }
    s.FadeAudio(kSceneVolume, 1.0f);
    t->middleDone = true;
    if (t->onMiddle) t->onMiddle();
    if (t->revealing) {
      Engine::Routine reveal = RunStep(
          [self, t](Callback done) {
            // A null scene is fine here: RevealObjects finds no nodes and calls done immediately.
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

// Brings a broken change to a playable end. Say the asset step times out: committed is set and
// broughtIn is not, so the old scene goes off, the new one is brought in, onMiddle runs, the old
// pages are released and the new scene starts. If the HUD wait times out instead, nothing is
// committed and the old scene starts again, without onMiddle.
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
        // When a scene is switched to itself, old and new are one object, which must not be turned
        // off.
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
    // The same-scene test matters here too: the pages belong to the scene about to be shown.
    if (!t.pagesReleased && oldScene && oldScene != newScene) {
      // What the rest of the change would have let go, so that nothing stays held by it.
      t.pagesReleased = true;
      Guarded("Releasing the old scene's pages", [p, oldScene] {
        if (AssetsManager* assets = p ? p->assetsManager() : nullptr) {
          assets->Unload(oldScene, nullptr, {}, IsPageTag);
          assets->MemoryCleanup();
        }
      });
    }
  } else if (oldScene) {
    // Stopped at the start of the change; it plays again from its beginning.
    Guarded("Bringing the old scene back", [oldScene] { oldScene->gameObject()->SetActive(true); });
  }
  // The shown scene may be null, for instance when the very first change fails early. The
  // raycaster is then cleared and nothing is started.
  Guarded("Starting the shown scene", [this, p, shown] {
    if (p) p->SetGlobalRaycasterScene(shown);
    SetBookCameraView(shown);
    if (shown) shown->StartPlaying();
  });
  // Undoes the fade to silence from the start of the change, whichever scene is shown.
  FadeAudio(kSceneVolume, 1.0f);
}

// ---- popups -----------------------------------------------------------------------

// What one popup show or hide carries from step to step, and how far it got.
struct SceneSwitch::PopupJob {
  bool show = true;
  // Copied when the job is made, so the same branch is taken throughout, even if the popup scene
  // is destroyed halfway.
  bool fullscreen = false;
  Engine::Ref<Scene> popup;
  // Kept in the job itself so that Abort can still clean up when the switch is gone.
  Engine::Ref<Player> player;
  // Stays empty for a popup that is not fullscreen, and the steps and Abort then have no effect to
  // end.
  Engine::Ref<BaseEffect> effect;  // the fade of a fullscreen popup
  bool started = false;
  // The popup (and for one that is not fullscreen the HUD popup) was activated; onMiddle ran;
  // the shown popup was started.
  bool broughtIn = false;
  bool middleDone = false;
  // Set just before StartPlaying, so Abort does not start the popup a second time.
  bool playing = false;
  // Hide: the popup was stopped and deactivated; the HUD popup went; its assets were let go.
  bool takenDown = false;
  bool hudDown = false;
  // Set as soon as the release step starts, even if there turns out to be nothing to unload.
  bool unloadAsked = false;
  Callback onMiddle;
  Callback onComplete;
};

namespace {

Scene* HudPopupOf(Player* p) {
  Project* project = p ? p->project() : nullptr;
  return project ? project->hudPopupScene.Get() : nullptr;
}

AssetsManager* AssetsOf(Player* p) { return p ? p->assetsManager() : nullptr; }

// Goes through the player instead of the switch, which Abort may no longer have.
// EnableAccelerometer exists beside SetAccelerometer for the same reason.
void FadePlayerAudio(Player* p, const char* name, float targetVolume) {
  if (p) SceneSwitch::FadeAudio(p->setup.audioMixer, name, targetVolume);
}

void EnableAccelerometer(Player* p, bool enabled) {
  IFlipBook* book = p ? p->flipBook() : nullptr;
  if (auto* control = dynamic_cast<IFlipBookTransition*>(book)) control->SetAccelerometerEnabled(enabled);
}

// The popup scene of a job; a popup destroyed halfway ends the job.
Scene& PopupOf(const Engine::Ref<Scene>& popup) {
  // This is an ordinary error rather than a SwitchGone, so PopupRoutine logs it as a fault. Abort
  // then finds a null popup and clears up what surrounds it.
  Scene* s = popup.Get();
  if (!s) throw std::runtime_error("The popup scene went away");
  return *s;
}

Engine::Routine CameraStep(Engine::Ref<Scene> scene, bool open, std::string what) {
  return RunStep(
      [scene, open](SceneSwitch::Callback done) {
        // The camera is looked up when the step starts. A popup without one appears or goes
        // without an animation, and the step is done at once.
        ISceneCamera* camera = SceneSwitch::SceneCameraOf(scene.Get());
        if (!camera) done();
        else if (open) camera->OpenPopup(done);
        else camera->HidePopup(done);
      },
      SceneSwitch::kPopupCameraTimeout, std::move(what));
}

Engine::Routine LoadStep(Engine::Ref<Player> player, Engine::Ref<Scene> scene, std::string what) {
  return RunStep(
      [player, scene](SceneSwitch::Callback done) {
        AssetsManager* assets = AssetsOf(player.Get());
        // With no assets manager, or with a scene that was destroyed, the step counts as done.
        if (assets && scene) assets->Load(scene.Get(), done);
        else done();
      },
      SceneSwitch::kSceneAssetsTimeout, std::move(what));
}

// The popup stops and goes away.
void TakeDown(Scene* popup) {
  if (!popup) return;
  // The popup stops while its object is still active, and the mesh cache is cleared last, when the
  // popup no longer shows.
  popup->StopPlaying();
  popup->gameObject()->SetActive(false);
  ClearMeshCache();
}

// The HUD popup goes with a popup that is not fullscreen; its assets are not waited for.
void TakeDownHudPopup(Player* p) {
  Scene* hud = HudPopupOf(p);
  if (!hud) return;
  hud->gameObject()->SetActive(false);
  // The null callback says that nobody waits for this unload.
  if (AssetsManager* assets = AssetsOf(p)) assets->Unload(hud, nullptr);
}

}  // namespace

void SceneSwitch::LoadHUDPopup(Callback onComplete) {
  Player* p = player.Get();
  Scene* hudPopup = HudPopupOf(p);
  // A project without a HUD popup is not an error: onComplete runs at once and the popup is shown
  // without one.
  if (!hudPopup) {
    if (onComplete) onComplete();
    return;
  }
  hudPopup->InitChildren();
  // The player needs no test, because HudPopupOf gives a scene only when there is a player. Once
  // guards against a load that calls back twice.
  if (AssetsManager* assets = p->assetsManager()) assets->Load(hudPopup, Once(std::move(onComplete)));
  else if (onComplete) onComplete();
}

void SceneSwitch::ShowPopup(Scene* scene, Callback onMiddle, Callback onComplete) {
  // For a null scene, or one without a popup, no job starts and neither callback runs.
  if (!scene || !scene->popup) return;
  auto j = std::make_shared<PopupJob>();
  j->show = true;
  j->fullscreen = scene->fullscreen;
  j->popup = scene;
  j->player = player;
  j->onMiddle = std::move(onMiddle);
  j->onComplete = std::move(onComplete);
  Start(j);
}

void SceneSwitch::HidePopup(Scene* scene, Callback onMiddle, Callback onComplete) {
  // With nothing to hide both callbacks still run, in their usual order, so a caller's chain goes
  // on.
  if (!scene) {
    if (onMiddle) onMiddle();
    if (onComplete) onComplete();
    return;
  }
  auto j = std::make_shared<PopupJob>();
  j->show = false;
  j->fullscreen = scene->fullscreen;
  j->popup = scene;
  j->player = player;
  j->onMiddle = std::move(onMiddle);
  j->onComplete = std::move(onComplete);
  Start(j);
}

void SceneSwitch::Start(const std::shared_ptr<PopupJob>& j) {
  RunOwned(PopupRoutine(Engine::Ref<SceneSwitch>(this), j), j->started, j->onComplete,
           "the popup is left as it was");
}

// Unlike TransitionRoutine, this one calls Abort even when the switch has gone. That works because
// Abort for a popup touches only what the job holds and no member of the switch.
Engine::Routine SceneSwitch::PopupRoutine(Engine::Ref<SceneSwitch> self, std::shared_ptr<PopupJob> j) {
  j->started = true;
  std::exception_ptr fault;
  bool gone = false;
  try {
    Engine::Routine steps = j->show ? ShowSteps(self, j) : HideSteps(self, j);
    co_await steps;
  } catch (const SwitchGone&) {
    gone = true;
  } catch (...) {
    fault = std::current_exception();
  }
  if (fault) Engine::Log::Exception(fault, j->show ? "Showing a popup" : "Hiding a popup");
  if (gone) Engine::Log::Warning("The scene switch went away during a popup");
  if (fault || gone) Abort(*j);
  Guarded("Popup completion", [&j] {
    if (j->onComplete) j->onComplete();
  });
}

Engine::Routine SceneSwitch::ShowSteps(Engine::Ref<SceneSwitch> self, std::shared_ptr<PopupJob> j) {
  {
    SceneSwitch& s = Alive(self);
    PopupOf(j->popup).InitChildren();
    // Stays off while the popup is up; HideSteps or Abort turns it on again.
    s.SetAccelerometer(false);
    s.FadeAudio(kSceneVolume, 0.0f);
    // Only a fullscreen popup covers the scene with a fade. For other popups j->effect stays
    // empty.
    if (j->fullscreen) {
      ScreenFadeEffect* effect = s.GetEffect<ScreenFadeEffect>();
      effect->oldScene = nullptr;
      effect->newScene = j->popup;
      effect->direction = Direction::Forward;
      j->effect = effect;
    }
  }
  if (j->fullscreen) {
    Engine::Routine pre = EffectStep(j->effect, &BaseEffect::PreProcess, "The popup fade's PreProcess");
    co_await pre;
  } else {
    // A popup that is not fullscreen is shown inside the HUD popup.
    Engine::Routine hud = RunStep([self](Callback done) { Alive(self).LoadHUDPopup(done); }, kSceneAssetsTimeout,
                                  "Loading the HUD popup's assets");
    co_await hud;
  }
  {
    // The popup's assets load after the fade's PreProcess, or after the HUD popup has loaded, so
    // these waits add up one after another.
    Engine::Routine load = LoadStep(j->player, j->popup, "Loading the popup's assets");
    co_await load;
  }
  {
    SceneSwitch& s = Alive(self);
    Scene& popup = PopupOf(j->popup);
    // From here Abort uses the full TakeDown, where before it would only deactivate the popup.
    j->broughtIn = true;
    if (!j->fullscreen)
      if (Scene* hudPopup = HudPopupOf(s.player.Get())) {
        // The surrounding HUD popup comes in before the popup that is shown inside it.
        BringIn(hudPopup);
        // The HUD popup's slide is not waited for.
        if (ISceneCamera* camera = SceneCameraOf(hudPopup)) camera->OpenPopup({});
      }
    BringIn(&popup);
    s.FadeAudio(kPopupVolume, 1.0f);
  }
  {
    Engine::Routine open = CameraStep(j->popup, true, "The popup camera's opening");
    co_await open;
  }
  // Only the throw matters: onMiddle must not run for a switch that went away while the camera
  // opened.
  Alive(self);
  // From here on the popup counts as shown, and a fault in the fade leaves it up instead of hiding
  // it.
  j->middleDone = true;
  if (j->onMiddle) j->onMiddle();
  if (j->fullscreen) {
    Engine::Routine process = EffectStep(j->effect, &BaseEffect::Process, "The popup fade's Process");
    co_await process;
    Engine::Routine post = EffectStep(j->effect, &BaseEffect::PostProcess, "The popup fade's PostProcess");
    co_await post;
  }
  j->playing = true;
  PopupOf(j->popup).StartPlaying();
}

// The two kinds of popup differ in order. A fullscreen one is closed and taken down behind its
// fade before onMiddle runs and the scene's sound returns. For the other kind both happen first,
// while the popup is still closing.
Engine::Routine SceneSwitch::HideSteps(Engine::Ref<SceneSwitch> self, std::shared_ptr<PopupJob> j) {
  {
    SceneSwitch& s = Alive(self);
    Player* p = s.player.Get();
    // Called for its throw alone: a popup already destroyed ends the job before anything is faded.
    PopupOf(j->popup);
    if (!j->fullscreen)
      if (Scene* hudPopup = HudPopupOf(p))
        if (ISceneCamera* camera = SceneCameraOf(hudPopup)) camera->HidePopup({});
    s.FadeAudio(kPopupVolume, 0.0f);
    if (j->fullscreen) {
      ScreenFadeEffect* effect = s.GetEffect<ScreenFadeEffect>();
      effect->oldScene = j->popup;
      // The fade leads back to the scene beneath the popup, hence the Backward direction below.
      effect->newScene = p ? p->GetCurrentScene() : nullptr;
      effect->direction = Direction::Backward;
      j->effect = effect;
    }
  }
  if (j->fullscreen) {
    Engine::Routine pre = EffectStep(j->effect, &BaseEffect::PreProcess, "The popup fade's PreProcess");
    co_await pre;
    Engine::Routine hide = CameraStep(j->popup, false, "The popup camera's closing");
    co_await hide;
    SceneSwitch& s = Alive(self);
    j->takenDown = true;
    TakeDown(&PopupOf(j->popup));
    s.SetAccelerometer(true);
    j->middleDone = true;
    if (j->onMiddle) j->onMiddle();
    s.FadeAudio(kSceneVolume, 1.0f);
  } else {
    {
      SceneSwitch& s = Alive(self);
      j->middleDone = true;
      if (j->onMiddle) j->onMiddle();
      s.FadeAudio(kSceneVolume, 1.0f);
    }
    Engine::Routine hide = CameraStep(j->popup, false, "The popup camera's closing");
    co_await hide;
    SceneSwitch& s = Alive(self);
    j->takenDown = true;
    TakeDown(&PopupOf(j->popup));
    // The HUD popup goes only after the popup inside it has closed and been taken down.
    j->hudDown = true;
    TakeDownHudPopup(s.player.Get());
    s.SetAccelerometer(true);
  }
  {
    Engine::Routine unload = RunStep(
        [j](Callback done) {
          AssetsManager* assets = AssetsOf(j->player.Get());
          // Set before the tests below, so a missing manager also counts as handled and Abort does
          // not try again.
          j->unloadAsked = true;
          if (!assets || !j->popup) {
            done();
            return;
          }
          assets->Unload(j->popup.Get(), done);
          assets->MemoryCleanup();
        },
        kSceneAssetsTimeout, "Releasing the popup's assets");
    co_await unload;
  }
  if (j->fullscreen) {
    // The fade opens only after the popup's assets have been released, so that work stays behind
    // it.
    Engine::Routine process = EffectStep(j->effect, &BaseEffect::Process, "The popup fade's Process");
    co_await process;
    Engine::Routine post = EffectStep(j->effect, &BaseEffect::PostProcess, "The popup fade's PostProcess");
    co_await post;
  }
}

// A broken job ends in one of two states. A show that got past onMiddle leaves the popup up and
// playing; any other job, show or hide, ends with it hidden and the scene beneath restored.
void SceneSwitch::Abort(PopupJob& j) {
  Player* p = j.player.Get();
  Scene* popup = j.popup.Get();
  Guarded("Ending the popup fade", [&j] {
    if (BaseEffect* e = j.effect.Get()) e->Abort();
  });
  if (j.show && j.middleDone) {
    // Counted as shown by the caller already: it stays and plays.
    if (!j.playing && popup) {
      j.playing = true;
      Guarded("Starting the popup", [popup] { popup->StartPlaying(); });
    }
    // Returning here skips the restoring at the end, so the scene stays silent and the
    // accelerometer off, as suits a popup that is still up.
    return;
  }
  // Hidden: nothing of the popup is left on screen, and the scene beneath plays on.
  if (j.fullscreen && p)
    if (BaseEffect* e = j.effect.Get())
      Guarded("Putting the scene back on the book", [e, p] {
        // The base step only: the book shows the current scene again, as after a whole fade.
        e->newScene = p->GetCurrentScene();
        // The qualified name bypasses the override and so the fade's own animation. The empty
        // callback means that nothing waits for it.
        e->BaseEffect::Process({});
        e->newScene = nullptr;
        p->SetGlobalRaycasterScene(p->GetCurrentScene());
      });
  // A failed show needs no takenDown or hudDown tests, because ShowSteps itself takes nothing
  // down.
  if (j.show) {
    if (j.broughtIn && popup) Guarded("Taking the popup down", [popup] { TakeDown(popup); });
    else if (popup) Guarded("Taking the popup down", [popup] { popup->gameObject()->SetActive(false); });
    if (!j.fullscreen) Guarded("Taking the HUD popup down", [p] { TakeDownHudPopup(p); });
  } else {
    // The flags let Abort do just what HideSteps had not reached. If the camera's closing times
    // out, onMiddle has already run for a popup that is not fullscreen, so only the popup, its HUD
    // popup and the assets remain.
    if (!j.takenDown) {
      j.takenDown = true;
      Guarded("Taking the popup down", [popup] { TakeDown(popup); });
    }
    if (!j.fullscreen && !j.hudDown) {
      j.hudDown = true;
      Guarded("Taking the HUD popup down", [p] { TakeDownHudPopup(p); });
    }
    if (!j.middleDone) {
      j.middleDone = true;
      Guarded("Popup middle", [&j] {
        if (j.onMiddle) j.onMiddle();
      });
    }
  }
  // Also covers a show that failed while loading, so that assets already asked for are let go.
  if (!j.unloadAsked) {
    j.unloadAsked = true;
    Guarded("Releasing the popup's assets", [p, popup] {
      AssetsManager* assets = AssetsOf(p);
      if (!assets || !popup) return;
      assets->Unload(popup, nullptr);
      assets->MemoryCleanup();
    });
  }
  // Reverses what ShowSteps changed at its start. For a failed hide it repeats or completes the
  // same settings.
  EnableAccelerometer(p, true);
  FadePlayerAudio(p, kPopupVolume, 0.0f);
  FadePlayerAudio(p, kSceneVolume, 1.0f);
}

// ---- scene-change hooks -------------------------------------------------------------

void SceneSwitch::InvokeChangeSceneActions(Scene* targetScene) {
  if (!targetScene) return;
  Player* p = player.Get();
  Project* project = p ? p->project() : nullptr;
  if (!project) return;
  // Held as a Ref because a hook may destroy the target; it is tested again before the next
  // action.
  Engine::Ref<Scene> target(targetScene);
  // Copies: a hook may change scenes and action lists.
  const std::vector<Engine::Ref<Scene>> scenes = project->scenes;
  for (const auto& ref : scenes) {
    Scene* scene = ref.Get();
    // Only active scenes are told. During a change the old scene is already off by now, so its
    // hooks stay silent, while those of the new scene run.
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
  // Only the timeout is absorbed here; other exceptions pass on. In SwitchSteps the same timeout
  // ends the change.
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
  // Splits the tree into groups that move as one. The topmost nodes with a mesh become entries,
  // and mesh nodes at any depth below them go into that entry's flat children list. Nodes without
  // a mesh are only passed through.
  std::vector<VisibleNode> out;
  if (!scene) return out;
  struct Walker {
    std::vector<VisibleNode>& out;
    // The list says which mode the walk is in: null means still looking for entries, otherwise
    // mesh nodes found are added to the entry it belongs to.
    void Run(BaseBehaviour* node, std::vector<Engine::Ref<Node>>* list, int depth) {
      // The tree's own depth bound already holds; this only guards the recursion.
      if (depth > BaseBehaviour::MAX_DEPTH) return;
      for (const auto& childRef : node->children) {
        auto* child = dynamic_cast<Node*>(childRef.Get());
        // A hidden or fully transparent node drops out with everything beneath it, since the walk
        // does not go below it.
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
        // An empty mesh has no visible depth of its own, so the group takes the average of its
        // children: z values of 2 and 4 give 3.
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
        // One step of sorting order weighs as much as 10 units of z. Order 2 at z 3 gives 17 and
        // order 1 at z -5 gives 15, so the second comes first. Within one sorting order, a larger
        // z comes earlier.
        entry.order = static_cast<float>(mesh->RendererSortingOrder() * 10) - z;
        out.push_back(std::move(entry));
      }
    }
  };
  Walker{out}.Run(scene, nullptr, 0);
  // Entries with equal order may come out in any sequence, as std::sort is not stable.
  std::sort(out.begin(), out.end(), [](const VisibleNode& a, const VisibleNode& b) { return a.order < b.order; });
  return out;
}

void SceneSwitch::PrepareRevealing(Scene* scene) {
  if (!Is3DScene(scene)) return;
  for (const VisibleNode& r : VisibleNodes(scene)) {
    Node* node = r.node.Get();
    if (!node) continue;
    const Engine::Vector3 rotation = node->localRotation();
    // Only x is changed, to lay the node flat; RevealObject later turns it back to the rotation in
    // its data.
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
  // The starts are spread over one second. Four nodes begin at 0, 0.25, 0.5 and 0.75 s; delay then
  // stands at 1.0, so one step is taken off again and the callback comes at 1.0 s.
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
  // The gap is at most 0.25 s, so small scenes finish sooner. Two nodes get a start of 0.5 and
  // delays of 0.25 and 0, with the callback at 0.75 s. Ten nodes get a gap of 0.1 and delays from
  // 0.9 down to 0, with the callback at 1.25 s.
  const float n = static_cast<float>(nodes.size());
  const float step = std::min(1.0f / n, 0.25f);
  const float start = nodes.size() >= 4 ? 1.0f : step * n;
  // The last node goes first, the first last.
  float delay = start;
  for (const VisibleNode& r : nodes) {
    // The step is taken off before use, so the last node gets about zero. The max keeps rounding
    // from making the delay negative.
    if (delay > 0.0f) delay = std::max(0.0f, delay - step);
    ConcealObject(r, delay);
  }
  Tween::Delay(start + 0.25f, Once(std::move(onComplete)))->Start();
}

void SceneSwitch::RevealObject(const VisibleNode& r, float delay) {
  Node* node = r.node.Get();
  if (!node) return;
  // The tween outlives the caller's list, so its update function needs its own copy of the entry.
  VisibleNode target = r;
  Tween::Value(0.1f, delay)->From(0.0f).To(1.0f).OnUpdate([target](float f) { ApplyVisibility(target, f); }).Start();
  // The target comes from the data because the node's present x rotation is the -90 that
  // PrepareRevealing gave it.
  const Engine::Vector3 rotation = BookData::Vector3(node->data, "rotation", Engine::Vector3::zero);
  TweenRotate::Rotate(node, 0.2f, delay)->To(rotation).Local().Start();
  StartSquash(node, delay);
}

void SceneSwitch::ConcealObject(const VisibleNode& r, float delay) {
  Node* node = r.node.Get();
  if (!node) return;
  VisibleNode target = r;
  // The fade waits 0.1 s and lasts 0.1 s, so it ends together with the 0.2 s rotation and the node
  // is seen tipping over first. It starts from the node's own opacity, so a translucent node does
  // not flash to full.
  Tween::Value(0.1f, delay + 0.1f)
      ->From(node->Opacity())
      .To(0.0f)
      .OnUpdate([target](float f) { ApplyVisibility(target, f); })
      .Start();
  TweenRotate::Rotate(node, 0.2f, delay)->ToX(-90.0f).Local().Start();
  StartSquash(node, delay);
}

}  // namespace ZozuVeradi
