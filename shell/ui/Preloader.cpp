/*
 * Runs a wave of brightness and size round a row of dots with one looping tween. OnEnable starts
 * the tween, each update poses the dots through Apply, and OnDisable stops it.
 */
#include "shell/ui/Preloader.h"

#include <cmath>

#include "engine/core/Transform.h"
#include "engine/ui/Image.h"
#include "foundation/tween/Tween.h"

namespace VodoZadud::Misc {

void Preloader::Apply(float f) {
  const float n = static_cast<float>(dots.size());
  for (std::size_t i = 0; i < dots.size(); ++i) {
    Engine::UI::Image* dot = dots[i].Get();
    if (!dot) continue;
    // The cosine is mapped to 0..1. With four dots and f = 0, dot 0 gets 1 and scale 1.25, dot 2
    // gets 0 and scale 0.5. At f = 0.25 the peak is at dot 3. Fractions 0 and 1 give the same
    // pose, so the loop has no visible seam.
    const float a = std::cos(2.0f * 3.14159265358979f * (static_cast<float>(i) / n + f)) * 0.5f + 0.5f;
    Engine::Color c = dot->color();
    c.a = minAlpha + a * (maxAplha - minAlpha);
    dot->SetColor(c);
    const float s = a * 0.75f + 0.5f;
    dot->transform()->SetLocalScale(Engine::Vector3(s, s, 1.0f));
  }
}

void Preloader::OnEnable() {
  if (animationTween) animationTween->Stop();
  animationTween.reset();
  // A turn of no time has nothing to run; a looping tween of 0 s would never yield.
  if (!(animationTime > 0.0f)) {
    Apply(0.0f);
    return;
  }
  Engine::Ref<Preloader> self(this);
  auto tween = Tween::Value(animationTime);
  tween->From(0.0f).To(1.0f).Loop().OnUpdate([self](float f) {
    if (Preloader* p = self.Get()) p->Apply(f);
  });
  animationTween = tween->Start(this);
}

void Preloader::OnDisable() {
  if (animationTween) animationTween->Stop();
  animationTween.reset();
}

}  // namespace VodoZadud::Misc
