/*
 * Drives a page-turn sparkle emitter through an Engine::App and checks when it emits, where its
 * particles start and what a clone shares. Make builds the component on a child of a scaled
 * holder, and Frames then steps the app at 1/60 s, so time passes only when a test asks for it.
 * Play arms the emitter, but poses passed to SetLocalPose decide when sparkles appear, so the
 * order of those calls matters in the first test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "flipbook/IPageTurnParticles.h"

using FlipBook::PageTurnParticles;

namespace {

class PageTurnParticlesTest : public ::testing::Test {
 protected:
  // The holder's scale of 7.5 is what separates local lengths from world lengths in the edge test,
  // and the parent gives the copy test a whole hierarchy to clone.
  PageTurnParticles* Make() {
    auto* holder = Engine::GameObject::Create("BookHolder");
    holder->transform()->SetLocalScale({7.5f, 7.5f, 7.5f});
    auto* go = Engine::GameObject::Create("FlipParticles", holder->transform());
    return go->AddComponent<PageTurnParticles>();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) app.Step(1.0f / 60.0f);
  }
  Engine::App app;
};

}  // namespace

TEST_F(PageTurnParticlesTest, EmitsSparklesWhileTheSheetTurns) {
  PageTurnParticles* p = Make();
  EXPECT_FALSE(p->isPlaying());
  EXPECT_FALSE(p->isEmitting());
  p->Play();
  EXPECT_TRUE(p->isPlaying());
  EXPECT_TRUE(p->isEmitting());
  Engine::ParticleSystem* ps = p->System();
  ASSERT_NE(ps, nullptr);
  Frames(5);
  EXPECT_EQ(ps->particleCount(), 0) << "nothing before the book poses the emitter";
  // The first pose of a turn may be the last sheet's: still nothing.
  p->SetLocalPose({-3, 0, 0}, {0, 0, 0});
  Frames(5);
  EXPECT_EQ(ps->particleCount(), 0);
  // The second pose after Play releases the sparkles; 30 frames are half a second of emission.
  p->SetLocalPose({0, 0, 0}, {0, 0, 0});
  Frames(30);
  const int during = ps->particleCount();
  EXPECT_GT(during, 10);

  p->StopEmitting();
  EXPECT_FALSE(p->isEmitting());
  EXPECT_TRUE(p->isPlaying()) << "the sparkles in the air live on";
  Frames(2);
  EXPECT_LE(ps->particleCount(), during);
  // With the two frames before, about 1.5 s pass, which must outlast the longest-lived sparkle.
  // isPlaying turns false only once none is left.
  Frames(90);
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_FALSE(p->isPlaying());

  // No new pose is given here, so the poses already received still count after a stop.
  p->StartEmitting();
  EXPECT_TRUE(p->isEmitting());
  Frames(10);
  EXPECT_GT(ps->particleCount(), 0);
  // Play starts over while emitting.
  p->Play();
  EXPECT_TRUE(p->isEmitting());
}

TEST_F(PageTurnParticlesTest, SparklesStartAlongTheEdgeInWorldSpace) {
  PageTurnParticles* p = Make();
  p->SetLocalPose({1, 0, 0}, {0, 90, 0});
  EXPECT_EQ(p->transform()->localPosition(), Engine::Vector3(1, 0, 0));
  p->Play();
  Engine::ParticleSystem* ps = p->System();
  // A fixed seed makes the spread repeatable; the lower bound on the reach depends on where the
  // samples fall.
  ps->SetRandomSeed(3);
  ps->Emit(50);
  std::vector<Engine::Particle> live(static_cast<std::size_t>(ps->particleCount()));
  live.resize(static_cast<std::size_t>(ps->GetParticles(live)));
  ASSERT_EQ(live.size(), 50u);
  // The edge (local z) of the emitter turned a quarter about y runs along the world's x, 7.5
  // times its local length; the box is thin across it.
  const Engine::Vector3 centre = p->transform()->position();
  float along = 0.0f;
  for (const Engine::Particle& q : live) {
    const Engine::Vector3 d = q.position - centre;
    EXPECT_LT(std::abs(d.z), 0.1f);
    EXPECT_LT(std::abs(d.y), 0.1f);
    along = std::max(along, std::abs(d.x));
  }
  // The upper bound is half the scaled edge, 4.5 * 0.9 * 7.5 / 2 = 15.19. Without the holder's
  // scale the half length would be 2.03, so passing 5 shows that the scale is applied.
  EXPECT_GT(along, 5.0f);
  EXPECT_LE(along, 4.5f * 0.9f * 7.5f * 0.5f + 1e-3f);

  auto* r = p->GetComponent<Engine::ParticleSystemRenderer>();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->sortingOrder(), PageTurnParticles::kSortingOrder);
  EXPECT_EQ(r->renderMode(), Engine::ParticleSystemRenderer::RenderMode::Billboard);
  ASSERT_TRUE(r->sharedMaterial() && r->sharedMaterial()->shader());
  EXPECT_EQ(r->sharedMaterial()->shader()->name(), PageTurnParticles::kShader);
  ASSERT_TRUE(r->sharedMaterial()->mainTexture());
  EXPECT_EQ(r->sharedMaterial()->mainTexture()->name(), "Textures/default_particle");
}

TEST_F(PageTurnParticlesTest, CopiesMakeTheirOwnSystem) {
  PageTurnParticles* p = Make();
  p->Play();
  // The original already has its system when it is cloned, so a copied pointer would show up as a
  // shared system.
  Engine::GameObject* copy = Engine::Instantiate(p->transform()->parent()->gameObject());
  auto* other = copy->transform()->GetChild(0)->GetComponent<PageTurnParticles>();
  ASSERT_NE(other, nullptr);
  Engine::ParticleSystem* theirs = other->System();
  ASSERT_NE(theirs, nullptr);
  EXPECT_NE(theirs, p->System());
  EXPECT_EQ(theirs->gameObject(), other->gameObject());
}
