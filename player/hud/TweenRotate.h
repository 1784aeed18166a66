#pragma once
// Turns a book node's local Euler angles (in the book's own rotation convention) the shorter
// way round on each axis unless angle fixing is disabled. The scene switch's reveal and
// conceal animations and the transform action use it.

#include <memory>

#include "engine/core/Ref.h"
#include "foundation/tween/Tween.h"

namespace ZozuVeradi {

class BaseBehaviour;

class TweenRotate : public Tween::Vector3Fluent<TweenRotate> {
 public:
  TweenRotate() = default;

  // A new, not yet started tween of target's node: duration max(time, 0), after `delay`.
  static std::shared_ptr<TweenRotate> Rotate(BaseBehaviour* target, float time, float delay = 0.0f);

  TweenRotate& DisableAngleFixing();

  void Init() override;
  void Apply() override;
  void Reset() override;

  bool disableFixing = false;
  Engine::Ref<BaseBehaviour> node;
};

}  // namespace ZozuVeradi
