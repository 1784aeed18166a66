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
#include <utility>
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

  // Registers an enabled add-on for the book being built; the asset manager takes the set over
  // (see TakeAddons). Unregistered again when it is disabled.
  void RegisterAddon(BaseAddon* addon);
  void UnregisterAddon(BaseAddon* addon);
  // The child's reading mode: true when the child reads the pages and the narration stays
  // silent.
  void SetReadMyself(bool on) { readMyself_ = on; }

  // ---- what the app sets on the player's object as it is put together ----
  struct Setup {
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
    // Made by the scene switch when the app sets none.
    std::shared_ptr<Engine::AudioMixer> audioMixer;
    std::shared_ptr<Engine::AudioMixerGroup> sceneAudioGroup;
    std::shared_ptr<Engine::AudioMixerGroup> popupAudioGroup;
    std::vector<std::shared_ptr<Engine::Font>> fonts;
    bool disableAugmentedReality = false;
    // Options of the build rather than of a book.
    bool developerMode = false;
    bool arDefaultPainting = false;
  };
  Setup setup;

  // ---- state: changed by the player only ----
  Engine::Event<> onStartSceneChange;
  Engine::Event<> onDoneSceneChange;
  // The open book's project; null when none is open. It stands for the project link that every
  // book object carries: the player's own is set by the player alone.
  Project* project() const { return BaseBehaviour::project.Get(); }
  // Empty when no book is open.
  const std::string& projectId() const { return projectId_; }
  const std::string& path() const { return path_; }
  const std::string& locale() const { return locale_; }
  // The book's locale key; the app sets it from the interface language before a load.
  void SetLocale(std::string code) { locale_ = std::move(code); }
  const std::set<BaseAddon*>& addons() const { return addons_; }
  IFlipBook* flipBook() const { return flipBook_.Get(); }
  ISceneSwitch* sceneSwitch() const { return sceneSwitch_.Get(); }
  AssetsManager* assetsManager() const { return assetsManager_.Get(); }
  IAudioManager* audioManager() const { return audioManager_.Get(); }
  IRenderOrderManager* renderOrderManager() const { return renderOrderManager_.Get(); }
  QualityManager* qualityManager() const { return qualityManager_.get(); }
  IScreenOrientationManager* screenOrientationManager() const { return screenOrientationManager_.Get(); }
  const DateTime& builtTime() const { return builtTime_; }
  // The open book's reading state (null when none is open); its entries are the book's to
  // record, the map itself is the player's.
  const MapPtr& state() const { return state_; }
  bool readMyself() const { return readMyself_; }
  Phase phase() const { return phase_; }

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

  const PhaseFlag loading{phase_, Phase::Switching, Phase::Switching};
  const PhaseFlag busy{phase_, Phase::Loading, Phase::Unloading};

  // The user's language and tutorial flag; defaults ("" and false) without one.
  static inline IUserPreferences* userPreferences = nullptr;

 private:
  struct LoadJob;

  std::string projectId_;
  std::string path_;
  std::string locale_ = "default";
  std::set<BaseAddon*> addons_;
  Engine::Ref<IFlipBook> flipBook_;
  Engine::Ref<ISceneSwitch> sceneSwitch_;
  Engine::Ref<AssetsManager> assetsManager_;
  Engine::Ref<IAudioManager> audioManager_;
  Engine::Ref<IRenderOrderManager> renderOrderManager_;
  std::shared_ptr<QualityManager> qualityManager_;
  Engine::Ref<IScreenOrientationManager> screenOrientationManager_;
  DateTime builtTime_;
  MapPtr state_;
  bool readMyself_ = false;
  Phase phase_ = Phase::Idle;
  Engine::Ref<Scene> currentPopup_;
  Engine::Ref<Scene> currentScene_;
  // The screen orientation before the book was opened, restored when it goes.
  int32_t initialScreenOrientation_ = 0;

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
  // The start of every scene change that raises the change events.
  void BeginSceneChange();
  void ReloadInLocale(Scene* target, Completion onComplete);

  // Tests set up fixtures of the player's state through it (tests/player/PlayerTestAccess.h).
  friend class PlayerTestAccess;
};

}  // namespace ZozuVeradi
