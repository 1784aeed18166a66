/*
 * Draws particles with the GL renderer into a 64 by 64 target and checks single pixels read back
 * from it. A test builds a system with OneParticle, steps the app so that a frame is drawn, then
 * turns a world point into a pixel with At and compares its colour through ExpectNear. Changes to
 * particles or materials show only after the next Step.
 */
#include <gtest/gtest.h>

#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemRenderer.h"
#include "tests/engine/render/RenderTestUtil.h"

using namespace Engine;
using namespace RenderTest;

namespace {

class ParticleRenderGL : public RenderFixture {
 protected:
  void SetUp() override { StartRenderer(RenderBackend::GL, 64, 64); }

  // A system holding one still particle of `color` and `size` at `at`, drawn by `material`.
  ParticleSystem* OneParticle(Color32 color, float size, Vector3 at, int sortingOrder) {
    auto* go = GameObject::Create("particles");
    auto* ps = go->AddComponent<ParticleSystem>();
    ps->main.playOnAwake = false;
    ps->main.simulationSpace = ParticleSystemSimulationSpace::World;
    ps->main.startLifetime = 100.0f;
    ps->main.startSpeed = 0.0f;
    ps->main.startSize = size;
    ps->main.startColor = color;
    ps->shape.enabled = false;
    ps->emission.enabled = false;
    // Placed before Emit: with world simulation and no shape, the particle appears where the
    // emitter stands at that moment.
    go->transform()->SetPosition(at);
    ps->Emit(1);
    auto* r = go->AddComponent<ParticleSystemRenderer>();
    Shader* shader = Shader::Find("ZozuVeradi/Particles");
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and would
    // not compile in a function that returns a pointer.
    EXPECT_NE(shader, nullptr);
    r->SetSharedMaterial(Material::Create(shader));
    r->SetSortingOrder(sortingOrder);
    return ps;
  }
};

// Alpha is not compared; the tolerance absorbs rounding in the colour channels.
void ExpectNear(Color32 got, Color32 want, int tol = 3) {
  EXPECT_NEAR(got.r, want.r, tol);
  EXPECT_NEAR(got.g, want.g, tol);
  EXPECT_NEAR(got.b, want.b, tol);
}

Color32 At(const Camera& cam, Vector3 world) {
  const Vector3 s = cam.WorldToScreenPoint(world);
  return ScreenPixel(static_cast<int>(s.x), static_cast<int>(s.y));
}

}  // namespace

TEST_F(ParticleRenderGL, CameraFacingSquaresInSortingOrder) {
  Camera* cam = OrthoCamera(5, Color(0, 0, 0, 1));
  // Made first but sorted above: blue over the right half of red.
  OneParticle({0, 0, 255, 255}, 2.0f, {1, 0, 0}, 1);
  // Red spans x and y from -2 to 2, blue x from 0 to 2 and y from -1 to 1. The last two points
  // below lie outside both squares and must show the background.
  OneParticle({255, 0, 0, 255}, 4.0f, {0, 0, 0}, 0);
  app->Step(1.0f / 60.0f);
  ExpectNear(At(*cam, {-1.5f, 0, 0}), {255, 0, 0, 255});
  ExpectNear(At(*cam, {1.2f, 0.5f, 0}), {0, 0, 255, 255});
  ExpectNear(At(*cam, {0, 3.0f, 0}), {0, 0, 0, 255});
  ExpectNear(At(*cam, {-3.0f, 0, 0}), {0, 0, 0, 255});
}

TEST_F(ParticleRenderGL, MeshParticlesTurnAboutTheirAxis) {
  Camera* cam = OrthoCamera(5, Color(0, 0, 0, 1));
  ParticleSystem* ps = OneParticle({0, 255, 0, 255}, 1.0f, {0, 0, 0}, 0);
  auto* r = ps->GetComponent<ParticleSystemRenderer>();
  // A bar from the origin 2 right and 1 up; a quarter turn about z stands it upright.
  auto bar = Mesh::Create("bar");
  const Vector3 v[] = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}};
  const int tri[] = {0, 1, 2, 0, 2, 3};
  bar->SetVertices(v);
  bar->SetTriangles(tri);
  r->SetRenderMode(ParticleSystemRenderer::RenderMode::Mesh);
  r->SetMesh(bar);
  std::vector<Particle> p(1);
  ps->GetParticles(p);
  p[0].rotation = 90.0f;
  ps->SetParticles(p, 1);
  app->Step(1.0f / 60.0f);
  // The turn maps (x, y) to (-y, x), so the bar now spans x from -1 to 0 and y from 0 to 2. The
  // next point lay inside the unturned bar and must be empty.
  ExpectNear(At(*cam, {-0.5f, 1.5f, 0}), {0, 255, 0, 255});
  ExpectNear(At(*cam, {1.5f, 0.5f, 0}), {0, 0, 0, 255});
  ASSERT_NE(r->builtMesh(), nullptr);
  EXPECT_EQ(r->builtMesh()->vertexCount(), 4);
  // Without particles nothing is drawn.
  ps->Clear();
  app->Step(1.0f / 60.0f);
  ExpectNear(At(*cam, {-0.5f, 1.5f, 0}), {0, 0, 0, 255});
}

TEST_F(ParticleRenderGL, EveryParticleShaderDraws) {
  Camera* cam = OrthoCamera(5, Color(0, 0, 0, 1));
  ParticleSystem* ps = OneParticle({200, 100, 50, 255}, 4.0f, {0, 0, 0}, 0);
  auto* r = ps->GetComponent<ParticleSystemRenderer>();
  for (const char* soft : {"", "Soft"}) {
    for (const char* popup : {"", "Popup"}) {
      for (const char* additive : {"", "Additive"}) {
        // The three loops build eight names, from the plain one to the one with all three parts.
        // On a black background additive blending gives the particle's own colour, so one expected
        // value serves them all.
        const std::string name = std::string("ZozuVeradi/") + soft + "Particles" + popup + additive;
        SCOPED_TRACE(name);
        Shader* shader = Shader::Find(name);
        ASSERT_NE(shader, nullptr);
        r->SetSharedMaterial(Material::Create(shader));
        app->Step(1.0f / 60.0f);
        ExpectNear(At(*cam, {0, 0, 0}), {200, 100, 50, 255});
        ExpectNear(At(*cam, {4, 4, 0}), {0, 0, 0, 255});
      }
    }
  }
}
