/*
 * Declares an overlay that fades in over 0.3 s and out over 0.4 s, with an optional callback for
 * the end of each fade.
 */
#pragma once
// The full-screen loading overlay.

#include <functional>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace Engine {
class CanvasGroup;
}

class LoadingScreenVeru : public Engine::Behaviour {
 public:
  static constexpr float kShowTime = 0.3f;
  static constexpr float kHideTime = 0.4f;

  Engine::Ref<Engine::CanvasGroup> canvasGroup;

  void Show(std::function<void()> onComplete = nullptr);
  void Hide(std::function<void()> onComplete = nullptr);

 private:
  void Fade(float to, float time, std::function<void()> done);
};
