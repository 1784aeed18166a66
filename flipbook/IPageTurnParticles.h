#pragma once
// The emitter that sprinkles particles along the turning sheet of the 3D book. The book
// drives it through this interface, so that it knows nothing of the particle system.

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/math/Vector3.h"

namespace Engine {
class ParticleSystem;
class ParticleSystemRenderer;
}  // namespace Engine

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

// Small golden sparkles that leave the outer edge of the turning sheet, drift off it, sink a
// little and fade. An engine particle system and its renderer on the same object do the
// work; they are made on first use (so copies of the book template make their own). The
// emitter's local z runs along the sheet's edge (the book turns it so). While emission is
// off, the system stops playing once its last particle is gone.
class PageTurnParticles : public Engine::Behaviour, public IPageTurnParticles {
 public:
  // Drawn above the book's pages, whose sorting orders the render-order manager hands out
  // from 31999 downward.
  static constexpr int kSortingOrder = 32000;
  // Blended, not added: added light would vanish on the white paper.
  static constexpr const char* kShader = "ZozuVeradi/Particles";

  PageTurnParticles() = default;
  PageTurnParticles(const PageTurnParticles& other) : Engine::Behaviour(other) {}
  ENGINE_CLONEABLE(PageTurnParticles)

  void Play() override;
  void StopEmitting() override;
  void StartEmitting() override;
  bool isEmitting() const override;
  bool isPlaying() const override;
  void SetLocalPose(const Engine::Vector3& position, const Engine::Vector3& eulerAngles) override;

  // The particle system, made and set up on first use (null without an object).
  Engine::ParticleSystem* System();

 private:
  Engine::ParticleSystem* Existing() const;

  mutable Engine::Ref<Engine::ParticleSystem> system_;
  // Poses the book gave since the last Play. The first one of a turn can still be where the
  // last sheet landed (the curl is recomputed after it), so emission waits for the second.
  static constexpr int kPosesBeforeEmitting = 2;
  int poses_ = 0;
};

}  // namespace FlipBook
