#pragma once
// A single control that fades in and out and hides whenever a book-scene change starts.

#include <functional>

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"

namespace Engine {
class CanvasGroup;
}

class BaseUIElement : public Engine::Behaviour {
 public:
  static inline const std::string kFadeTag = "fade_out";
  static constexpr float kHideTime = 0.5f;

  // Raised by the scene manager when a book-scene change starts; every element that has
  // started hides on it.
  static Engine::Event<>& onStartSceneChange();

  Engine::Ref<Engine::CanvasGroup> canvasGroup;

  virtual void Show(float fadeOutTime, std::function<void()> onComplete);
  virtual void Hide(float fadeInTime, std::function<void()> onComplete);
  void Hide() { Hide(kHideTime, nullptr); }
  void SetActiveRaycast(bool value);

  void Start() override;
  void OnDestroy() override;

 private:
  void FadeOut(float time, std::function<void()> onComplete);
  void FadeIn(float time, std::function<void()> onComplete);
  Engine::EventHandle sceneChange_{};
};
