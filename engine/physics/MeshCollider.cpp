/*
 * Hands the base class a mesh's vertices and the triangles of its sub-meshes, with a version mixed
 * from the mesh's own counters so that editing the mesh triggers a rebuild just as a setter does.
 */
#include "engine/physics/MeshCollider.h"

#include "engine/render/Mesh.h"

namespace Engine {

std::uint64_t MeshCollider::shapeVersion() const {
    // Mixes the settings with the mesh's own change counters.
    std::uint64_t v = settingsVersion() * 0x9E3779B97F4A7C15ull;
    if (const Mesh* m = mesh_.get()) {
        v ^= (m->vertexVersion() + 0x632BE59BD9B4E019ull) * 0xBF58476D1CE4E5B9ull;
        v ^= (m->indexVersion() + 0x8CB92BA72F3D8DD7ull) * 0x94D049BB133111EBull;
        v ^= static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(m));
    }
    return v;
}

void MeshCollider::BuildLocalShape(ColliderShape& local) const {
    local.solid = convex_;
    local.vertices.clear();
    local.triangles.clear();
    const Mesh* m = mesh_.get();
    if (!m) return;
    local.vertices = m->vertices();
    for (int s = 0; s < m->subMeshCount(); ++s) {
        const auto& idx = m->GetIndices(s);
        // Leftover indices are cut per sub-mesh: 7 indices contribute 6, as a stray one would
        // shift every triangle appended after it.
        local.triangles.insert(local.triangles.end(), idx.begin(), idx.end() - static_cast<std::ptrdiff_t>(idx.size() % 3));
    }
}

}  // namespace Engine
