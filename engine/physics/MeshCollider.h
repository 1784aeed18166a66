#pragma once

#include <memory>

#include "engine/physics/Collider.h"

namespace Engine {

class Mesh;

// The triangles of a mesh (all sub-meshes). Without `convex` each triangle is hit only from
// its front, the side Cross(b - a, c - a) points to; a mesh that lists every triangle in both
// windings is hit from both sides. With `convex` the mesh counts as the solid it encloses
// (flat meshes are hit from both sides) and can be a trigger volume. The mesh is shared and
// read whenever it changed.
class MeshCollider : public Collider {
public:
    MeshCollider() = default;
    MeshCollider(const MeshCollider& other) = default;
    ENGINE_CLONEABLE(MeshCollider)

    const std::shared_ptr<Mesh>& sharedMesh() const { return mesh_; }
    void SetSharedMesh(std::shared_ptr<Mesh> mesh) {
        mesh_ = std::move(mesh);
        ShapeChanged();
    }
    bool convex() const { return convex_; }
    void SetConvex(bool v) {
        convex_ = v;
        ShapeChanged();
    }

protected:
    void BuildLocalShape(ColliderShape& local) const override;
    std::uint64_t shapeVersion() const override;

private:
    std::shared_ptr<Mesh> mesh_;
    bool convex_ = false;
};

}  // namespace Engine
