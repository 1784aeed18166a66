/*
 * Writes a ray as text, origin first and then direction.
 */
#include "engine/render/Ray.h"

#include <ostream>

namespace Engine {

std::ostream& operator<<(std::ostream& os, const Ray& r) {
  return os << "Ray(origin " << r.origin << ", direction " << r.direction << ")";
}

}  // namespace Engine
