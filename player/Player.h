#pragma once
// The book player: opens one book at a time from a book folder, builds its object tree, owns
// the managers that serve it, keeps the reading state of the open book and tears everything
// down again on unload. Everything runs on the main thread.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/AppLocal.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "foundation/formats/Value.h"
#include "player/PlayerServices.h"
#include "player/SettingsBehaviour.h"

namespace Engine {
class AudioClip;
class AudioMixer;
class AudioMixerGroup;
class Camera;
class Font;
class GameObject;
}  // namespace Engine

namespace ZozuVeradi {

class AssetsManager;
class BaseAddon;
class IFlipBook;
class PlayerStoreBinding;
class PopupCanvas;
class Project;
class QualityManager;
class Scene;

class Player : public SettingsBehaviour {
 public:
  enum class Error : int32_t { FailedToLoad = 0, InvalidProject = 1, UnsupportedVersion = 2 };
  // What the player is doing. Moves through the book are refused while it loads, unloads or
  // switches; a load is taken only when Idle. Switching covers a scene change and a popup
  // opening or closing; the fades of a language change count to the unload and the load.
  enum class Phase : uint8_t { Idle, Loading, Ready, Switching, Unloading };

  using Completion = std::function<void()>;
  using Failure = std::function<void(Error)>;

  static constexpr std::array<int32_t, 3> SUPPORTED_CONVERTER_VERSIONS = {0, 1, 2};
  static constexpr int32_t REVISION = 150;
  // The current App's player.
  static inline Engine::AppLocal<Engine::Ref<Player>, Player> instance;
  // Bounds of the awaited load steps, in seconds of unscaled time: a step that has not called
  // back by then fails the load.
  static constexpr float kIndexReadTimeout = 30.0f;
  static constexpr float kAssetsLoadTimeout = 60.0f;
  // Above the sum of the scene switch's own bounds, which normally end a stuck first switch.
  static constexpr float kFirstSceneTimeout = 120.0f;

  Player();
  ~Player() override;

  void Awake() override;
  void OnDestroy() override;

  // Readies the player and its managers for a load (called by Load).
  void Initialize() override;

  // Starts loading the book in `path`. onComplete runs once the first scene of the book is
  // in; onFail gets the reason when the load fails (a step that throws or does not call back
  // in time), after what was built is gone. Exactly one of them runs. A given state map is
  // adopted, not copied, when it belongs to the book.
  void Load(const std::string& id, const std::string& path, Completion onComplete = {}, Failure onFail = {},
            MapPtr state = nullptr);
  // Tears the open book down; onComplete runs afterwards (at once when no book is open).
  // While busy it retries every second; a running switch is let end first.
  void Unload(Completion onComplete = {});

  // A book is open and shown or being switched.
  bool Loaded() const;
  // Back to Ready after a switch (Idle when the book went meanwhile); a load or an unload that
  // began meanwhile keeps its phase.
  void EndSwitching();

  // Waits one frame, then every frame while switching, then calls onComplete.
  void WaitLoadingToFinish(Completion onComplete);

  // Runs the first active message receiver of that name in the open popup (else the current
  // scene), else in the HUD scene. True when one ran.
  bool CallMethod(const std::string& method);
  void CallLocalizeEvent();
  void TutorialStatus();

  Scene* GetCurrentScene() const;
  Scene* GetCurrentPopup() const;
  bool HasHudScene() const;
  // Switches the HUD camera and the HUD's page buttons for the current scene.
  void UpdateHudState();
  void SetGlobalRaycasterScene(Scene* scene);

  // ---- navigation ----
  void SwitchToScene(Scene* scene, Completion onComplete = {}, bool updatePages = false);
  void SwitchToPage(int32_t pageIndex, Completion onComplete = {});
  Scene* SwitchToPage(const std::string& name, Completion onComplete = {});
  void NextPage();
  void PreviousPage();
  void SwitchToMainMenu(Completion onComplete = {});
  void ResetScene();
  void ShowPopup(Scene* popupScene);
  void HidePopup();
  void HidePopup(Completion onComplete, bool complete);
  void UnloadScene(Completion onComplete = {});
  void SetCurrentScene(Scene* scene);
  int32_t GetCurrentPageIndex() const;
  Scene* GetCurrentPage() const;
  bool IsFirstPage() const;
  bool IsLastPage() const;

