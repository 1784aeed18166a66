#pragma once

#include <memory>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Color32.h"
#include "engine/particles/Particle.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/render/Renderer.h"

namespace Engine {

class Mesh;
class ParticleSystem;

// Draws the live particles of the ParticleSystem on its object with the first shared
// material, in the renderer's sorting order like any other renderer. Each particle is either
// a square facing the camera (Billboard, one unit across at size 1) or a copy of `mesh`
// (Mesh: its first sub-mesh, scaled by the particle's size and turned by its rotation about
// its axis of rotation). Vertex colours are the particle's colour times the mesh's own.
class ParticleSystemRenderer : public Renderer {
 public:
  enum class RenderMode { Billboard, Mesh };

  ParticleSystemRenderer() = default;
  ParticleSystemRenderer(const ParticleSystemRenderer& other);
  ENGINE_CLONEABLE(ParticleSystemRenderer)

  RenderMode renderMode() const { return renderMode_; }
  void SetRenderMode(RenderMode mode) { renderMode_ = mode; }
  const std::shared_ptr<Engine::Mesh>& mesh() const { return mesh_; }
  void SetMesh(std::shared_ptr<Engine::Mesh> mesh) { mesh_ = std::move(mesh); }

  Bounds bounds() const override;
  void Submit(DrawList& list, const Camera* camera) override;
  // Particles move every frame.
  bool cullable() const override { return false; }

  // The geometry of the last Submit, in world space (null before the first).
  const Engine::Mesh* builtMesh() const { return built_.get(); }

 private:
  ParticleSystem* FindSystem() const;
  void Build(const ParticleSystem& system, const Camera* camera);

  RenderMode renderMode_ = RenderMode::Billboard;
  std::shared_ptr<Engine::Mesh> mesh_;
  std::shared_ptr<Engine::Mesh> built_;
  mutable Ref<ParticleSystem> system_;
  // Scratch buffers, kept between frames.
  std::vector<Particle> particles_;
  std::vector<Vector3> positions_;
  std::vector<Color32> colors_;
  std::vector<Vector2> uvs_;
  std::vector<std::uint32_t> indices_;
};

}  // namespace Engine
