#pragma once
// The processing overlay: while it is up no interface input reaches any canvas.

#include <cstdint>
#include <functional>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace Engine {
class CanvasGroup;
class EventSystem;
}  // namespace Engine

namespace VodoZadud::Misc {

class LoadingScreen : public Engine::Behaviour {
 public:
  static constexpr float kFadeTime = 0.25f;
  static inline const std::string kTweenTag = "opacity";

  Engine::Ref<Engine::CanvasGroup> canvasGroup;
  Engine::Ref<Engine::EventSystem> _eventSystem;
  std::int32_t _visibleCounter = 0;
  // Read by the action graph to hold swipes.
  bool isShow = false;

  void Show(std::function<void()> onComplete = nullptr);
  void Hide(float time = kFadeTime, float delay = 0.0f);
  void FadeCanvas(float targetOpacity, std::function<void()> onComplete, float time, float delay);

 private:
  void Down();
};

}  // namespace VodoZadud::Misc