  // The HUD's loading bar (nothing without a HUD).
  void SetLoadingBar(bool visible);
  void SetLoadingProgress(float progress);
  // Hands the registered add-ons over and forgets them (the asset manager destroys them).
  std::vector<BaseAddon*> TakeAddons();

  // ---- fields set on the player's object when the app is put together ----
  bool postInitializeScenes = false;
  Engine::Ref<IMaterialPool> materialPool;
  // The 3D book's template; copied under the player for a 3D book. Its root carries a
  // behaviour that implements IFlipBook.
  Engine::Ref<Engine::GameObject> flipBookTemplate;
  Engine::Ref<Engine::GameObject> arFloorTemplate;
  Engine::Ref<IHUD> hud;
  Engine::Ref<IHUD> popupHud;
  Engine::Ref<PopupCanvas> popupCanvas;
  ISceneSwitch::Effect defaultSceneSwitchEffect = ISceneSwitch::Effect::Fade;
  Engine::Ref<PlayerStoreBinding> playerStoreBinding;
  std::shared_ptr<Engine::AudioClip> clickSound;
  std::shared_ptr<Engine::AudioMixer> audioMixer;
  std::shared_ptr<Engine::AudioMixerGroup> sceneAudioGroup;
  std::shared_ptr<Engine::AudioMixerGroup> popupAudioGroup;
  std::vector<std::shared_ptr<Engine::Font>> fonts;
  bool disableAugmentedReality = false;

  // ---- state ----
  Engine::Event<> onStartSceneChange;
  Engine::Event<> onDoneSceneChange;
  // Empty when no book is open.
  std::string projectId;
  std::string path;
  std::string locale = "default";
  std::set<BaseAddon*> addons;
  Engine::Ref<IFlipBook> flipBook;
  Engine::Ref<ISceneSwitch> sceneSwitch;
  Engine::Ref<AssetsManager> assetsManager;
  Engine::Ref<IAudioManager> audioManager;
  Engine::Ref<IRenderOrderManager> renderOrderManager;
  std::shared_ptr<QualityManager> qualityManager;
  Engine::Ref<IScreenOrientationManager> screenOrientationManager;
  DateTime builtTime;
  MapPtr state;
  bool readMyself = false;
  Phase phase = Phase::Idle;
  // Read-only views of the phase: a scene change or a popup runs (loading); a load or an
  // unload runs (busy).
  class PhaseFlag {
   public:
    PhaseFlag(const Phase& phase, Phase first, Phase second) : phase_(phase), first_(first), second_(second) {}
    PhaseFlag(const PhaseFlag&) = delete;
    PhaseFlag& operator=(const PhaseFlag&) = delete;
    explicit operator bool() const { return phase_ == first_ || phase_ == second_; }

   private:
    const Phase& phase_;
    Phase first_;
    Phase second_;
  };
  const PhaseFlag loading{phase, Phase::Switching, Phase::Switching};
  const PhaseFlag busy{phase, Phase::Loading, Phase::Unloading};
  bool developerMode = false;
  bool arDefaultPainting = false;
  Engine::Ref<Scene> currentPopup;
  Engine::Ref<Scene> currentScene;
  int32_t initialScreenOrientation = 0;

  // The user's language and tutorial flag; defaults ("" and false) without one.
  static inline IUserPreferences* userPreferences = nullptr;

 private:
  struct LoadJob;

  // The load: its steps run in order, and any throw or time-out among them ends in FailLoad.
  Engine::Routine LoadRoutine(std::shared_ptr<LoadJob> job);
  Engine::Routine LoadSteps(std::shared_ptr<LoadJob> job);
  void OnIndexLoaded(LoadJob& job);
  void OnProjectAssets();
  void OnHudAssets(LoadJob& job);
  // The one way out of a failed load: what was built goes, then onFail runs.
  void FailLoad(LoadJob& job, Error error);
  void OpenFirstScene(LoadJob& job, Completion onOpened);

  Engine::Routine WaitLoadingRoutine(Completion onComplete);
  Engine::Routine UnloadRoutine(Completion onComplete);
  void RunOnApp(Engine::Routine routine);
  void StopScenes();
  // Teardown that leaves the player empty even when a part of it throws.
  void SafeTeardown();
  void Teardown();
  void ReleaseEngineResources();

  // Moves through the book are taken neither during a load or an unload nor during another
  // move.
  bool CanMove() const { return !loading && !busy; }
  Engine::Camera* HudCamera() const;
  bool IsPageScene(const Scene* scene) const;
};

}  // namespace ZozuVeradi
