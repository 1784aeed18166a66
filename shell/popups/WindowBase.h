/*
 * Declares the base window and an alert with two actions. A window is driven through the virtual
 * Show and Hide; in the base, the overloads without arguments pass an empty callback to the full
 * ones. Subclasses can extend the end of hiding through HideEnd and the disabling through
 * OnDisableHook.
 */
#pragma once
// Modal windows: a backdrop and a panel that scales, slides or fades in.

#include <functional>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/math/Vector3.h"

namespace Engine {
class CanvasGroup;
class EventSystem;
class Text;
}  // namespace Engine

namespace VodoZadud::R3K {

class WindowBase : public Engine::Behaviour {
 public:
  enum class ShowType { ScaleAndFade = 0, MoveBottom = 1, Fade = 2 };
  static constexpr float kBackdropTime = 0.3f;
  static constexpr float kDelay = 0.1f;
  static inline const std::string kTweenTag = "popup";

  Engine::Ref<Engine::CanvasGroup> fadeScreen;
  // A canvas group, so the panel's alpha and, through its transform, its place and scale can be
  // animated.
  Engine::Ref<Engine::CanvasGroup> content;
  // Taken out and run once by HideEnd, before the object is deactivated.
  std::function<void()> onClose;
  ShowType showType = ShowType::ScaleAndFade;
  float animationTime = 0.5f;
  // Used by MoveBottom: the panel starts here on showing and ends here on hiding.
  Engine::Vector3 hidePosition{0.0f, -2048.0f, 0.0f};
  Engine::Vector3 showPosition{0.0f, 0.0f, 0.0f};
  // Used by ScaleAndFade for the start of showing and the end of hiding; 0 shrinks the panel to
  // nothing.
  Engine::Vector3 scalefrom{0.0f, 0.0f, 0.0f};
  // One flag for all windows: Show sets it and HideEnd clears it.
  static inline bool windowIsActive = false;
  Engine::Ref<Engine::EventSystem> eventSystem;

  virtual void Show() { Show(std::function<void()>()); }
  virtual void Show(std::function<void()> onComplete);
  virtual void Hide() { Hide(std::function<void()>()); }
  virtual void Hide(std::function<void()> onComplete);
  virtual void EnableEventSystem(bool isEnable);
  virtual void OnDisableHook();
  virtual void HideEnd();

  void OnDisable() override { OnDisableHook(); }
};

class WindowAlert : public WindowBase {
 public:
  Engine::Ref<Engine::Text> lblOk, lblCancel, lblTitle, lblWindowTitle;
  std::function<void()> actionOk, actionCancel;
  static inline Engine::Ref<WindowAlert> instance;
  // Turns false when Hide is called, before the closing animation has ended.
  bool isOpen = false;

  WindowAlert();

  using WindowBase::Show;
  virtual void Show(const std::string& okText, const std::string& cancelText, const std::string& titleText,
                    const std::string& titleWindowText, std::function<void()> actionOk,
                    std::function<void()> actionCancel, std::function<void()> onComplete);
  virtual void Show(const std::string& okText, const std::string& cancelText, const std::string& titleText,
                    std::function<void()> actionOk, std::function<void()> actionCancel,
                    std::function<void()> onComplete);
  virtual void Show(std::function<void()> actionOk, std::function<void()> actionCancel, std::function<void()> onClose);
  virtual void BtnOkClick();
  virtual void BtnCancelClick();
  using WindowBase::Hide;
  void Hide() override;
  void OnDisableHook() override;
};

}  // namespace VodoZadud::R3K
