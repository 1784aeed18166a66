/*
 * Tweens a book node's local rotation: Rotate creates the tween, Init finds the node and prepares
 * the angles, and Apply writes each step.
 */
#include "player/hud/TweenRotate.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "player/tree/BaseBehaviour.h"

namespace ZozuVeradi {

namespace {
constexpr const char* kTargetLost = "target is null on TweenRotate";
}

std::shared_ptr<TweenRotate> TweenRotate::Rotate(BaseBehaviour* target, float time, float delay) {
  auto t = std::make_shared<TweenRotate>();
  t->Target(Tween::Key(target));
  t->time = std::max(time, 0.0f);
  // Starts below zero by the delay: 0.3 gives -0.3.
  t->runningTime = -delay;
  return t;
}

TweenRotate& TweenRotate::DisableAngleFixing() {
  disableFixing = true;
  return *this;
}

void TweenRotate::Init() {
  Engine::Transform* tr = transform.Get();
  node = tr ? tr->gameObject()->GetComponent<BaseBehaviour>() : nullptr;
  BaseBehaviour* n = node.Get();
  if (!n) {
    Engine::Log::Info(kTargetLost);
    Stop();
    return;
  }
  // Must come before the angle fixing, which works on start and end per axis. From 10 to 350 the
  // turn is then 20 degrees, not 340.
  TweenVector3::Init(n->localRotation());
  if (!disableFixing) {
    Tween::TweenRotate::FixAngles(start.x, end.x);
    Tween::TweenRotate::FixAngles(start.y, end.y);
    Tween::TweenRotate::FixAngles(start.z, end.z);
  }
}

void TweenRotate::Apply() {
  BaseBehaviour* n = node.Get();
  if (!n) {
    // The node is gone; the tween runs out on its own.
    Engine::Log::Info(kTargetLost);
    return;
  }
  TweenVector3::Apply(n->localRotation());
  n->SetLocalRotation(valueVector3);
}

void TweenRotate::Reset() {
  TweenVector3::Reset();
  // A reused tween takes the shorter way again unless told otherwise.
  disableFixing = false;
}

}  // namespace ZozuVeradi
