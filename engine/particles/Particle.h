#pragma once

#include <cstdint>

#include "engine/math/Color32.h"
#include "engine/math/Vector3.h"

namespace Engine {

// One live particle, as ParticleSystem::GetParticles hands it out and SetParticles takes it
// back. Positions are in the system's simulation space.
struct Particle {
  Vector3 position;
  // Units per second, without what the velocity-over-lifetime setting adds.
  Vector3 velocity;
  // Seconds; the particle dies when the remaining lifetime reaches 0.
  float startLifetime = 1.0f;
  float remainingLifetime = 1.0f;
  // Degrees about axisOfRotation.
  float rotation = 0.0f;
  Vector3 axisOfRotation{0.0f, 0.0f, 1.0f};
  float startSize = 1.0f;
  Color32 startColor{255, 255, 255, 255};
  // Picks this particle's value of every setting that is random between two constants.
  std::uint32_t randomSeed = 0;

  // 0 at birth, 1 at death.
  float normalizedAge() const {
    if (!(startLifetime > 0.0f)) return 1.0f;
    const float age = 1.0f - remainingLifetime / startLifetime;
    return age < 0.0f ? 0.0f : (age > 1.0f ? 1.0f : age);
  }
};

}  // namespace Engine
