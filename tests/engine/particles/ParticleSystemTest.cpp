/*
 * Checks the particle simulation by its particle counts, states and values, without drawing. Tests
 * configure a system from NewSystem, start it with Play, Emit or Simulate, advance the shared App
 * in fixed frames, and read the particles back through Live. Settings are made before particles
 * are emitted, and the fixed seed keeps random picks repeatable, so the bounds on random shapes
 * give the same result on each run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/particles/ParticleSystem.h"

using namespace Engine;

namespace {

class ParticleSystemTest : public ::testing::Test {
 protected:
  // Lifetimes of 100 s outlast the runs here, so unless a test shortens them, the live count
  // equals the number emitted. With playOnAwake off, nothing is emitted until the test asks for
  // it.
  ParticleSystem* NewSystem(std::uint32_t seed = 7) {
    auto* go = GameObject::Create("emitter");
    auto* ps = go->AddComponent<ParticleSystem>();
    ps->main.playOnAwake = false;
    ps->main.startLifetime = 100.0f;
    ps->main.startSpeed = 0.0f;
    ps->SetRandomSeed(seed);
    return ps;
  }
  // Steps whole frames of 1/50 s until `seconds` have passed.
  void Run(float seconds) {
    // Rounded, not truncated, since a product such as 1.1f * 50 may fall just under 55 and lose a
    // frame.
    const int frames = static_cast<int>(std::lround(seconds * 50.0f));
    for (int i = 0; i < frames; ++i) app.Step(0.02f);
  }
  std::vector<Particle> Live(const ParticleSystem& ps) {
    // GetParticles fills no more than the buffer's size, so the buffer is sized first and then
    // trimmed to the number actually written.
    std::vector<Particle> out(static_cast<std::size_t>(ps.particleCount()));
    out.resize(static_cast<std::size_t>(ps.GetParticles(out)));
    return out;
  }

  // gtest builds a new fixture for each test, so systems left alive by one test are gone before
  // the next.
  App app;
};

}  // namespace

// One row of the table: emission settings, how long to run, and the state wanted at the end. As no
// particle dies during a run, `expected` is the total emitted, capped by maxParticles.
struct EmissionCase {
  const char* name;
  float rate;
  // Each burst is a time in seconds within the cycle and a particle count; a looping system fires
  // it again in each cycle.
  std::vector<ParticleSystem::Burst> bursts;
  float duration;
  bool loop;
  int maxParticles;
  float seconds;
  int expected;
  bool emittingAfter;
};

TEST_F(ParticleSystemTest, BurstsAndRatesEmitTheExpectedCounts) {
  // Worked rows: a burst of 4 in a 1 s loop fires at 0, 1 and 2 s, giving 12 by 2.5 s. A rate of 2
  // for 1 s plus a burst of 3 gives 5. A rate of 100 for 1 s is held at the maximum of 20.
  const std::vector<EmissionCase> cases = {
      {"rate only", 10.0f, {}, 5.0f, true, 1000, 1.0f, 10, true},
      {"rate over two cycles", 4.0f, {}, 1.0f, true, 1000, 2.0f, 8, true},
      {"one burst at the start", 0.0f, {{0.0f, 7}}, 5.0f, true, 1000, 0.1f, 7, true},
      {"second burst not reached yet", 0.0f, {{0.0f, 5}, {0.5f, 3}}, 5.0f, true, 1000, 0.3f, 5, true},
      {"both bursts", 0.0f, {{0.0f, 5}, {0.5f, 3}}, 5.0f, true, 1000, 1.0f, 8, true},
      {"burst repeats every cycle", 0.0f, {{0.0f, 4}}, 1.0f, true, 1000, 2.5f, 12, true},
      {"no loop: one cycle only", 0.0f, {{0.0f, 4}}, 1.0f, false, 1000, 2.5f, 4, false},
      {"burst and rate together", 2.0f, {{0.0f, 3}}, 5.0f, true, 1000, 1.0f, 5, true},
      {"burst beyond the maximum", 0.0f, {{0.0f, 10}}, 5.0f, true, 6, 0.5f, 6, true},
      {"rate beyond the maximum", 100.0f, {}, 5.0f, true, 20, 1.0f, 20, true},
  };
  for (const EmissionCase& c : cases) {
    SCOPED_TRACE(c.name);
    ParticleSystem* ps = NewSystem();
    ps->emission.rateOverTime = c.rate;
    ps->emission.bursts = c.bursts;
    ps->main.duration = c.duration;
    ps->main.loop = c.loop;
    ps->main.maxParticles = c.maxParticles;
    ps->Play();
    Run(c.seconds);
    EXPECT_EQ(ps->particleCount(), c.expected);
    EXPECT_EQ(ps->isEmitting(), c.emittingAfter);
    // True even for the row that does not loop: its emission has ended, but its particles are
    // still alive.
    EXPECT_TRUE(ps->isPlaying());
    Destroy(ps->gameObject());
    // A zero-length step runs a frame between the cases without advancing simulated time.
    app.Step(0.0f);
  }
}

TEST_F(ParticleSystemTest, OverLifeValuesAtGivenAges) {
  ParticleSystem* ps = NewSystem();
  ps->colorOverLifetime.enabled = true;
  // Colour keys and alpha keys have separate times. At age 0.125 red is 255 * 0.875 = 223 and blue
  // 32, while alpha is halfway up its ramp from 0 to 0.25, so 128. Size there is 2 + 2 * 0.125 =
  // 2.25.
  ps->colorOverLifetime.color.SetKeys({{Color(1, 0, 0, 1), 0.0f}, {Color(0, 0, 1, 1), 1.0f}},
                                      {{0.0f, 0.0f}, {1.0f, 0.25f}, {1.0f, 0.75f}, {0.0f, 1.0f}});
  ps->sizeOverLifetime.enabled = true;
  ps->sizeOverLifetime.size = MinMaxCurve::LineFromTo(2.0f, 4.0f);
  struct Age {
    float age;
    Color32 color;
    float size;
  };
  const Age ages[] = {
      {0.0f, {255, 0, 0, 0}, 2.0f},     {0.125f, {223, 0, 32, 128}, 2.25f}, {0.5f, {128, 0, 128, 255}, 3.0f},
      {0.875f, {32, 0, 223, 128}, 3.75f}, {1.0f, {0, 0, 255, 0}, 4.0f},
  };
  for (const Age& a : ages) {
    SCOPED_TRACE(a.age);
    Particle p;
    p.startLifetime = 8.0f;
    // Age is the fraction of life already spent: at 0.125 of an 8 s life, 7 s remain. The particle
    // is built by hand, so no system has to run.
    p.remainingLifetime = 8.0f * (1.0f - a.age);
    p.startColor = {255, 255, 255, 255};
    const Color32 got = ps->GetCurrentColor(p);
    EXPECT_NEAR(got.r, a.color.r, 1);
    EXPECT_NEAR(got.g, a.color.g, 1);
    EXPECT_NEAR(got.b, a.color.b, 1);
    EXPECT_NEAR(got.a, a.color.a, 1);
    EXPECT_NEAR(ps->GetCurrentSize(p), a.size, 1e-4f);
  }
  // The start colour and size multiply.
  Particle half;
  half.startLifetime = 2.0f;
  half.remainingLifetime = 1.0f;
  half.startColor = {255, 255, 255, 128};
  half.startSize = 0.5f;
  // At half life the gradient's alpha is 1, leaving the start alpha of 128, and the size curve
  // gives 3, times 0.5 is 1.5.
  EXPECT_NEAR(ps->GetCurrentColor(half).a, 128, 1);
  EXPECT_NEAR(ps->GetCurrentSize(half), 1.5f, 1e-4f);
}

TEST_F(ParticleSystemTest, VelocityForceAndRotationOverLifeMoveParticles) {
  ParticleSystem* ps = NewSystem();
  ps->main.simulationSpace = ParticleSystemSimulationSpace::World;
  ps->shape.enabled = false;
  ps->emission.enabled = false;
  // Emitter turned a quarter about z: its local x is the world's y.
  ps->transform()->SetPosition({1, 2, 3});
  ps->transform()->SetEulerAngles({0, 0, 90});
  ps->velocityOverLifetime.enabled = true;
  ps->velocityOverLifetime.x = 2.0f;
  ps->forceOverLifetime.enabled = true;
  ps->forceOverLifetime.space = ParticleSystemSimulationSpace::World;
  ps->forceOverLifetime.z = 1.0f;
  ps->rotationOverLifetime.enabled = true;
  // The module takes radians per second while Particle::rotation is in degrees, hence the 90
  // expected after one second.
  ps->rotationOverLifetime.z = 3.1415927f / 2.0f;  // a quarter turn per second
  ps->Emit(1);
  ASSERT_EQ(ps->particleCount(), 1);
  // Emit alone sets the system playing, so that Run moves the particle, but does not switch
  // emission on.
  EXPECT_TRUE(ps->isPlaying());
  EXPECT_FALSE(ps->isEmitting());
  Run(1.0f);
  const std::vector<Particle> live = Live(*ps);
  ASSERT_EQ(live.size(), 1u);
  EXPECT_NEAR(live[0].position.x, 1.0f, 1e-3f);
  // The velocity of 2 along local x becomes world y: 2 + 2 * 1 s = 4. The force is set to world
  // space, so the emitter's turn leaves it along z.
  EXPECT_NEAR(live[0].position.y, 4.0f, 1e-3f);
  // Accelerating from rest at 1 for 1 s: about half a unit (the frames' sum is 0.51).
  EXPECT_NEAR(live[0].position.z, 3.5f, 0.02f);
  EXPECT_NEAR(live[0].velocity.z, 1.0f, 1e-3f);
  EXPECT_NEAR(live[0].rotation, 90.0f, 0.01f);
}

// Each block uses its own system and takes no step between Emit and Live, so the positions read
// are exactly those the shape gave.
TEST_F(ParticleSystemTest, ShapesPlaceAndAimNewParticles) {
  {
    SCOPED_TRACE("sphere volume");
    ParticleSystem* ps = NewSystem();
    ps->main.simulationSpace = ParticleSystemSimulationSpace::World;
    ps->shape.shapeType = ParticleSystemShapeType::Sphere;
    ps->shape.radius = 2.0f;
    ps->transform()->SetPosition({5, 0, 0});
    ps->Emit(200);
    float farthest = 0.0f;
    for (const Particle& p : Live(*ps)) farthest = std::max(farthest, (p.position - Vector3(5, 0, 0)).magnitude());
    EXPECT_LE(farthest, 2.0f + 1e-4f);
    // The lower bound shows that the volume is filled: with 200 particles spread through a radius
    // of 2, some must land beyond 1.5.
    EXPECT_GT(farthest, 1.5f);
  }
  {
    SCOPED_TRACE("sphere shell, scaled by the transform");
    ParticleSystem* ps = NewSystem();
    ps->main.simulationSpace = ParticleSystemSimulationSpace::World;
    ps->main.scalingMode = ParticleSystemScalingMode::Shape;
    ps->shape.shapeType = ParticleSystemShapeType::Sphere;
    ps->shape.radius = 1.0f;
    // Zero thickness puts all particles on the surface, and Shape scaling applies the transform's
    // 3 to the radius of 1, so each lies 3 from the origin.
    ps->shape.radiusThickness = 0.0f;
    ps->transform()->SetLocalScale({3, 3, 3});
    ps->Emit(50);
    for (const Particle& p : Live(*ps)) EXPECT_NEAR(p.position.magnitude(), 3.0f, 1e-3f);
  }
  {
    SCOPED_TRACE("box");
    ParticleSystem* ps = NewSystem();
    ps->main.simulationSpace = ParticleSystemSimulationSpace::World;
    ps->shape.shapeType = ParticleSystemShapeType::Box;
    // The scale gives full edge lengths, so positions reach half of each: 1, 2 and 3 from the
    // centre.
    ps->shape.scale = {2, 4, 6};
    ps->Emit(200);
    Vector3 most;
    for (const Particle& p : Live(*ps)) {
      EXPECT_LE(std::abs(p.position.x), 1.0f);
      EXPECT_LE(std::abs(p.position.y), 2.0f);
      EXPECT_LE(std::abs(p.position.z), 3.0f);
      most = Vector3::Max(most, Vector3(std::abs(p.position.x), std::abs(p.position.y), std::abs(p.position.z)));
    }
    EXPECT_GT(most.z, 2.5f);
  }
  {
    SCOPED_TRACE("point with random directions");
    ParticleSystem* ps = NewSystem();
    ps->main.simulationSpace = ParticleSystemSimulationSpace::World;
    ps->main.startSpeed = 3.0f;
    ps->shape.shapeType = ParticleSystemShapeType::Sphere;
    // With no radius all particles start at the centre, so the spread of velocities has to come
    // from the random direction setting.
    ps->shape.radius = 0.0f;
    ps->shape.randomDirectionAmount = 1.0f;
    ps->Emit(100);
    Vector3 sum;
    for (const Particle& p : Live(*ps)) {
      EXPECT_NEAR(p.position.magnitude(), 0.0f, 1e-5f);
      EXPECT_NEAR(p.velocity.magnitude(), 3.0f, 1e-3f);
      sum += p.velocity;
    }
    // Spread over every direction, not one.
    EXPECT_LT(sum.magnitude() / 100.0f, 1.0f);
  }
}

// Walks one system through its states in order, each step relying on the one before. The 1 s
// lifetime is short enough for particles to die within the test.
TEST_F(ParticleSystemTest, PlayPauseStopAndClear) {
  ParticleSystem* ps = NewSystem();
  ps->main.startLifetime = 1.0f;
  ps->main.startSpeed = 1.0f;
  ps->emission.rateOverTime = 20.0f;
  EXPECT_TRUE(ps->isStopped());
  ps->Play();
  Run(0.5f);
  EXPECT_TRUE(ps->isPlaying());
  EXPECT_TRUE(ps->isEmitting());
  const int count = ps->particleCount();
  // 20 per second for 0.5 s, with none old enough to have died.
  EXPECT_EQ(count, 10);
  const std::vector<Particle> before = Live(*ps);

  ps->Pause();
  Run(0.5f);
  EXPECT_TRUE(ps->isPaused());
  EXPECT_FALSE(ps->isPlaying());
  EXPECT_EQ(ps->particleCount(), count);
  // At a start speed of 1 the particle would have moved half a unit had the pause not held it.
  EXPECT_EQ(Live(*ps)[0].position, before[0].position);

  ps->Play();
  EXPECT_TRUE(ps->isPlaying());
  Run(0.2f);
  // The oldest particle is now 0.7 s old, so the count can only have grown.
  EXPECT_GT(ps->particleCount(), count);

  ps->Stop();
  EXPECT_FALSE(ps->isEmitting());
  EXPECT_TRUE(ps->isPlaying()) << "particles in the air keep the system playing";
  // Longer than one lifetime, so even the last particle emitted before Stop dies, and the system
  // then becomes stopped by itself.
  Run(1.1f);
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_TRUE(ps->isStopped());

  ps->Play();
  Run(0.5f);
  ASSERT_GT(ps->particleCount(), 0);
  ps->Clear();
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_TRUE(ps->isEmitting()) << "clearing leaves emission running";
  // Unlike a plain Stop, this reaches the stopped state at once, as no particles remain to keep it
  // playing.
  ps->Stop(ParticleSystemStopBehavior::StopEmittingAndClear);
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_TRUE(ps->isStopped());
}

TEST_F(ParticleSystemTest, PlaysOnAwakeUnlessTurnedOff) {
  auto* go = GameObject::Create("auto");
  auto* ps = go->AddComponent<ParticleSystem>();
  // NewSystem clears playOnAwake after adding the component, so the setting has to be read later
  // than AddComponent, by the first step.
  ParticleSystem* quiet = NewSystem();
  app.Step(0.02f);
  EXPECT_TRUE(ps->isEmitting());
  EXPECT_TRUE(quiet->isStopped());
}

TEST_F(ParticleSystemTest, SimulateFillsAtOnceAndIsBounded) {
  ParticleSystem* ps = NewSystem();
  ps->main.startLifetime = 2.0f;
  ps->emission.rateOverTime = 10.0f;
  // Simulate advances the system within the call, without app steps, and leaves it paused; Play
  // resumes it.
  ps->Simulate(2.0f);
  EXPECT_TRUE(ps->isPaused());
  // A full life's worth of particles, the oldest about to die.
  EXPECT_NEAR(ps->particleCount(), 20, 1);
  ps->Play();
  EXPECT_TRUE(ps->isPlaying());

  ParticleSystem* huge = NewSystem();
  huge->main.maxParticles = 50;
  huge->emission.rateOverTime = 1000.0f;
  int fixedSteps = 0;
  // Counts the fixed steps taken inside Simulate; each must have the constant length, however long
  // the requested time.
  huge->onFixedStep.Add([&](float step) {
    ++fixedSteps;
    EXPECT_FLOAT_EQ(step, ParticleSystem::kFixedDeltaTime);
  });
  huge->Simulate(1.0e9f);
  // A billion seconds must not mean a matching number of steps: the work is bounded by the product
  // of the two limits, yet the system still ends up full.
  EXPECT_LE(fixedSteps, ParticleSystem::kMaxSimulateSteps * ParticleSystem::kMaxFixedSteps);
  EXPECT_EQ(huge->particleCount(), 50) << "full, however long";
  // A time that is not a number simulates nothing, but still empties the system and leaves it
  // paused.
  huge->Simulate(std::nanf(""));
  EXPECT_EQ(huge->particleCount(), 0);
  EXPECT_TRUE(huge->isPaused());
}

TEST_F(ParticleSystemTest, FixedStepsFollowSimulatedTime) {
  ParticleSystem* ps = NewSystem();
  int steps = 0;
  ps->onFixedStep.Add([&](float) { ++steps; });
  ps->Play();
  for (int i = 0; i < 10; ++i) app.Step(0.05f);  // 0.5 s
  // 0.5 s in steps of 0.02 s makes 25. A 0.05 s frame holds two and a half of them, so the
  // remainder must carry over to the next frame.
  EXPECT_EQ(steps, 25);
  ps->Pause();
  Run(1.0f);
  // The paused second adds no steps.
  EXPECT_EQ(steps, 25);
}

TEST_F(ParticleSystemTest, ParticlesReadAndWrite) {
  ParticleSystem* ps = NewSystem();
  ps->main.maxParticles = 3;
  ps->Emit(3);
  std::vector<Particle> buffer(2);
  EXPECT_EQ(ps->GetParticles(buffer), 2) << "only as many as the buffer holds";
  buffer.resize(3);
  ASSERT_EQ(ps->GetParticles(buffer), 3);
  buffer[0].position = {9, 8, 7};
  buffer[1].remainingLifetime = 0.0f;  // dies
  buffer[2].axisOfRotation = {0, 1, 0};
  // Writing back drops the particle with no life left and closes the gap in order, so the third
  // entry becomes the second one read.
  ps->SetParticles(buffer, 3);
  const std::vector<Particle> live = Live(*ps);
  ASSERT_EQ(live.size(), 2u);
  EXPECT_EQ(live[0].position, Vector3(9, 8, 7));
  EXPECT_EQ(live[1].axisOfRotation, Vector3(0, 1, 0));
  // More than the maximum keeps the maximum; a size below the span keeps that many.
  std::vector<Particle> many(10, live[0]);
  ps->SetParticles(many, 10);
  EXPECT_EQ(ps->particleCount(), 3);
  ps->SetParticles(many, 1);
  EXPECT_EQ(ps->particleCount(), 1);
  // A negative count is treated as zero and empties the system.
  ps->SetParticles(many, -4);
  EXPECT_EQ(ps->particleCount(), 0);
}

TEST_F(ParticleSystemTest, SeedDecidesEveryPick) {
  auto fill = [&](std::uint32_t seed) {
    ParticleSystem* ps = NewSystem(seed);
    ps->main.startLifetime = MinMaxCurve::Between(1.0f, 5.0f);
    ps->main.startRotation = MinMaxCurve::Between(0.0f, 360.0f);
    ps->shape.shapeType = ParticleSystemShapeType::Sphere;
    ps->Emit(20);
    return Live(*ps);
  };
  // Two fills with one seed must match though they use separate systems, so neither may draw from
  // random state shared with the other.
  const auto a = fill(42), b = fill(42), c = fill(43);
  ASSERT_EQ(a.size(), 20u);
  bool differs = false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].position, b[i].position);
    EXPECT_EQ(a[i].startLifetime, b[i].startLifetime);
    EXPECT_EQ(a[i].rotation, b[i].rotation);
    EXPECT_GE(a[i].startLifetime, 1.0f);
    EXPECT_LE(a[i].startLifetime, 5.0f);
    // A single differing position is enough to show that the other seed took effect.
    differs = differs || a[i].position != c[i].position;
  }
  EXPECT_TRUE(differs);
}

TEST_F(ParticleSystemTest, CopiesTakeTheSettings) {
  ParticleSystem* ps = NewSystem();
  ps->main.maxParticles = 12;
  ps->shape.shapeType = ParticleSystemShapeType::Box;
  ps->emission.bursts = {{0.0f, 3}};
  // The settings are filled in before copying, and the checks read them from the copy's own
  // component, including the burst list as well as plain values.
  GameObject* copy = Instantiate(ps->gameObject());
  auto* other = copy->GetComponent<ParticleSystem>();
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->main.maxParticles, 12);
  EXPECT_EQ(other->shape.shapeType, ParticleSystemShapeType::Box);
  ASSERT_EQ(other->emission.bursts.size(), 1u);
  EXPECT_EQ(other->particleCount(), 0);
}
