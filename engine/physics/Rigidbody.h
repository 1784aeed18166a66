#pragma once

#include "engine/core/Component.h"
#include "engine/math/Vector3.h"

namespace Engine {

// Marks an object as a body of the physics: trigger contacts are reported only for pairs in
// which at least one collider belongs to a body (on its object or an ancestor). The engine
// moves no bodies itself: a body goes where its transform is put, as a kinematic body does.
class Rigidbody : public Component {
public:
    Rigidbody() = default;
    Rigidbody(const Rigidbody& other) = default;
    ENGINE_CLONEABLE(Rigidbody)

    bool isKinematic() const { return isKinematic_; }
    void SetIsKinematic(bool v) { isKinematic_ = v; }
    bool useGravity() const { return useGravity_; }
    void SetUseGravity(bool v) { useGravity_ = v; }
    float mass() const { return mass_; }
    void SetMass(float m) { mass_ = m > 0.0f ? m : mass_; }
    // Off: the body's colliders take part in no contacts.
    bool detectCollisions() const { return detectCollisions_; }
    void SetDetectCollisions(bool v) { detectCollisions_ = v; }

    Vector3 position() const;
    void MovePosition(const Vector3& p);

private:
    bool isKinematic_ = false;
    bool useGravity_ = true;
    float mass_ = 1.0f;
    bool detectCollisions_ = true;
};

}  // namespace Engine
