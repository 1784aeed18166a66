#pragma once
// The store's popup base: the backdrop fades in and the panel follows 0.1 s later; on hiding
// the panel leads and the backdrop follows. Interface input is off while it animates. An
// optional parents' gate is asked before the popup shows.

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/math/Vector3.h"
#include "foundation/formats/Value.h"

namespace Engine {
class AudioClip;
class CanvasGroup;
class EventSystem;
class Transform;
}  // namespace Engine

namespace VodoZadud {

class ParentGateNumbers;
class Preferences;

class BasePopup : public Engine::Behaviour {
 public:
  static constexpr float kAnimationTime = 0.3f;
  static constexpr float kFollowDelay = 0.1f;
  static inline const std::string kTweenTag = "popup";

  // Raised when any store popup starts to show; the edition controller keeps it as its
  // current popup so that the back key can hide it.
  static Engine::Event<BasePopup*>& onShowStarted();

  // The store settings give the sound-effects volume; the process's settings when unset.
  Engine::Ref<Preferences> preferences;
  Engine::Ref<Engine::CanvasGroup> fadeScreen;
  Engine::Ref<Engine::Transform> content;
  Engine::Ref<ParentGateNumbers> parentsGatePopup;
  std::shared_ptr<Engine::AudioClip> popupSound;
  std::function<void()> onClose;
  Engine::Vector3 hidePosition{0.0f, -2048.0f, 0.0f};
  Engine::Vector3 showPosition{0.0f, 0.0f, 0.0f};
  Engine::Ref<Engine::EventSystem> eventSystem;

  // Through the gate when one is set.
  void Show();
  virtual void Hide();
  virtual void Show(std::function<void()> onComplete);
  virtual void Hide(std::function<void()> onComplete);
  virtual void Hide(std::function<void()> onComplete, const std::string& eventName, const MapPtr& hashtable);

  void SendEvent(const std::string& eventName, const MapPtr& hashtable);

 protected:
  float SoundVolume() const;
  void TakeEventSystem();
};

}  // namespace VodoZadud
