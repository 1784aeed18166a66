#include "engine/physics/BoxCollider.h"

#include <cmath>

namespace Engine {

void BoxCollider::BuildLocalShape(ColliderShape& local) const {
    const Vector3 e(std::fabs(size_.x) * 0.5f, std::fabs(size_.y) * 0.5f, std::fabs(size_.z) * 0.5f);
    local.solid = true;
    local.vertices.clear();
    for (int i = 0; i < 8; ++i)
        local.vertices.push_back(center_ + Vector3(i & 1 ? e.x : -e.x, i & 2 ? e.y : -e.y, i & 4 ? e.z : -e.z));
    // Two triangles per face; the world shape orients their normals outwards.
    static const std::uint32_t kFaces[6][4] = {
        {0, 2, 6, 4}, {1, 5, 7, 3},  // -x, +x
        {0, 4, 5, 1}, {2, 3, 7, 6},  // -y, +y
        {0, 1, 3, 2}, {4, 6, 7, 5},  // -z, +z
    };
    local.triangles.clear();
    for (const auto& f : kFaces) local.triangles.insert(local.triangles.end(), {f[0], f[1], f[2], f[0], f[2], f[3]});
}

}  // namespace Engine
