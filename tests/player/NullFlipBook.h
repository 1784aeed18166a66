/*
 * Answers flip-book calls with empty bodies or fixed values: null for materials and the camera,
 * false for processing, 0 for the counters. Nothing is stored between calls, so they may come in
 * any order and a setter has no effect on what a getter returns.
 */
#pragma once
// A 3D book that does nothing: test doubles derive from it and override only what they watch.
// Openings and page turns never complete unless a double says so.

#include <functional>
#include <memory>

#include "engine/core/Behaviour.h"
#include "player/switch/IFlipBook.h"

namespace booktest {

// Being a Behaviour lets a double sit on a game object as a component while it is used through
// IFlipBook.
class NullFlipBook : public Engine::Behaviour, public ZozuVeradi::IFlipBook {
 public:
  void SetPlayer(ZozuVeradi::Player*) override {}
  void SetRaycasterScene(ZozuVeradi::Scene*) override {}
  // The book reports itself idle even right after OpenBook or FlipPage, so a double that plays a
  // turn over several frames has to override this as well.
  bool processing() const override { return false; }
  std::shared_ptr<Engine::Material> defaultLeftPage() const override { return nullptr; }
  std::shared_ptr<Engine::Material> defaultRightPage() const override { return nullptr; }
  // The callback is discarded without being called; a double that lets an opening finish must keep
  // it and run it.
  void OpenBook(int, std::shared_ptr<Engine::Material>, std::shared_ptr<Engine::Material>,
                std::function<void()>) override {}
  void FlipPage(int, FlipSide, std::shared_ptr<Engine::Material>, std::shared_ptr<Engine::Material>,
                std::shared_ptr<Engine::Material>, std::shared_ptr<Engine::Material>,
                std::function<void()>) override {}
  void SetLeftPage(std::shared_ptr<Engine::Material>) override {}
  void SetRightPage(std::shared_ptr<Engine::Material>) override {}
  void UpdatePages() override {}
  void CompleteFlippingByHand() override {}
  Engine::Camera* RayCamera() const override { return nullptr; }
  void SetCameraTarget(const Engine::Vector3&, const Engine::Quaternion&) override {}
  // Raising leaves FreezeMoveByHand at 0, so a double that checks the balance of raises and lowers
  // needs its own counter behind all three methods.
  void RaiseFreezeMoveByHand() override {}
  void LowerFreezeMoveByHand() override {}
  int FreezeMoveByHand() const override { return 0; }
  void RaiseCameraMoving() override {}
  void LowerCameraMoving() override {}
  int CameraMoving() const override { return 0; }
  void SetCoverLeft(std::shared_ptr<Engine::Texture>) override {}
  void SetCoverRight(std::shared_ptr<Engine::Texture>) override {}
  void SetCoverInsideLeft(std::shared_ptr<Engine::Texture>) override {}
  void SetCoverInsideRight(std::shared_ptr<Engine::Texture>) override {}
  void SetCoverBinding(std::shared_ptr<Engine::Texture>) override {}
  void SetPageSide(std::shared_ptr<Engine::Texture>) override {}
  void SetBackground(std::shared_ptr<Engine::Texture>) override {}
  void SetTable(std::shared_ptr<Engine::Texture>) override {}
  void SetFloor(std::shared_ptr<Engine::Texture>) override {}
};

}  // namespace booktest
