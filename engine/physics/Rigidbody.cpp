/*
 * Reads and writes a body's position directly through its Transform; without one, reads give zero
 * and moves do nothing.
 */
#include "engine/physics/Rigidbody.h"

#include "engine/core/Transform.h"

namespace Engine {

Vector3 Rigidbody::position() const { return transform() ? transform()->position() : Vector3::zero; }

void Rigidbody::MovePosition(const Vector3& p) {
    if (Transform* t = transform()) t->SetPosition(p);
}

}  // namespace Engine
