/*
 * Exercises the particles component through the book tree: a test turns a value table into a
 * one-page book, shows the page, finds the component on node 10 and checks the particle system,
 * renderer and mesh it set up. Timed behaviour is driven by hand with Frame, whose calls advance
 * the clock, so the elapsed times in the tests are frame counts multiplied by the step. Tests that
 * need several emitters destroy the current project and run one frame before they build the next
 * book. The last fixture switches GL on and reads pixels back from the drawn page.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemRenderer.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "foundation/tween/Tween.h"
#include "player/QualityManager.h"
#include "player/components/ParticlesComponent.h"
#include "tests/engine/render/RenderTestUtil.h"
#include "tests/player/BookTreeFixture.h"
#include "tests/player/components/PageComponentFixture.h"

using namespace pagetest;
using Engine::Color32;
using Engine::Vector2;
using Engine::Vector3;
using ZozuVeradi::Components::ParticlesComponent;

namespace {

// Builds the two-entry list that life_color takes: the colour at birth, then the colour at death.
Value Colors(Color32 a, Color32 b) { return Value::List({Value(a), Value(b)}); }

// Common ground for the particle tests. Make builds and shows the book; the other helpers only
// read from the component, so they can be called between frames without disturbing a run.
class ParticlesComponentTest : public PageComponentTest {
protected:
    // One page (or a scene of `type`) with the particles table on node 10.
    ParticlesComponent* Make(const Value& table, const std::string& type = "scene2d",
                             std::initializer_list<Value> nodeExtra = {}) {
        // The particles table goes in as it is, so a test can also pass something that is not a
        // table. The page is shown before the lookup, and the result may be null, which is why
        // most tests assert on it first.
        Build({SceneTable(1, type, {NodeTable(10, Table({"particles", table}), nodeExtra)})});
        Show(project->scenes[0].Get());
        return Particles();
    }
    // Gives null both before a book is built and when node 10 is missing, so callers can tell a
    // failed build from a component that has no emitter.
    ParticlesComponent* Particles() const {
        Node* n = project ? project->GetNode(10) : nullptr;
        return n ? n->Get<ParticlesComponent>() : nullptr;
    }
    // Copies the live particles out. The buffer is sized from particleCount first, because
    // GetParticles fills what it is given, and is then cut to the number really written. A
    // component without a particle system gives an empty list.
    std::vector<Engine::Particle> Live(const ParticlesComponent& p) const {
        const Engine::ParticleSystem* ps = p.particleSystem.Get();
        std::vector<Engine::Particle> out(static_cast<std::size_t>(ps ? ps->particleCount() : 0));
        if (ps) out.resize(static_cast<std::size_t>(ps->GetParticles(out)));
        return out;
    }
    // Particles that the component took over in the last frame (their lives look unspent).
    int NewlyTaken(const ParticlesComponent& p) const {
        // Age is start lifetime minus remaining lifetime. A particle taken over in this frame has
        // both equal, so its age is below 1e-4; one that has lived through a further 0.05 s step
        // is far above it. Call this once after each Frame, or a take-over goes unseen.
        int n = 0;
        for (const Engine::Particle& q : Live(p))
            if (q.startLifetime - q.remainingLifetime < 1e-4f) ++n;
        return n;
    }
    // Follows renderer, material and shader in turn and returns "none" at the first missing link,
    // so a failed expectation prints a readable name instead of crashing.
    std::string ShaderOf(const ParticlesComponent& p) const {
        const Engine::ParticleSystemRenderer* r = p.particleRenderer.Get();
        const auto m = r ? r->sharedMaterial() : nullptr;
        return m && m->shader() ? m->shader()->name() : std::string("none");
    }
};

}  // namespace

// With no geometry in the table the component makes its own quad, 2.56 units wide and centred on
// the node. The corner order and the triangle indices are compared exactly, so changing the
// winding breaks this test as well as the look.
TEST_F(ParticlesComponentTest, DefaultParticleIsATexturedQuadUnderTheParticleShader) {
    ParticlesComponent* p = Make(Table({"life_color", Colors({255, 0, 0, 255}, {0, 0, 255, 255})}));
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->mesh);
    const std::vector<Vector3> corners = {{-1.28f, -1.28f, 0}, {1.28f, -1.28f, 0}, {1.28f, 1.28f, 0}, {-1.28f, 1.28f, 0}};
    EXPECT_EQ(p->mesh->vertices(), corners);
    EXPECT_EQ(p->mesh->GetTriangles(0), (std::vector<int>{1, 0, 2, 2, 0, 3}));
    ASSERT_TRUE(p->particleRenderer);
    EXPECT_EQ(p->particleRenderer->renderMode(), Engine::ParticleSystemRenderer::RenderMode::Mesh);
    EXPECT_EQ(p->particleRenderer->mesh(), p->mesh);
    EXPECT_EQ(ShaderOf(*p), "ZozuVeradi/Particles");
    const auto material = p->particleRenderer->sharedMaterial();
    ASSERT_TRUE(material && material->mainTexture());
    EXPECT_EQ(material->mainTexture()->name(), "Textures/default_particle");
    EXPECT_EQ(p->materials.size(), 1u);
    EXPECT_EQ(p->MaterialsClone(), p->materials);
}

// The shader name is put together from three inputs: the blending, the scene type and the soft
// particles setting. Soft particles count only on a scene3d page, and a popup adds its own part to
// the name, so the named "Particles" shader with additive blending in a popup still ends as
// ParticlesPopupAdditive.
TEST_F(ParticlesComponentTest, ShaderNameByDataSceneAndQuality) {
    struct Case {
        const char* name;
        Value table;
        std::string sceneType;
        bool soft;
        std::string want;
    };
    const Case cases[] = {
        {"plain page", Table({"count", 1}), "scene2d", false, "ZozuVeradi/Particles"},
        {"additive", Table({"blending", "additive"}), "scene2d", false, "ZozuVeradi/ParticlesAdditive"},
        {"popup additive", Table({"blending", "additive"}), "popup", false, "ZozuVeradi/ParticlesPopupAdditive"},
        {"soft on a 3D page", Table({"count", 1}), "scene3d", true, "ZozuVeradi/SoftParticles"},
        {"soft only on 3D pages", Table({"count", 1}), "scene2d", true, "ZozuVeradi/Particles"},
        {"3D page without soft particles", Table({"count", 1}), "scene3d", false, "ZozuVeradi/Particles"},
        {"named shader", Table({"shader", "Particles", "blending", "additive"}), "popup", true,
         "ZozuVeradi/ParticlesPopupAdditive"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(player->qualityManager(), nullptr);
        // Set before Make, so that the component already finds the setting when it is built.
        player->qualityManager()->softParticlesEnabled = c.soft;
        ParticlesComponent* p = Make(c.table, c.sceneType);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ("ZozuVeradi/" + p->shaderName, c.want);
        EXPECT_EQ(ShaderOf(*p), c.want);
        // Removes this case's book and lets a frame pass, so that the next Make starts without the
        // previous node 10.
        Engine::Destroy(project->gameObject());
        Frame();
    }
}

// A missing or unknown emitter type falls back to a point: a sphere of radius 0 with fully random
// directions, where the impulse becomes the start speed. Zones keep the start speed at 0 even with
// an impulse of 2, because their push is given to the particles later, when the component takes
// them over.
TEST_F(ParticlesComponentTest, EmitterSetUpFromTheTable) {
    struct Case {
        const char* name;
        Value table;
        Engine::ParticleSystemShapeType shape;
        float radius;
        float randomDirection;
        float startSpeed;
        bool point;
    };
    const Case cases[] = {
        {"no emitter type: a point", Table({"impulse", 2.0f}), Engine::ParticleSystemShapeType::Sphere, 0.0f, 1.0f, 2.0f, true},
        {"unknown type: a point", Table({"emitter_type", "Ring", "impulse", 2.0f}),
         Engine::ParticleSystemShapeType::Sphere, 0.0f, 1.0f, 2.0f, true},
        {"sphere zone", Table({"emitter_type", "SphereZone", "sphere_radius", 1.5f, "impulse", 2.0f}),
         Engine::ParticleSystemShapeType::Sphere, 1.5f, 0.0f, 0.0f, false},
        {"shell keeps the default shape", Table({"emitter_type", "SphereZone", "sphere_radius", 1.5f, "emit_from_shell", true}),
         Engine::ParticleSystemShapeType::Cone, 1.5f, 0.0f, 0.0f, false},
        {"cube zone", Table({"emitter_type", "CubeZone", "box_size", Vector3(1, 2, 3)}),
         Engine::ParticleSystemShapeType::Box, 1.0f, 0.0f, 0.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParticlesComponent* p = Make(c.table);
        ASSERT_NE(p, nullptr);
        Engine::ParticleSystem* ps = p->particleSystem.Get();
        ASSERT_NE(ps, nullptr);
        EXPECT_EQ(ps->shape.shapeType, c.shape);
        EXPECT_FLOAT_EQ(ps->shape.radius, c.radius);
        EXPECT_FLOAT_EQ(ps->shape.randomDirectionAmount, c.randomDirection);
        EXPECT_FLOAT_EQ(ps->main.startSpeed.Evaluate(0, 0), c.startSpeed);
        EXPECT_EQ(p->isPointShape, c.point);
        EXPECT_EQ(ps->main.simulationSpace, Engine::ParticleSystemSimulationSpace::World);
        EXPECT_EQ(ps->main.scalingMode, Engine::ParticleSystemScalingMode::Shape);
        EXPECT_FALSE(ps->main.playOnAwake);
        EXPECT_FALSE(ps->isPlaying());
        Engine::Destroy(project->gameObject());
        Frame();
    }
    // The box size has no column in the table of cases, so it is checked on a separate build: it
    // goes into the scale of the shape, axis by axis.
    ParticlesComponent* p = Make(Table({"emitter_type", "CubeZone", "box_size", Vector3(1, 2, 3)}));
    EXPECT_EQ(p->particleSystem->shape.scale, Vector3(1, 2, 3));
}

// Gives each setting a distinct value so that a mixed-up pair shows. Some values are converted on
// the way: angles over life go from degrees to radians, a negative size loses its sign and drift
// is halved.
TEST_F(ParticlesComponentTest, CountRateLifetimeAndOverLifeSettings) {
    ParticlesComponent* p = Make(Table({"count", 40, "rate", 7.5f, "life_time", Vector2(2, 4), "rotation", Vector2(10, 30),
                                        "life_rotation", Vector2(90, 180), "velocity", Vector3(1, 0, 0),
                                        "acceleration", Vector3(0, -1, 0), "life_size", Vector2(-2, 0.5f),
                                        "life_color", Colors({255, 0, 0, 255}, {0, 0, 255, 255}), "drift", Vector3(2, 0, 4)}));
    ASSERT_NE(p, nullptr);
    Engine::ParticleSystem& ps = *p->particleSystem.Get();
    EXPECT_EQ(ps.main.maxParticles, 40);
    EXPECT_FLOAT_EQ(ps.main.startLifetime.Evaluate(0, 0.5f), 14.0f);  // 4 + 10: marks the new-born
    EXPECT_FLOAT_EQ(ps.emission.rateOverTime.Evaluate(0, 0), 7.5f);
    ASSERT_EQ(ps.emission.bursts.size(), 1u);
    // The burst takes its size from the rate, with the fraction dropped: 7.5 gives 7.
    EXPECT_EQ(ps.emission.bursts[0].count, 7);
    EXPECT_TRUE(ps.main.loop);
    // The range 10 to 30 is set here as its midpoint, 20 degrees. The spread comes later, when the
    // component gives a new particle its own rotation.
    EXPECT_FLOAT_EQ(ps.main.startRotation.Evaluate(0, 0), 20.0f);
    EXPECT_NEAR(ps.rotationOverLifetime.z.Evaluate(0, 0), 3.1415927f / 2, 1e-5f);
    EXPECT_NEAR(ps.rotationOverLifetime.z.Evaluate(0, 1), 3.1415927f, 1e-5f);
    EXPECT_FLOAT_EQ(ps.sizeOverLifetime.size.Evaluate(0, 0), 2.0f);
    EXPECT_FLOAT_EQ(ps.sizeOverLifetime.size.Evaluate(1, 0), 0.5f);
    EXPECT_FLOAT_EQ(ps.velocityOverLifetime.x.Evaluate(0.3f, 0), 1.0f);
    EXPECT_FLOAT_EQ(ps.forceOverLifetime.y.Evaluate(0.3f, 0), -1.0f);
    EXPECT_EQ(ps.forceOverLifetime.space, Engine::ParticleSystemSimulationSpace::Local);
    // Halfway between red and blue, so both channels should be near 0.5.
    const Engine::Color mid = ps.colorOverLifetime.color.Evaluate(0.5f);
    EXPECT_NEAR(mid.r, 0.5f, 0.01f);
    EXPECT_NEAR(mid.b, 0.5f, 0.01f);
    // Half of the table's (2, 0, 4): drift is kept as the largest step to either side of zero.
    EXPECT_EQ(p->drift, Vector3(1, 0, 2));
    EXPECT_TRUE(p->hasDrift);
    EXPECT_FLOAT_EQ(p->MaxLifeTime(), 4.0f);
}

// The two fades are shares of the particle's life. A fade-in of 0.25 reaches full alpha at 0.25,
// and a fade-out of 0.25 starts at 1 - 0.25 = 0.75. A fade of 0 adds no ramp on its side, so its
// end of the life starts or finishes at alpha 1.
TEST_F(ParticlesComponentTest, OpacityKeysFromFadeInAndOut) {
    struct Key {
        float alpha, time;
    };
    struct Case {
        Vector2 fades;
        std::vector<Key> keys;
    };
    // Both fades longer than the life: eight keys of the two ramps multiplied.
    std::vector<Key> overlapping;
    // With fades of 0.8 the ramps overlap between 0.2 and 0.8, so neither reaches 1 undisturbed.
    // At i = 3, t is 3/7: the rising ramp gives about 0.536, the falling one about 0.714, and the
    // key gets their product, about 0.383.
    for (int i = 0; i <= 7; ++i) {
        const float t = static_cast<float>(i) / 7.0f;
        overlapping.push_back({std::min(1.0f, t / 0.8f) * std::min(1.0f, (1.0f - t) / 0.8f), t});
    }
    const Case cases[] = {
        {{0.25f, 0.25f}, {{0, 0}, {1, 0.25f}, {1, 0.75f}, {0, 1}}},
        {{0, 0}, {{1, 0}, {1, 1}}},
        {{0.5f, 0}, {{0, 0}, {1, 0.5f}, {1, 1}}},
        {{-3, 0.5f}, {{1, 0}, {1, 0.5f}, {0, 1}}},  // clamped to 0
        {{0.8f, 0.8f}, overlapping},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.fades.x << " " << c.fades.y);
        ParticlesComponent* p = Make(Table({"life_opacity", c.fades}));
        const auto& keys = p->particleSystem->colorOverLifetime.color.alphaKeys;
        ASSERT_EQ(keys.size(), c.keys.size());
        float peak = 0.0f;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            EXPECT_NEAR(keys[i].alpha, c.keys[i].alpha, 1e-4f) << i;
            EXPECT_NEAR(keys[i].time, c.keys[i].time, 1e-4f) << i;
            peak = std::max(peak, keys[i].alpha);
        }
        // Only the overlapping case has this fade-in. Its highest keys are the middle two, at
        // about 0.383, so a peak of 1 would mean that the ramps were not multiplied.
        if (c.fades.x == 0.8f) {
            EXPECT_LT(peak, 1.0f);
        }
        Engine::Destroy(project->gameObject());
        Frame();
    }
}

// In shots mode the rate is the number of bursts, not particles a second. Lives of 1 to 3 s put
// the bursts 2.5 s apart, and completion comes one more interval after the last: 0, 2.5, 5, then
// 7.5. A play time of 5 completes at 5, before a third burst. Rate 0 goes on until Stop.
TEST_F(ParticlesComponentTest, BurstsOfShotsOnTheirSchedule) {
    struct Case {
        const char* name;
        float rate;
        Vector2 life;
        float playTime;
        float run;
        std::vector<float> bursts;
        float complete;  // < 0: never
    };
    const Case cases[] = {
        {"three shots", 3, {1, 3}, 0, 10, {0, 2.5f, 5.0f}, 7.5f},
        {"time runs out first", 3, {1, 3}, 5, 10, {0, 2.5f}, 5.0f},
        {"rate 0: until stopped", 0, {1, 1}, 0, 4.5f, {0, 1, 2, 3, 4}, -1.0f},
    };
    const float dt = 0.05f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParticlesComponent* p = Make(Table({"shots", true, "rate", c.rate, "count", 4, "life_time", c.life}));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->shotsParticles, 4);
        // Room for two bursts of 4, so that a new burst fits while particles of the one before are
        // still alive.
        EXPECT_EQ(p->particleSystem->main.maxParticles, 8);
        // The emitter's own emission stays off, since the component sends out the bursts itself.
        EXPECT_FALSE(p->particleSystem->emission.enabled);
        float now = 0.0f, completedAt = -1.0f;
        std::vector<float> bursts;
        // The callback reads `now` by reference, so it notes the time at the start of the frame in
        // which completion arrives. Bursts are noted on the same clock, and both may be 2.5
        // frames, or 0.125 s, off.
        p->Play(c.playTime, [&] { completedAt = now; });
        while (now < c.run) {
            Frame(dt);
            const int taken = NewlyTaken(*p);
            if (taken > 0) {
                EXPECT_EQ(taken, 4) << "at " << now;
                bursts.push_back(now);
            }
            now += dt;
        }
        ASSERT_EQ(bursts.size(), c.bursts.size());
        for (std::size_t i = 0; i < bursts.size(); ++i) EXPECT_NEAR(bursts[i], c.bursts[i], 2.5f * dt) << i;
        if (c.complete < 0) {
            EXPECT_LT(completedAt, 0.0f);
        } else {
            EXPECT_NEAR(completedAt, c.complete, 2.5f * dt);
        }
        p->Stop();
        const std::size_t count = bursts.size();
        // Sixty frames make 3 s, longer than the widest interval of 2.5 s, so a burst that was
        // still scheduled would show up. The clock is left standing here because only the number
        // of bursts matters.
        for (int i = 0; i < 60; ++i) {
            Frame(dt);
            if (NewlyTaken(*p) > 0) bursts.push_back(now);
        }
        EXPECT_EQ(bursts.size(), count) << "no burst after Stop";
        Engine::Destroy(project->gameObject());
        Frame();
    }
}

// Zero lifetimes make the interval between bursts zero. With rate 0 the schedule has no end
// either, so a burst that started the next one directly would not return from Play. The running
// tween, found by the component's key, shows that the schedule waits between frames, and Stop has
// to end it.
TEST_F(ParticlesComponentTest, ShotsAtNoTimeApartComeOneAFrame) {
    ParticlesComponent* p = Make(Table({"shots", true, "rate", 0, "count", 2, "life_time", Vector2(0, 0)}));
    ASSERT_NE(p, nullptr);
    EXPECT_FLOAT_EQ(p->shotsStep, 0.0f);
    // Unlimited bursts no time apart: each waits for the next frame instead of recursing.
    p->Play(0.0f);
    EXPECT_TRUE(Tween::IsRunning(Tween::Key(p)));
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_TRUE(Tween::IsRunning(Tween::Key(p)));
    p->Stop();
    Frame();
    EXPECT_FALSE(Tween::IsRunning(Tween::Key(p)));

    // Three bursts no time apart end, and complete, a frame after the last.
    Engine::Destroy(project->gameObject());
    Frame();
    ParticlesComponent* three = Make(Table({"shots", true, "rate", 3, "count", 2, "life_time", Vector2(0, 0)}));
    int completes = 0;
    three->Play(0.0f, [&] { ++completes; });
    // Even with no time between bursts, completion must not arrive inside Play: a caller may still
    // be setting up when Play returns.
    EXPECT_EQ(completes, 0);
    for (int i = 0; i < 6; ++i) Frame();
    EXPECT_EQ(completes, 1);
    EXPECT_FALSE(Tween::IsRunning(Tween::Key(three)));
}

// Pause stops the clock for completion but leaves the emitter running. Played for 2 s: 1 s passes,
// the 3 s of pause do not count, 0.9 s more make 1.9 s, and the last four frames reach 2.1 s and
// complete it.
TEST_F(ParticlesComponentTest, PauseFreezesTheCompletionButNotTheParticles) {
    ParticlesComponent* p = Make(Table({"rate", 10, "count", 100, "life_time", Vector2(0.5f, 0.5f)}));
    ASSERT_NE(p, nullptr);
    bool completed = false;
    p->Play(2.0f, [&] { completed = true; });
    EXPECT_TRUE(p->playing);
    for (int i = 0; i < 20; ++i) Frame(0.05f);  // 1 s
    p->Pause();
    for (int i = 0; i < 60; ++i) Frame(0.05f);  // 3 s
    EXPECT_FALSE(completed);
    EXPECT_TRUE(p->particleSystem->isEmitting()) << "particles keep flowing while paused";
    // Particles live 0.5 s, so any alive after 3 s of pause were born during it.
    EXPECT_GT(p->particleSystem->particleCount(), 0);
    p->UnPause();
    for (int i = 0; i < 18; ++i) Frame(0.05f);  // 0.9 s
    EXPECT_FALSE(completed);
    for (int i = 0; i < 4; ++i) Frame(0.05f);
    EXPECT_TRUE(completed);
    EXPECT_FALSE(p->playing);
    EXPECT_FALSE(p->particleSystem->isEmitting());
}

// The time scale is 0 for the whole wait, so only unscaled time can bring completion: 25 frames of
// 0.05 s make 1.25 s, past the 1 s asked for.
TEST_F(ParticlesComponentTest, CompletionRunsOnRealTime) {
    ParticlesComponent* p = Make(Table({"rate", 10}));
    bool completed = false;
    Engine::Time::SetTimeScale(0.0f);
    p->Play(1.0f, [&] { completed = true; });
    for (int i = 0; i < 25; ++i) Frame(0.05f);
    // The time scale is shared by the whole process, so it is put back before anything else runs.
    Engine::Time::SetTimeScale(1.0f);
    EXPECT_TRUE(completed);
}

// The emitter gives new particles a lifetime beyond the table's range, here 2 + 10 = 12, as a
// mark. The component finds the mark and sets a lifetime and rotation from the table's ranges, so
// a start lifetime within 1 to 2 shows that the take-over happened. A half turn about the vertical
// axis adds 180 degrees, giving 190 to 200; a turn about z adds nothing.
TEST_F(ParticlesComponentTest, NewParticlesGetTheirOwnLifetimeAndRotation) {
    struct Case {
        const char* name;
        Vector3 euler;
        float offset;
    };
    const Case cases[] = {{"upright", {0, 0, 0}, 0.0f},
                          {"turned about the vertical axis", {0, 180, 0}, 180.0f},
                          {"turned about z only", {0, 0, 45}, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParticlesComponent* p = Make(Table({"rate", 50, "count", 200, "life_time", Vector2(1, 2), "rotation", Vector2(10, 20)}),
                                     "scene2d");
        ASSERT_NE(p, nullptr);
        p->transform()->SetEulerAngles(c.euler);
        p->Play(0.0f);
        for (int i = 0; i < 10; ++i) Frame();
        const auto live = Live(*p);
        ASSERT_GT(live.size(), 10u);
        for (const Engine::Particle& q : live) {
            EXPECT_GE(q.startLifetime, 1.0f);
            EXPECT_LE(q.startLifetime, 2.0f);
            EXPECT_GE(q.rotation, c.offset + 10.0f - 1e-3f);
            EXPECT_LE(q.rotation, c.offset + 20.0f + 1e-3f);
            EXPECT_EQ(q.axisOfRotation, Vector3(0, 0, 1));
        }
        Engine::Destroy(project->gameObject());
        Frame();
    }
}

// Zone particles are born with no speed, and the component sets their velocity when it takes them
// over. The emitter stands at (2, 0, 0), so a push measured from the world origin would point the
// wrong way and fail.
TEST_F(ParticlesComponentTest, ImpulsePushesZoneParticlesOutward) {
    ParticlesComponent* p = Make(Table({"emitter_type", "SphereZone", "sphere_radius", 1.0f, "impulse", 3.0f,
                                        "rate", 0, "count", 20, "life_time", Vector2(5, 5)}),
                                 "scene2d");
    ASSERT_NE(p, nullptr);
    p->transform()->SetPosition({2, 0, 0});
    p->Play(0.0f);
    Frame();
    const auto live = Live(*p);
    ASSERT_EQ(live.size(), 0u) << "rate 0 emits no burst";
    // Emitted by hand, because rate 0 sends out nothing by itself. The frame that follows gives
    // the component its chance to take them over.
    p->particleSystem->Emit(10);
    Frame();
    for (const Engine::Particle& q : Live(*p)) {
        const Vector3 out = (q.position - Vector3(2, 0, 0)).normalized();
        EXPECT_NEAR(Vector3::Dot(q.velocity.normalized(), out), 1.0f, 1e-3f);
        EXPECT_NEAR(q.velocity.magnitude(), 3.0f, 1e-3f);
    }
}

// Drift adds a random step to the velocity at each fixed step. The table's 4 is kept as 2, so one
// step changes x by at most 2 x 0.02 = 0.04, and 50 steps by at most 2. Axes with no drift must
// stay at exactly 0. Lives of 5 s outlast the 1 s run, so all 30 particles are still there to
// check.
TEST_F(ParticlesComponentTest, DriftWalksTheVelocityOnItsAxesOnly) {
    ParticlesComponent* p = Make(Table({"emitter_type", "CubeZone", "box_size", Vector3(1, 1, 1), "drift", Vector3(4, 0, 0),
                                        "rate", 0, "count", 30, "life_time", Vector2(5, 5)}));
    ASSERT_NE(p, nullptr);
    p->particleSystem->Emit(30);
    for (int i = 0; i < 50; ++i) Frame(0.02f);  // 50 fixed steps
    const auto live = Live(*p);
    ASSERT_EQ(live.size(), 30u);
    int moved = 0;
    for (const Engine::Particle& q : live) {
        // At most 2 x 0.02 a step for 50 steps.
        EXPECT_LE(std::abs(q.velocity.x), 2.0f + 1e-3f);
        EXPECT_EQ(q.velocity.y, 0.0f);
        EXPECT_EQ(q.velocity.z, 0.0f);
        if (q.velocity.x != 0.0f) ++moved;
    }
    EXPECT_EQ(moved, 30);
}

// Limits how many particles a book can ask for. In shots mode the cap applies to the room for two
// bursts: 2 x 8000 is over 10000, so the system holds 10000 while the burst size stays at 8000,
// and a second burst may not fit whole.
TEST_F(ParticlesComponentTest, CountIsCappedWithAWarning) {
    {
        ParticlesComponent* p = Make(Table({"count", 5000000}));
        EXPECT_EQ(p->particleSystem->main.maxParticles, ParticlesComponent::kMaxParticles);
        EXPECT_TRUE(log.Contains("is more than 10000; capped", Engine::LogLevel::Warning));
        Engine::Destroy(project->gameObject());
        Frame();
    }
    log.Clear();
    ParticlesComponent* p = Make(Table({"count", 8000, "shots", true, "rate", 1}));
    EXPECT_EQ(p->shotsParticles, 8000);
    EXPECT_EQ(p->particleSystem->main.maxParticles, ParticlesComponent::kMaxParticles);
    EXPECT_TRUE(log.Contains("room for two bursts of 8000", Engine::LogLevel::Warning));
    p->Play(0.0f);
    p->particleSystem->Emit(100000);
    EXPECT_EQ(p->particleSystem->particleCount(), ParticlesComponent::kMaxParticles);
    // A negative count emits nothing.
    Engine::Destroy(project->gameObject());
    Frame();
    ParticlesComponent* none = Make(Table({"count", -5, "rate", 100}));
    none->Play(0.0f);
    Frame();
    EXPECT_EQ(none->particleSystem->particleCount(), 0);
}

// Prewarming runs the emitter ahead, so that it is already full when Play starts. During that run
// particles must die at their true age, so the start lifetime is the plain maximum, 2, without the
// mark. Afterwards it goes back to 2 + 10 = 12, which the take-over of later particles depends on.
TEST_F(ParticlesComponentTest, PrewarmFillsTheEmitterAndIsBounded) {
    ParticlesComponent* p = Make(Table({"prewarm", true, "rate", 10, "count", 100, "life_time", Vector2(1, 2)}));
    ASSERT_NE(p, nullptr);
    EXPECT_FLOAT_EQ(p->particleSystem->main.startLifetime.Evaluate(0, 0), 2.0f);
    p->PrewarmIfNeeded();
    EXPECT_TRUE(p->prewarming);
    const auto live = Live(*p);
    EXPECT_GT(live.size(), 10u);
    for (const Engine::Particle& q : live) {
        EXPECT_GE(q.startLifetime, 1.0f);
        EXPECT_LE(q.startLifetime, 2.0f);
    }
    // New-born particles are marked again for the take-over.
    EXPECT_FLOAT_EQ(p->particleSystem->main.startLifetime.Evaluate(0, 0), 12.0f);
    p->Play(0.0f);
    EXPECT_TRUE(p->particleSystem->isPlaying());
    Engine::Destroy(project->gameObject());
    Frame();

    // A life of 1e9 s would ask for an endless simulation, so it is cut to 30. At 1000 particles a
    // second that is still far more than enough to fill the 50 places.
    ParticlesComponent* slow = Make(Table({"prewarm", true, "rate", 1000, "count", 50, "life_time", Vector2(1e9f, 1e9f)}));
    slow->PrewarmIfNeeded();
    EXPECT_TRUE(log.Contains("is too long; simulating 30", Engine::LogLevel::Warning));
    EXPECT_EQ(slow->particleSystem->particleCount(), 50);

    // Bursts never prewarm.
    Engine::Destroy(project->gameObject());
    Frame();
    ParticlesComponent* shots = Make(Table({"prewarm", true, "shots", true, "rate", 2}));
    EXPECT_FALSE(shots->prewarm);
    shots->PrewarmIfNeeded();
    EXPECT_EQ(shots->particleSystem->particleCount(), 0);
}

// Without settings no particle system is created, and Play, PrewarmIfNeeded and Stop do nothing.
// The completion callback is not called either, so a caller that waits for it must check IsEmpty
// first.
TEST_F(ParticlesComponentTest, EmptyTableHasNoEmitter) {
    ParticlesComponent* p = Make(Table({}));
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->particleSystem);
    EXPECT_FALSE(p->particleRenderer);
    EXPECT_TRUE(p->IsEmpty());
    bool completed = false;
    p->Play(1.0f, [&] { completed = true; });
    p->PrewarmIfNeeded();
    p->Stop();
    for (int i = 0; i < 90; ++i) Frame();
    EXPECT_FALSE(completed);
    EXPECT_FALSE(p->playing);

    // A value that is not a table counts as an empty one.
    Engine::Destroy(project->gameObject());
    Frame();
    ParticlesComponent* odd = Make(Value(5));
    ASSERT_NE(odd, nullptr);
    EXPECT_FALSE(odd->particleSystem);
    odd->Play(0.0f);
    EXPECT_FALSE(odd->playing);
}

// Play also makes its node visible, at full opacity. The renderer follows the node's visibility
// during a frame, which is why a Frame stands between each change and its check.
TEST_F(ParticlesComponentTest, PlayShowsAHiddenNode) {
    ParticlesComponent* p = Make(Table({"rate", 10}), "scene2d", {"visible", false});
    ASSERT_NE(p, nullptr);
    Frame();
    EXPECT_FALSE(p->particleRenderer->enabled());
    p->Play(0.0f);
    Frame();
    EXPECT_TRUE(p->node->Visible());
    EXPECT_FLOAT_EQ(p->node->Opacity(), 1.0f);
    EXPECT_TRUE(p->particleRenderer->enabled());
    // Hidden again, the particles are not drawn.
    p->node->SetVisible(false);
    Frame();
    EXPECT_FALSE(p->particleRenderer->enabled());
}

// A particle is drawn from a single sub-mesh. Geometry with two is reported as an error but not
// refused: the triangles of the first list stay, the second list is dropped, and the materials are
// still taken.
TEST_F(ParticlesComponentTest, ParticleMeshWithSeveralSubMeshesKeepsTheFirst) {
    const Value geometry = Value::TypedArray(std::vector<Vector3>{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    const Value indices = Value::List({Value::TypedArray(std::vector<int32_t>{0, 1, 2}),
                                       Value::TypedArray(std::vector<int32_t>{0, 2, 3})});
    ParticlesComponent* p = Make(Table({"vertices", geometry, "indices", indices,
                                        "materials", Value::List({Table({"key", "a"}), Table({"key", "b"})})}));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(log.Contains("Invalid particle ", Engine::LogLevel::Error));
    ASSERT_TRUE(p->mesh);
    EXPECT_EQ(p->mesh->subMeshCount(), 1);
    EXPECT_EQ(p->mesh->GetTriangles(0), (std::vector<int>{0, 1, 2}));
    EXPECT_FALSE(p->noMaterials);
}

// The order is read back from the renderer as well as from the component, so a value that was only
// stored and not passed on would fail.
TEST_F(ParticlesComponentTest, SortingOrderReachesTheParticleRenderer) {
    ParticlesComponent* p = Make(Table({"rate", 1}));
    p->SetRendererSortingOrder(31000);
    EXPECT_EQ(p->particleRenderer->sortingOrder(), 31000);
    EXPECT_EQ(p->RendererSortingOrder(), 31000);
}

namespace {

// The 3D book as the particles see it: only its ray camera counts.
using CameraOnlyBook = booktree::ProbeFlipBook;

}  // namespace

// On 3D pages the component turns the particles to the book's ray camera: the quad's vertices take
// the camera's rotation, and the particles get the viewing direction as their axis. The flip book
// must be in place before Make, so that the component can find the camera.
TEST_F(ParticlesComponentTest, ParticlesFaceTheBookCameraOn3DPages) {
    auto* book = playerObject->AddComponent<CameraOnlyBook>();
    auto* camObject = Engine::GameObject::Create("ray camera");
    book->rayCamera = camObject->AddComponent<Engine::Camera>();
    camObject->transform()->SetPosition({0, 0, -10});
    camObject->transform()->SetEulerAngles({20, 30, 0});
    ZozuVeradi::PlayerTestAccess::SetFlipBook(*player, Engine::Ref<ZozuVeradi::IFlipBook>(book));
    ParticlesComponent* p = Make(Table({"rate", 20, "count", 50, "rotation", Vector2(10, 20)}), "scene3d");
    ASSERT_NE(p, nullptr);
    // Turned about the vertical axis, yet on a 3D page no extra half turn.
    p->transform()->SetEulerAngles({0, 180, 0});
    p->Play(0.0f);
    Frame();
    const Engine::Quaternion turn = camObject->transform()->rotation();
    ASSERT_EQ(p->mesh->vertexCount(), 4);
    // The vertices are worked out from the untouched originals, not from the last turned ones, so
    // repeated camera moves do not add up.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(p->mesh->vertices()[i], turn * p->verticesOriginal[i]) << i;
    // Points from the camera to the emitter, not to the single particle, so all particles share
    // one axis.
    const Vector3 axis = -(camObject->transform()->position() - p->transform()->position()).normalized();
    const auto live = Live(*p);
    ASSERT_FALSE(live.empty());
    for (const Engine::Particle& q : live) {
        EXPECT_EQ(q.axisOfRotation, axis);
        // An extra half turn would put the rotation at 190 to 200, well over this limit.
        EXPECT_LE(q.rotation, 20.0f + 1e-3f);
    }
    // The mesh is turned again only when the camera turns.
    const auto version = p->mesh->vertexVersion();
    Frame();
    EXPECT_EQ(p->mesh->vertexVersion(), version);
    camObject->transform()->SetEulerAngles({0, 0, 0});
    Frame();
    EXPECT_NE(p->mesh->vertexVersion(), version);
    EXPECT_EQ(p->mesh->vertices()[0], p->verticesOriginal[0]);
}

namespace {

class ParticlesComponentGL : public ParticlesComponentTest {
protected:
    // The flag has to be set before the base set-up runs, so that it is already known when the
    // player and the screen are prepared.
    void SetUp() override {
        withGL = true;
        ParticlesComponentTest::SetUp();
    }
};

}  // namespace

TEST_F(ParticlesComponentGL, PageParticlesDraw) {
    // The page camera shows 8 x 8 world units on the 64 x 64 screen.
    const float zoom = 4.0f / 14.5f;
    // One burst of one particle, with no rotation and the same colour at both ends of its life, so
    // the pixel checks do not depend on chance or on the particle's age.
    Build({SceneTable(1, "scene2d",
                      {NodeTable(100, Table({"camera", Table({"zoom", zoom, "background", Color32(0, 0, 0, 255)})}),
                                 {"position", Vector3(0, 0, -20)}),
                       NodeTable(10, Table({"particles", Table({"shots", true, "rate", 1, "count", 1, "life_time",
                                                                Vector2(5, 5), "rotation", Vector2(0, 0),
                                                                "life_color", Colors({255, 200, 0, 255}, {255, 200, 0, 255})})}))})});
    Show(project->scenes[0].Get());
    ParticlesComponent* p = Particles();
    ASSERT_NE(p, nullptr);
    Frame();
    Engine::Camera* cam = CameraOf(100)->renderCamera.Get();
    ASSERT_NE(cam, nullptr);
    // Reads the pixel that the page camera shows for a world point. At 8 pixels a unit, the quad
    // reaches about 10 pixels from the centre, while (3.5, 3.5) is 28 pixels away on both axes and
    // must keep the background colour.
    auto at = [&](Vector3 world) {
        const Vector3 s = cam->WorldToScreenPoint(world);
        return RenderTest::ScreenPixel(static_cast<int>(s.x), static_cast<int>(s.y));
    };
    EXPECT_EQ(at({0, 0, 0}), Color32(0, 0, 0, 255)) << "nothing before Play";
    p->Play(0.0f);
    Frame();
    Frame();
    // The default texture is brightest in its middle and clear at its rim.
    const Color32 centre = at({0, 0, 0});
    // The limits leave room for a texture a little below full brightness, yet still tell the tint
    // (255, 200, 0) from white and from the black background.
    EXPECT_GT(centre.r, 200);
    EXPECT_GT(centre.g, 150);
    EXPECT_LT(centre.b, 20);
    EXPECT_EQ(at({3.5f, 3.5f, 0}), Color32(0, 0, 0, 255));
}
