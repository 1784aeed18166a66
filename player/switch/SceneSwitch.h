#pragma once
// The player's transition pipeline. Every change of the shown scene and every opening and
// closing of a popup goes through it: it waits for the HUD panels to slide away, lowers the
// scene audio, stops the old scene, swaps the assets, prepares and activates the new scene,
// runs the chosen effect in its three steps, fires the scene-change hooks of the actions,
// keeps the 3D book in step, raises the audio again and starts the new scene.
//
// A scene change runs as one routine: a step that throws, or one that has not called back
// within its bound, aborts it. An aborted change keeps the old scene when the new one's assets
// were not yet asked for and shows the new one otherwise; either way onComplete runs once, so
// the player's phase never stays at switching. Showing and hiding a popup are routines of the
// same shape: an aborted show leaves the popup fully shown once onMiddle has run and fully
// hidden (onMiddle never run, the scene beneath playing on) before; an aborted hide always
// ends with the popup hidden and onMiddle run. It records nothing else about a transition in
// progress: the player's phase and the 3D book's `processing` flag keep transitions from
// overlapping.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "player/switch/BaseEffect.h"
#include "player/PlayerServices.h"

namespace Engine {
class AudioMixer;
}

namespace ZozuVeradi {

class ISceneCamera;
class Node;
class Player;
class Scene;

class SceneSwitch : public Engine::Behaviour, public ISceneSwitch {
 public:
  using Callback = std::function<void()>;

  // One top-level visible node of a 3D scene and its visible mesh-carrying descendants.
  struct VisibleNode {
    Engine::Ref<Node> node;
    float order = 0.0f;
    std::vector<Engine::Ref<Node>> children;
  };

  static constexpr const char* kSceneVolume = "sceneVolume";
  static constexpr const char* kPopupVolume = "popupVolume";
  // Full volume and silence of the faded mixer parameters, in decibels.
  static constexpr float kFullDb = 0.0f;
  static constexpr float kSilentDb = -40.0f;
  static constexpr float kHudWait = 0.2f;
  // Bounds of the awaited steps of a scene change, in seconds of unscaled time.
  static constexpr float kHudHideTimeout = 5.0f;
  static constexpr float kEffectStepTimeout = 10.0f;
  static constexpr float kSceneAssetsTimeout = 60.0f;
  static constexpr float kRevealTimeout = 10.0f;
  // The slide of a popup camera (half a second when it works).
  static constexpr float kPopupCameraTimeout = 5.0f;

  // A mixer with the two groups whose volumes the switch fades, exposed as "sceneVolume" and
  // "popupVolume".
  static std::shared_ptr<Engine::AudioMixer> CreateAudioMixer();

  // Chooses the default effect for the book just built (before its assets load).
  void Initialize() override;
  // onMiddle runs once the new scene is in, onComplete once the change has ended, also when it
  // was aborted.
  void Switch(Scene* oldScene, Scene* newScene, Direction direction, Callback onMiddle,
              Callback onComplete) override;
  // The change after a page turned by finger: no HUD wait, no Process and PostProcess.
  void ImmediateSwitch(Scene* oldScene, Scene* newScene, Callback onMiddle, Callback onComplete);
  // Nothing (and no callback) for a scene without a popup behaviour. onMiddle runs once the
  // popup counts as shown; a show aborted before that runs only onComplete.
  void ShowPopup(Scene* scene, Callback onMiddle, Callback onComplete);
  // onMiddle runs once the popup is down (also when the hide was aborted), onComplete at the end.
  void HidePopup(Scene* scene, Callback onMiddle, Callback onComplete);

  // The one instance of effect class T, made on first request on the switch's object.
  template <class T>
  T* GetEffect();

  void LoadHUDPopup(Callback onComplete);
  void InvokeChangeSceneActions(Scene* targetScene);
  // Waits kHudWait seconds of game time, then while any "hud-panel" tween runs.
  void WaitForHudToHide(Callback onComplete);
  static std::vector<VisibleNode> VisibleNodes(Scene* scene);
  void PrepareRevealing(Scene* scene);
  void RevealObjects(Scene* scene, Callback onComplete);
  void ConcealObjects(Scene* scene, Callback onComplete);
  void RevealObject(const VisibleNode& r, float delay);
  void ConcealObject(const VisibleNode& r, float delay);
  // Fades an exposed volume to (1 - clamp01(targetVolume)) x -40 dB; nothing when the mixer
  // has no such parameter. A new fade of the same parameter replaces the running one.
  static void FadeAudio(const std::shared_ptr<Engine::AudioMixer>& audioMixer, const std::string& name,
                        float targetVolume);

  // The scene's camera component as the switch drives it; null when it has none.
  static ISceneCamera* SceneCameraOf(Scene* scene);

  Engine::Ref<Player> player;
  Engine::Ref<SceneSwitchEffects::BaseEffect> defaultEffect;
  std::map<std::type_index, Engine::Ref<SceneSwitchEffects::BaseEffect>> effectsCache;

 private:
  struct Transition;
  struct PopupJob;

  SceneSwitchEffects::BaseEffect* ChooseEffect(Scene* oldScene, Scene* newScene);
  void FadeAudio(const char* name, float targetVolume) const;
  // Starts a job's routine on the app; a routine that did not start completes the job at once.
  void RunOwned(Engine::Routine routine, const bool& started, const std::function<void()>& onComplete,
                const char* dropped);
  void Start(const std::shared_ptr<Transition>& t);
  static Engine::Routine TransitionRoutine(Engine::Ref<SceneSwitch> self, std::shared_ptr<Transition> t);
  static Engine::Routine SwitchSteps(Engine::Ref<SceneSwitch> self, std::shared_ptr<Transition> t);
  static Engine::Routine ImmediateSteps(Engine::Ref<SceneSwitch> self, std::shared_ptr<Transition> t);
  // The steps both kinds of switch share, each bounded by its time-out.
  static Engine::Routine ConcealStep(Engine::Ref<SceneSwitch> self, std::shared_ptr<Transition> t);
  static Engine::Routine AssetsStep(Engine::Ref<SceneSwitch> self, std::shared_ptr<Transition> t);
  static Engine::Routine PreProcessAndAssets(Engine::Ref<SceneSwitch> self, std::shared_ptr<Transition> t);
  static Engine::Routine HudHidden();
  // Leaves one scene shown after a fault: the old one or the new one (see above).
  void Abort(Transition& t);
  void SetBookCameraView(Scene* scene) const;
  void SetAccelerometer(bool enabled) const;
  static Engine::Routine HudWait(Callback onComplete);

  void Start(const std::shared_ptr<PopupJob>& j);
  static Engine::Routine PopupRoutine(Engine::Ref<SceneSwitch> self, std::shared_ptr<PopupJob> j);
  static Engine::Routine ShowSteps(Engine::Ref<SceneSwitch> self, std::shared_ptr<PopupJob> j);
  static Engine::Routine HideSteps(Engine::Ref<SceneSwitch> self, std::shared_ptr<PopupJob> j);
  // Leaves the popup fully shown or fully hidden after a fault (see above).
  static void Abort(PopupJob& j);
};

template <class T>
T* SceneSwitch::GetEffect() {
  auto it = effectsCache.find(std::type_index(typeid(T)));
  if (it != effectsCache.end())
    if (auto* cached = dynamic_cast<T*>(it->second.Get())) return cached;
  T* effect = gameObject()->AddComponent<T>();
  effect->player = player;
  effect->sceneSwitch = this;
  effectsCache[std::type_index(typeid(T))] = effect;
  return effect;
}

}  // namespace ZozuVeradi
