#pragma once
// A ring of dots whose brightness and size run round while it is enabled.

#include <memory>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "foundation/tween/Tween.h"

namespace Engine::UI {
class Image;
}

namespace VodoZadud::Misc {

class Preloader : public Engine::Behaviour {
 public:
  std::vector<Engine::Ref<Engine::UI::Image>> dots;
  float animationTime = 1.0f;
  float minAlpha = 0.0f;
  float maxAplha = 1.0f;
  std::shared_ptr<Tween::Base> animationTween;

  // Poses every dot for the turn fraction f (0..1).
  void Apply(float f);

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace VodoZadud::Misc
