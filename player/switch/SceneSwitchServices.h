#pragma once
// What the scene switch, its effects and the player's navigation call on neighbours that live
// in libraries above the player core (camera component, actions, the 3D book, the screen
// flip). Each is an interface that those classes implement; the switch reaches them by
// cross-casting from what the tree already holds, and skips a step when nothing implements it.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/core/AppLocal.h"

namespace Engine {
class Camera;
}

namespace ZozuVeradi {

class Scene;


// A scene's camera component as the switch drives it.
class ISceneCamera {
 public:
  virtual ~ISceneCamera() = default;
  // The camera that draws the scene; null when the component made none.
  virtual Engine::Camera* RenderCamera() const = 0;
  // Slide and fade a popup camera in or out; onComplete when the slide ends.
  virtual void OpenPopup(std::function<void()> onComplete) = 0;
  virtual void HidePopup(std::function<void()> onComplete) = 0;
};

// An action that reacts when a scene becomes current (SceneAction); reached through
// BaseAction::AsSceneChangeAction.
class ISceneChangeAction {
 public:
  virtual ~ISceneChangeAction() = default;
  virtual void OnSceneChange(Scene* targetScene) = 0;
};

// The action that opened a popup (PopupAction), as the player closes it; reached through
// BaseAction::AsPopupAction.
class IPopupAction {
 public:
  virtual ~IPopupAction() = default;
  virtual int32_t PopupSceneId() const = 0;
  virtual bool PopupIsActive() const = 0;
  // Runs the action's relations of the exit point "Close".
  virtual void InvokeCloseRelations() = 0;
};

// The parts of the 3D book that transitions move besides its pages.
class IFlipBookTransition {
 public:
  enum class CameraView : int32_t { None = 0, Initial = 1, Top = 2, Front = 3 };

  virtual ~IFlipBookTransition() = default;
  // The cover's opening; 0 is open flat.
  virtual float CoverProgress() const = 0;
  virtual void SetCoverProgress(float progress) = 0;
  virtual void SetCameraView(CameraView view) = 0;
  virtual void SetAccelerometerEnabled(bool enabled) = 0;
};

// The 2D page curl over a photograph of the screen.
class IScreenFlip {
 public:
  virtual ~IScreenFlip() = default;
  virtual void PrepareForward(std::function<void()> onComplete) = 0;
  // camera: the new scene's camera (may be null), drawn onto the page while it uncurls.
  virtual void PrepareBackward(Engine::Camera* camera, std::function<void()> onComplete) = 0;
  virtual void FlipForward(std::function<void()> onComplete, bool playSound) = 0;
  virtual void FlipBackward(std::function<void()> onComplete, bool playSound) = 0;
  virtual void PostFlip() = 0;
};

// The language change waiting for the next move to a page; set by the change-language
// action, cleared when such an action is initialised or reset; the current App's.
struct LocaleChange {
  static inline Engine::AppLocal<std::optional<std::string>, LocaleChange> Locale;
};

}  // namespace ZozuVeradi
