#include "player/components/TapZoneComponent.h"

#include <cstdint>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/physics/MeshCollider.h"
#include "engine/render/Mesh.h"

namespace ZozuVeradi::Components {

namespace {

// The closed box of the zone as a solid hull: 8 corners, 12 outward-facing triangles.
std::shared_ptr<Engine::Mesh> BoxMesh(const std::string& name) {
    const float h = TapZoneComponent::kSize / 2.0f;
    const float d = TapZoneComponent::kDepth / 2.0f;
    const std::vector<Engine::Vector3> corners = {
        {-h, -h, -d}, {h, -h, -d}, {h, h, -d}, {-h, h, -d},
        {-h, -h, d},  {h, -h, d},  {h, h, d},  {-h, h, d},
    };
    const std::vector<int> triangles = {
        0, 2, 1, 0, 3, 2,  // front (z -)
        4, 5, 6, 4, 6, 7,  // back (z +)
        0, 1, 5, 0, 5, 4,  // bottom
        3, 6, 2, 3, 7, 6,  // top
        0, 4, 7, 0, 7, 3,  // left
        1, 2, 6, 1, 6, 5,  // right
    };
    auto mesh = Engine::Mesh::Create(name);
    mesh->SetVertices(corners);
    mesh->SetTriangles(std::span<const int>(triangles), 0, false);
    mesh->RecalculateBounds();
    return mesh;
}

}  // namespace

TapZoneComponent::TapZoneComponent() = default;
TapZoneComponent::~TapZoneComponent() = default;

void TapZoneComponent::CreateMesh() {
    if (meshCollider || !gameObject()) return;
    colliderMesh = BoxMesh(gameObject()->name() + " (tap zone)");
    auto* collider = gameObject()->AddComponent<Engine::MeshCollider>();
    // Convex: the mesh stands for the solid box, hit from either side like a box collider.
    collider->SetConvex(true);
    collider->SetSharedMesh(colliderMesh);
    collider->SetEnabled(false);
    meshCollider = collider;
}

void TapZoneComponent::CreateRenderer() {}

}  // namespace ZozuVeradi::Components
