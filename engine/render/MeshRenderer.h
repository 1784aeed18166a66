#pragma once

#include "engine/core/Ref.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/Renderer.h"

namespace Engine {

// Draws the mesh of the MeshFilter on its object: sub-mesh i with sharedMaterials()[i].
// Sub-meshes without a material (and null materials) are not drawn.
class MeshRenderer : public Renderer {
 public:
  MeshRenderer() = default;
  MeshRenderer(const MeshRenderer& other) : Renderer(other) {}
  ENGINE_CLONEABLE(MeshRenderer)

  Bounds bounds() const override;
  void Submit(DrawList& list, const Camera* camera) override;

 private:
  Mesh* FindMesh() const;

  mutable Ref<MeshFilter> filter_;
};

}  // namespace Engine
