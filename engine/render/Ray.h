#pragma once

#include <iosfwd>

#include "engine/math/Vector3.h"

namespace Engine {

// A half-line from origin along a unit direction (world space).
struct Ray {
  Vector3 origin;
  Vector3 direction{0.0f, 0.0f, 1.0f};

  Ray() = default;
  // The direction is normalised.
  Ray(const Vector3& origin_, const Vector3& direction_) : origin(origin_), direction(direction_.normalized()) {}

  Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

std::ostream& operator<<(std::ostream& os, const Ray& r);

}  // namespace Engine
