/*
 * Animates a progress value and writes it to a label and a slider. A new target stops the running
 * tween and continues from the value reached so far.
 */
#include "shell/ui/ProgressBar.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "foundation/tween/Tween.h"

namespace VodoZadud::Misc {

void ProgressBar::Apply(float value) {
  progress = value;
  // The small addition offsets float rounding: 28.99999 reads as 29%, not 28%.
  if (Engine::Text* t = progressText.Get())
    t->SetText(std::to_string(static_cast<int>(std::floor(progress * 100.0f + 1e-4f))) + "%");
  // At 0.02 the label says 2% while the slider stands at showMinProgress.
  if (Engine::Slider* s = progressSlider.Get()) s->SetValue(std::max(showMinProgress, progress));
}

void ProgressBar::SetProgress(float to, std::function<void()> onComplete, float time) {
  Tween::Stop(Tween::Key(this));
  Engine::Ref<ProgressBar> self(this);
  auto tween = Tween::Value(time);
  tween->From(progress).To(to).OnUpdate([self](float v) {
    if (ProgressBar* bar = self.Get()) bar->Apply(v);
  });
  if (onComplete) tween->OnComplete(std::move(onComplete));
  tween->Start(this);
}

}  // namespace VodoZadud::Misc
