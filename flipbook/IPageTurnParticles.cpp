#include "flipbook/IPageTurnParticles.h"

#include "engine/core/Transform.h"

namespace FlipBook {

void PageTurnParticles::Play() {
  playing_ = true;
  emitting_ = true;
}

void PageTurnParticles::StopEmitting() {
  emitting_ = false;
  playing_ = false;
}

void PageTurnParticles::StartEmitting() {
  emitting_ = true;
  playing_ = true;
}

void PageTurnParticles::SetLocalPose(const Engine::Vector3& position, const Engine::Vector3& eulerAngles) {
  transform()->SetLocalPosition(position);
  transform()->SetLocalEulerAngles(eulerAngles);
}

}  // namespace FlipBook
