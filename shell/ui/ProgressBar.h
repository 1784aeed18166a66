#pragma once
// A progress bar with its percentage label.

#include <functional>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace Engine {
class Slider;
class Text;
}  // namespace Engine

namespace VodoZadud::Misc {

class ProgressBar : public Engine::Behaviour {
 public:
  Engine::Ref<Engine::Slider> progressSlider;
  Engine::Ref<Engine::Text> progressText;
  // The slider never shows less, so that a started bar is visible.
  float showMinProgress = 0.1f;
  float progress = 0.0f;

  void SetProgress(float to, std::function<void()> onComplete, float time);

 private:
  void Apply(float value);
};

}  // namespace VodoZadud::Misc
