#pragma once
// The shell's popup: a dimming backdrop fades in while the panel slides up from below. Shown
// popups stack in the UI registry so that the newest one is closed first.

#include <functional>
#include <memory>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/math/Vector3.h"
#include "foundation/tween/Tween.h"

namespace Engine {
class AudioClip;
class CanvasGroup;
class EventSystem;
class RectTransform;
}  // namespace Engine

class BasePopup : public Engine::Behaviour {
 public:
  static constexpr float kFadeTime = 0.3f;

  Engine::Ref<Engine::CanvasGroup> fadeScreen;
  Engine::Ref<Engine::RectTransform> content;
  bool canShowParentalGateBeforeShow = false;
  std::shared_ptr<Engine::AudioClip> popupSound;
  std::function<void()> onClose;
  Engine::Vector3 _hidePosition{0.0f, -2048.0f, 0.0f};
  Engine::Vector3 _showPosition{0.0f, 0.0f, 0.0f};
  std::shared_ptr<Tween::Base> _popupFade;
  std::shared_ptr<Tween::Base> _popupMove;
  Engine::Ref<Engine::EventSystem> _eventSystem;

  void Show() { Show(nullptr); }
  void Hide() { Hide([] {}, 0.0f); }
  virtual void Show(std::function<void()> onComplete);
  virtual void Hide(std::function<void()> onComplete, float delayMove);

 protected:
  void ShowAction(std::function<void()> onComplete);
  void ToggleEventSystem(bool toggle);

 private:
  void Animate(float alpha, float y, float delayMove, std::function<void()> done);
  void KillTweens();
};

// The no-connection popup; it is a plain shell popup.
class ConnectionErrorPopup : public BasePopup {};
