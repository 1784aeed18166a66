/*
 * Turns the live particles of a system into one mesh in world space and queues it for drawing.
 * Submit finds the system and returns early when there is nothing to draw; otherwise Build refills
 * the scratch vectors and loads them into built_. bounds() reads that same mesh, so it describes
 * the last build and not particles that have moved since.
 */
#include "engine/particles/ParticleSystemRenderer.h"

#include <algorithm>
#include <span>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/math/Quaternion.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/render/Camera.h"
#include "engine/render/DrawList.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace Engine {

namespace {

// The products are formed as int, so 255 * 255 does not overflow, and the division truncates: 200
// times 128 gives 25600 / 255 = 100. A channel of 255 leaves the other factor unchanged.
Color32 Multiply(Color32 a, Color32 b) {
  return {static_cast<std::uint8_t>(a.r * b.r / 255), static_cast<std::uint8_t>(a.g * b.g / 255),
          static_cast<std::uint8_t>(a.b * b.b / 255), static_cast<std::uint8_t>(a.a * b.a / 255)};
}

}  // namespace

// Copies the settings but leaves built_ and system_ empty. A shared built_ would have two
// renderers overwriting each other's geometry; this way the copy creates its own mesh and looks up
// the system on its own object.
ParticleSystemRenderer::ParticleSystemRenderer(const ParticleSystemRenderer& other)
    : Renderer(other), renderMode_(other.renderMode_), mesh_(other.mesh_) {}

ParticleSystem* ParticleSystemRenderer::FindSystem() const {
  ParticleSystem* s = system_.Get();
  // The cached system counts only while it sits on this renderer's own object; otherwise it is
  // looked up again. The result can still be null, which Submit checks.
  if (!s || s->gameObject() != gameObject()) {
    s = GetComponent<ParticleSystem>();
    system_ = s;
  }
  return s;
}

Bounds ParticleSystemRenderer::bounds() const {
  if (built_ && built_->vertexCount() > 0) return built_->bounds();
  return Bounds(transform()->position(), Vector3::zero);
}

void ParticleSystemRenderer::Build(const ParticleSystem& system, const Camera* camera) {
  const int count = system.particleCount();
  particles_.resize(static_cast<std::size_t>(count));
  system.GetParticles(particles_);
  positions_.clear();
  colors_.clear();
  uvs_.clear();
  indices_.clear();

  const bool local = system.main.simulationSpace == ParticleSystemSimulationSpace::Local;
  const Matrix4x4& toWorld = transform()->localToWorldMatrix();
  const Quaternion emitterRotation = transform()->rotation();

  const Engine::Mesh* shape = renderMode_ == RenderMode::Mesh ? mesh_.get() : nullptr;
  // A mesh with no vertices or no sub-mesh is treated like no mesh at all, so the particles fall
  // back to camera-facing squares.
  if (shape && (shape->vertexCount() == 0 || shape->subMeshCount() == 0)) shape = nullptr;
  if (shape) {
    const std::vector<Vector3>& v = shape->vertices();
    const std::vector<Color32>& c = shape->colors32();
    const std::vector<Vector2> uv = shape->GetUVs(0);
    const std::vector<std::uint32_t>& tri = shape->GetIndices(0);
    const std::size_t n = v.size();
    positions_.reserve(n * particles_.size());
    indices_.reserve(tri.size() * particles_.size());
    for (const Particle& p : particles_) {
      const Vector3 at = local ? toWorld.MultiplyPoint3x4(p.position) : p.position;
      Quaternion turn = Quaternion::AngleAxis(p.rotation, p.axisOfRotation);
      // The particle's own turn applies first and the emitter's rotation second, because the axis
      // of rotation is given in emitter space. The emitter's scale reaches the particle's position
      // through toWorld but not its size.
      if (local) turn = emitterRotation * turn;
      const float size = system.GetCurrentSize(p);
      const Color32 tint = system.GetCurrentColor(p);
      // Offset of this particle's first vertex in the shared buffers. With a 24-vertex mesh the
      // third particle has base 48, so its index 5 becomes 53.
      const auto base = static_cast<std::uint32_t>(positions_.size());
      for (std::size_t i = 0; i < n; ++i) {
        positions_.push_back(at + turn * (v[i] * size));
        // Meshes may carry fewer colours or UVs than vertices. The fallbacks keep all three arrays
        // the same length.
        colors_.push_back(i < c.size() ? Multiply(c[i], tint) : tint);
        uvs_.push_back(i < uv.size() ? uv[i] : Vector2(0.0f, 0.0f));
      }
      for (std::size_t i = 0; i + 2 < tri.size(); i += 3) {
        // Once base is added, an index past n would reach into the next particle's vertices or
        // beyond the buffer, so the whole triangle is dropped.
        if (tri[i] >= n || tri[i + 1] >= n || tri[i + 2] >= n) continue;
        for (std::size_t k = 0; k < 3; ++k) indices_.push_back(base + tri[i + k]);
      }
    }
  } else {
    // Camera-facing squares: the camera's right and up, else the world's.
    Vector3 right = Vector3::right;
    Vector3 up = Vector3::up;
    Vector3 facing = Vector3::forward;
    if (camera && camera->transform()) {
      right = camera->transform()->right();
      up = camera->transform()->up();
      facing = camera->transform()->forward();
    }
    const Vector2 corners[4] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    const Vector2 cornerUV[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const Particle& p : particles_) {
      const Vector3 at = local ? toWorld.MultiplyPoint3x4(p.position) : p.position;
      const float size = system.GetCurrentSize(p);
      const Color32 tint = system.GetCurrentColor(p);
      // Spinning about the viewing direction keeps the square in the camera's plane. At size 2 the
      // corners lie 1 unit from the centre along r and u.
      const Quaternion spin = Quaternion::AngleAxis(p.rotation, facing);
      const Vector3 r = spin * right * size;
      const Vector3 u = spin * up * size;
      const auto base = static_cast<std::uint32_t>(positions_.size());
      for (int i = 0; i < 4; ++i) {
        positions_.push_back(at + r * corners[i].x + u * corners[i].y);
        colors_.push_back(tint);
        uvs_.push_back(cornerUV[i]);
      }
      for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) indices_.push_back(base + i);
    }
  }

  // The mesh is created once and refilled afterwards, so builtMesh() keeps returning the same
  // pointer from the first build on.
  if (!built_) {
    built_ = Engine::Mesh::Create("particles");
    built_->MarkDynamic();
  }
  built_->Clear();
  built_->SetVertices(positions_);
  built_->SetColors(std::span<const Color32>(colors_));
  built_->SetUVs(0, std::span<const Vector2>(uvs_));
  built_->SetTriangles(std::span<const std::uint32_t>(indices_), 0, true);
}

void ParticleSystemRenderer::Submit(DrawList& list, const Camera* camera) {
  ParticleSystem* system = FindSystem();
  const std::shared_ptr<Material> material = sharedMaterial();
  if (!system || !material || system->particleCount() == 0) return;
  Build(*system, camera);
  if (built_->vertexCount() == 0) return;
  // The vertices are already in world space; passing the object's matrix here would transform them
  // twice.
  list.Add(built_.get(), 0, material.get(), Matrix4x4::identity);
}

}  // namespace Engine
