#pragma once
// The emitter that sprinkles particles along the turning sheet of the 3D book. The book
// drives it through this interface so that the particle system can take its place later.

#include "engine/core/Behaviour.h"
#include "engine/math/Vector3.h"

namespace FlipBook {

class IPageTurnParticles {
 public:
  virtual ~IPageTurnParticles() = default;
  // Starts the system (and emission) from the beginning.
  virtual void Play() = 0;
  // Ends emission; particles already out live on.
  virtual void StopEmitting() = 0;
  virtual void StartEmitting() = 0;
  virtual bool isEmitting() const = 0;
  virtual bool isPlaying() const = 0;
  // Where the emitter sits below the book: local position and Euler angles in degrees.
  virtual void SetLocalPose(const Engine::Vector3& position, const Engine::Vector3& eulerAngles) = 0;
};

// The emitter until the particle system exists: it keeps the play and emission state and
// the pose the book gives it, but emission draws nothing yet. Without live particles,
// stopping emission also ends playing.
class PageTurnParticles : public Engine::Behaviour, public IPageTurnParticles {
 public:
  PageTurnParticles() = default;
  PageTurnParticles(const PageTurnParticles& other) : Engine::Behaviour(other) {}
  ENGINE_CLONEABLE(PageTurnParticles)

  void Play() override;
  void StopEmitting() override;
  void StartEmitting() override;
  bool isEmitting() const override { return emitting_; }
  bool isPlaying() const override { return playing_; }
  void SetLocalPose(const Engine::Vector3& position, const Engine::Vector3& eulerAngles) override;

 private:
  bool playing_ = false;
  bool emitting_ = false;
};

}  // namespace FlipBook
