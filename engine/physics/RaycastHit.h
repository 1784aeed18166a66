#pragma once

#include "engine/core/Ref.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace Engine {

class Collider;
class Rigidbody;
class Transform;

// Where a ray met a collider (world space).
struct RaycastHit {
    Ref<Collider> collider;
    Vector3 point;
    Vector3 normal;
    float distance = 0.0f;
    // Triangle of a mesh collider (index into its triangle list / 3), else -1.
    int triangleIndex = -1;
    // Weights of the triangle corners at the hit (mesh colliders).
    Vector3 barycentricCoordinate;

    Transform* transform() const;
    Rigidbody* rigidbody() const;
};

}  // namespace Engine
