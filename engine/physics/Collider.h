#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/math/Bounds.h"
#include "engine/math/Vector3.h"
#include "engine/physics/RaycastHit.h"
#include "engine/render/Ray.h"

namespace Engine {

class Rigidbody;

// A convex part of a collider in world space, as the contact test sees it.
struct ConvexPiece {
    std::vector<Vector3> points;
    // Distinct face normals and edge directions (unit length).
    std::vector<Vector3> normals;
    std::vector<Vector3> edges;
    Bounds bounds;
};

// World-space geometry of a collider: triangles for ray casts and convex pieces for contacts.
struct ColliderShape {
    std::vector<Vector3> vertices;
    std::vector<std::uint32_t> triangles;
    // Solid: a ray is stopped by the first surface it enters and a ray from inside misses.
    // Otherwise triangles are one-sided (front where Cross(b - a, c - a) points).
    bool solid = true;
    // Solid shapes without volume (a flat box or hull) are hit from both sides.
    bool flat = false;
    // Per triangle: unit normal, pointing outwards for solid shapes.
    std::vector<Vector3> faceNormals;
    std::vector<ConvexPiece> pieces;
    Bounds bounds;
    bool empty() const { return triangles.empty(); }
};

// Base of the shapes that ray casts hit and that report trigger contacts. Shapes follow their
// transform (position, rotation and scale of the whole hierarchy).
class Collider : public Behaviour {
public:
    ~Collider() override;

    bool isTrigger() const { return isTrigger_; }
    void SetIsTrigger(bool v) { isTrigger_ = v; }

    // World-space bounding box (empty at the object's position when the shape is empty).
    Bounds bounds() const;
    // The body this collider belongs to (on its object or an ancestor), or nullptr.
    Rigidbody* attachedRigidbody() const;
    // This collider alone; true with the nearest hit within maxDistance.
    bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, bool hitBackfaces = false) const;

    // The current world geometry (rebuilt when the transform or the shape changed).
    const ColliderShape& shape() const;

    // Every collider that exists, in creation order.
    static const std::vector<Collider*>& all();

protected:
    Collider();
    Collider(const Collider& other);
    // Fills the shape in the collider's local space (vertices, triangles, solid, and for
    // solid shapes one piece holding all vertices; otherwise one piece per triangle is made).
    virtual void BuildLocalShape(ColliderShape& local) const = 0;
    // A number that changes whenever the local shape does.
    virtual std::uint64_t shapeVersion() const = 0;
    // Subclasses call this when their settings change.
    void ShapeChanged() { ++settingsVersion_; }
    std::uint64_t settingsVersion() const { return settingsVersion_; }

private:
    bool isTrigger_ = false;
    std::uint64_t settingsVersion_ = 1;
    mutable ColliderShape world_;
    mutable std::uint64_t cachedTransform_ = ~std::uint64_t{0};
    mutable std::uint64_t cachedShape_ = ~std::uint64_t{0};
};

}  // namespace Engine
