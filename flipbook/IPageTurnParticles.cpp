/*
 * Throws sparkles off the edge of a turning page through a particle system made on demand on the
 * emitter's own object. Play restarts that system with emission held back, and the poses that
 * follow both move the emitter and count towards releasing it. Stopping, posing and the state
 * queries use a system only if it exists, while Play and StartEmitting make one when needed. The
 * pose count ties these calls together, and only Play resets it.
 */
#include "flipbook/IPageTurnParticles.h"

#include <cstdint>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture2D.h"
#include "flipbook/Cover.h"
#include "player/components/ParticlesComponent.h"

namespace FlipBook {

namespace {

constexpr std::uint32_t kTurnSeed = 0x70a9e;

// The look of the sparkles, in world units and seconds (the book is drawn 7.5 times its
// own size, which scales the emitter's box but not the particles).
void SetUp(Engine::ParticleSystem& ps) {
  ps.main.playOnAwake = false;
  ps.main.loop = true;
  ps.main.duration = 1.0f;
  ps.main.maxParticles = 300;
  ps.main.simulationSpace = Engine::ParticleSystemSimulationSpace::World;
  ps.main.scalingMode = Engine::ParticleSystemScalingMode::Hierarchy;
  ps.main.startLifetime = Engine::MinMaxCurve::Between(0.5f, 1.0f);
  ps.main.startSpeed = Engine::MinMaxCurve::Between(2.0f, 5.0f);
  ps.main.startSize = Engine::MinMaxCurve::Between(0.8f, 1.6f);
  ps.main.startRotation = Engine::MinMaxCurve::Between(0.0f, 360.0f);
  ps.main.startColor = Engine::Color32(255, 200, 70, 255);

  // A thin box along the sheet's outer edge, sparkling off it every way.
  ps.shape.enabled = true;
  ps.shape.shapeType = Engine::ParticleSystemShapeType::Box;
  ps.shape.scale = Engine::Vector3(0.02f, 0.02f, Cover::PAGE_HEIGHT * 0.9f);
  ps.shape.randomDirectionAmount = 1.0f;

  ps.emission.enabled = true;
  // At 60 a second and a lifetime of at most one second, about 60 particles are out at once, well
  // under the limit of 300.
  ps.emission.rateOverTime = 60.0f;
  ps.emission.bursts.clear();

  ps.forceOverLifetime.enabled = true;
  ps.forceOverLifetime.space = Engine::ParticleSystemSimulationSpace::World;
  ps.forceOverLifetime.y = -2.0f;

  ps.rotationOverLifetime.enabled = true;
  ps.rotationOverLifetime.z = Engine::MinMaxCurve::Between(-3.0f, 3.0f);

  ps.colorOverLifetime.enabled = true;
  // The second list pairs alpha with time: opaque at 15 percent of a particle's life, 0.8 at 60
  // percent and 0 at both ends, so nothing pops in or out.
  ps.colorOverLifetime.color.SetKeys({{Engine::Color(1.0f, 1.0f, 1.0f, 1.0f), 0.0f}, {Engine::Color(1.0f, 0.85f, 0.6f, 1.0f), 1.0f}},
                                     {{0.0f, 0.0f}, {1.0f, 0.15f}, {0.8f, 0.6f}, {0.0f, 1.0f}});
  ps.sizeOverLifetime.enabled = true;
  ps.sizeOverLifetime.size = Engine::MinMaxCurve::LineFromTo(1.0f, 0.3f);
}

}  // namespace

Engine::ParticleSystem* PageTurnParticles::Existing() const {
  Engine::ParticleSystem* s = system_.Get();
  // A cached system counts only while it sits on this object; otherwise the component is looked up
  // again and the result cached, even when null.
  if (!s || s->gameObject() != gameObject()) {
    s = gameObject() ? gameObject()->GetComponent<Engine::ParticleSystem>() : nullptr;
    system_ = s;
  }
  return s;
}

Engine::ParticleSystem* PageTurnParticles::System() {
  if (Engine::ParticleSystem* s = Existing()) return s;
  if (!gameObject()) return nullptr;
  auto* s = gameObject()->AddComponent<Engine::ParticleSystem>();
  // Only a system made here gets this look; one that Existing finds on the object keeps its own
  // settings.
  SetUp(*s);
  auto* r = gameObject()->GetComponent<Engine::ParticleSystemRenderer>();
  if (!r) r = gameObject()->AddComponent<Engine::ParticleSystemRenderer>();
  r->SetRenderMode(Engine::ParticleSystemRenderer::RenderMode::Billboard);
  r->SetSortingOrder(kSortingOrder);
  if (Engine::Shader* shader = Engine::Shader::Find(kShader)) {
    auto material = Engine::Material::Create(shader);
    if (auto texture = ZozuVeradi::Components::ParticlesComponent::DefaultTexture()) material->SetMainTexture(texture);
    r->SetSharedMaterial(material);
  }
  system_ = s;
  return s;
}

void PageTurnParticles::Play() {
  if (Engine::ParticleSystem* s = System()) {
    s->Stop();
    // Every turn throws the same sparkles, however long the book ran before it.
    s->SetRandomSeed(kTurnSeed);
    s->Play();
    // Nothing leaves the emitter before the book has put it on the new sheet.
    s->emission.enabled = false;
    poses_ = 0;
  }
}

void PageTurnParticles::StopEmitting() {
  if (Engine::ParticleSystem* s = Existing()) s->Stop();
}

void PageTurnParticles::StartEmitting() {
  if (Engine::ParticleSystem* s = System(); s && !s->isEmitting()) {
    s->Play();
    // The count carries on from the last Play: after a stop in mid-turn it is still 2 and sparkles
    // resume at once, while before the second pose they stay held back.
    s->emission.enabled = poses_ >= kPosesBeforeEmitting;
  }
}

bool PageTurnParticles::isEmitting() const {
  const Engine::ParticleSystem* s = Existing();
  return s && s->isEmitting();
}

bool PageTurnParticles::isPlaying() const {
  const Engine::ParticleSystem* s = Existing();
  return s && s->isPlaying();
}

void PageTurnParticles::SetLocalPose(const Engine::Vector3& position, const Engine::Vector3& eulerAngles) {
  transform()->SetLocalPosition(position);
  transform()->SetLocalEulerAngles(eulerAngles);
  if (poses_ < kPosesBeforeEmitting) ++poses_;
  // The count stops at 2, so after Play the first pose leaves emission off and the second and
  // later ones turn it on.
  if (Engine::ParticleSystem* s = Existing()) s->emission.enabled = poses_ >= kPosesBeforeEmitting;
}

}  // namespace FlipBook
