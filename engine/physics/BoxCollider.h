#pragma once

#include "engine/physics/Collider.h"

namespace Engine {

// A box of `size` around `center`, both in the object's local space. A size of 0 on one axis
// makes a flat rectangle, hit from both sides.
class BoxCollider : public Collider {
public:
    BoxCollider() = default;
    BoxCollider(const BoxCollider& other) = default;
    ENGINE_CLONEABLE(BoxCollider)

    Vector3 center() const { return center_; }
    void SetCenter(const Vector3& c) {
        center_ = c;
        ShapeChanged();
    }
    Vector3 size() const { return size_; }
    void SetSize(const Vector3& s) {
        size_ = s;
        ShapeChanged();
    }

protected:
    void BuildLocalShape(ColliderShape& local) const override;
    std::uint64_t shapeVersion() const override { return settingsVersion(); }

private:
    Vector3 center_;
    Vector3 size_{1.0f, 1.0f, 1.0f};
};

}  // namespace Engine
