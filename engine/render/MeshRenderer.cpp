/*
 * Finds the mesh through a cached reference to the filter on the same object, then derives world
 * bounds from it or queues its sub-meshes for drawing. Both paths start at FindMesh.
 */
#include "engine/render/MeshRenderer.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/ClipBox.h"
#include "engine/render/DrawList.h"
#include "engine/render/Material.h"

namespace Engine {

Mesh* MeshRenderer::FindMesh() const {
  MeshFilter* f = filter_.Get();
  // A cached filter that now belongs to another object is dropped and looked up again.
  if (!f || f->gameObject() != gameObject()) {
    f = GetComponent<MeshFilter>();
    filter_ = f;
  }
  return f ? f->sharedMesh().get() : nullptr;
}

Bounds MeshRenderer::bounds() const {
  const Mesh* mesh = FindMesh();
  const Matrix4x4& m = transform()->localToWorldMatrix();
  if (!mesh) return Bounds(m.MultiplyPoint3x4(Vector3::zero), Vector3::zero);
  return TransformBounds(m, mesh->bounds());
}

void MeshRenderer::Submit(DrawList& list, const Camera*) {
  const Mesh* mesh = FindMesh();
  if (!mesh || mesh->vertexCount() == 0) return;
  const auto& mats = sharedMaterials();
  // With three sub-meshes and two materials count is 2, so the third is not submitted.
  const int count = std::min(mesh->subMeshCount(), static_cast<int>(mats.size()));
  const Matrix4x4& model = transform()->localToWorldMatrix();
  for (int i = 0; i < count; ++i)
    if (mats[static_cast<std::size_t>(i)]) list.Add(mesh, i, mats[static_cast<std::size_t>(i)].get(), model);
}

}  // namespace Engine
