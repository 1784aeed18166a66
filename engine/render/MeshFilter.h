#pragma once

#include <memory>

#include "engine/core/Component.h"
#include "engine/render/Mesh.h"

namespace Engine {

// Hands a mesh to the MeshRenderer of the same object. Copies share the mesh.
class MeshFilter : public Component {
 public:
  MeshFilter() = default;
  explicit MeshFilter(std::shared_ptr<Mesh> mesh) : mesh_(std::move(mesh)) {}
  MeshFilter(const MeshFilter& other) : Component(other), mesh_(other.mesh_) {}
  ENGINE_CLONEABLE(MeshFilter)

  const std::shared_ptr<Mesh>& sharedMesh() const { return mesh_; }
  void SetSharedMesh(std::shared_ptr<Mesh> mesh) { mesh_ = std::move(mesh); }
  // The same mesh as sharedMesh (meshes are not copied per object).
  const std::shared_ptr<Mesh>& mesh() const { return mesh_; }
  void SetMesh(std::shared_ptr<Mesh> mesh) { mesh_ = std::move(mesh); }

 private:
  std::shared_ptr<Mesh> mesh_;
};

}  // namespace Engine
