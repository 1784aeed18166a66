#pragma once

#include <cstdint>
#include <random>
#include <span>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "engine/math/Color32.h"
#include "engine/math/Vector3.h"
#include "engine/particles/Particle.h"
#include "engine/particles/ParticleCurves.h"

namespace Engine {

enum class ParticleSystemShapeType { Cone, Sphere, Box };
enum class ParticleSystemSimulationSpace { Local, World };
// What scales the emitter shape: the whole hierarchy's scale, the object's own scale, or
// (Shape) the hierarchy's scale applied to the shape only.
enum class ParticleSystemScalingMode { Hierarchy, Local, Shape };
enum class ParticleSystemStopBehavior { StopEmitting, StopEmittingAndClear };

// A particle emitter: spawns particles from a shape at a rate and in bursts, moves, turns,
// tints and sizes them over their lives and lets the owner read and rewrite every live
// particle. ParticleSystemRenderer on the same object draws them.
//
// Time: a playing system advances by the scaled frame time in Update; Simulate advances it
// at once. The system's own random stream (SetRandomSeed) decides every random pick, so a
// seeded system behaves the same on every run.
class ParticleSystem : public Behaviour {
 public:
  struct MainModule {
    // Seconds of one emission cycle; without loop emission ends after one cycle.
    float duration = 5.0f;
    bool loop = true;
    MinMaxCurve startLifetime = 5.0f;
    MinMaxCurve startSpeed = 5.0f;
    MinMaxCurve startSize = 1.0f;
    // Degrees.
    MinMaxCurve startRotation = 0.0f;
    Color32 startColor{255, 255, 255, 255};
    // Live particles never exceed this.
    int maxParticles = 1000;
    ParticleSystemSimulationSpace simulationSpace = ParticleSystemSimulationSpace::Local;
    ParticleSystemScalingMode scalingMode = ParticleSystemScalingMode::Local;
    bool playOnAwake = true;
  };
  struct ShapeModule {
    bool enabled = true;
    ParticleSystemShapeType shapeType = ParticleSystemShapeType::Cone;
    // Sphere and cone radius.
    float radius = 1.0f;
    // Cone opening in degrees.
    float angle = 25.0f;
    // Size of the box.
    Vector3 scale{1.0f, 1.0f, 1.0f};
    // 1: from the whole volume (sphere) or disc (cone); 0: from the surface or rim only.
    float radiusThickness = 1.0f;
    // 0: directions from the shape; 1: fully random directions.
    float randomDirectionAmount = 0.0f;
  };
  struct Burst {
    // Seconds into the cycle.
    float time = 0.0f;
    int count = 0;
  };
  struct EmissionModule {
    bool enabled = true;
    // Particles per second.
    MinMaxCurve rateOverTime = 10.0f;
    std::vector<Burst> bursts;
  };
  struct RotationOverLifetimeModule {
    bool enabled = false;
    // Radians per second about each particle's axis of rotation.
    MinMaxCurve z = 0.0f;
  };
  struct ColorOverLifetimeModule {
    bool enabled = false;
    // Multiplies the start colour.
    Gradient color;
  };
  // A velocity (VelocityOverLifetime) or an acceleration (ForceOverLifetime) per axis.
  struct VectorOverLifetimeModule {
    bool enabled = false;
    MinMaxCurve x = 0.0f;
    MinMaxCurve y = 0.0f;
    MinMaxCurve z = 0.0f;
    ParticleSystemSimulationSpace space = ParticleSystemSimulationSpace::Local;
  };
  struct SizeOverLifetimeModule {
    bool enabled = false;
    // Multiplies the start size.
    MinMaxCurve size = 1.0f;
  };

  // Length of the fixed step that onFixedStep is raised for.
  static constexpr float kFixedDeltaTime = 0.02f;
  // Fixed steps one advance may run; a longer frame drops the rest, as a slow frame would.
  static constexpr int kMaxFixedSteps = 10;
  // Simulate divides its time into at most this many steps (and steps of at most
  // kMaxSimulateStep s when that needs fewer), so its work is bounded whatever it is given.
  static constexpr int kMaxSimulateSteps = 240;
  static constexpr float kMaxSimulateStep = 1.0f / 30.0f;

  ParticleSystem();
  ParticleSystem(const ParticleSystem& other);
  ENGINE_CLONEABLE(ParticleSystem)

  MainModule main;
  ShapeModule shape;
  EmissionModule emission;
  RotationOverLifetimeModule rotationOverLifetime;
  ColorOverLifetimeModule colorOverLifetime;
  VectorOverLifetimeModule velocityOverLifetime;
  VectorOverLifetimeModule forceOverLifetime;
  SizeOverLifetimeModule sizeOverLifetime;

  // Raised once per fixed step of simulated time, before the particles move, with the
  // step's length: the place for random walks that must not depend on the frame rate.
  Event<float> onFixedStep;

  // Starts from the beginning of a cycle, or resumes a paused system.
  void Play();
  // Ends emission; with StopEmitting the live particles fly on and the system stops once
  // they are gone, with StopEmittingAndClear it stops at once without particles.
  void Stop(ParticleSystemStopBehavior behavior = ParticleSystemStopBehavior::StopEmitting);
  // Holds everything (no emission, no movement) until Play.
  void Pause();
  // Removes every live particle.
  void Clear();
  // Advances `seconds` at once (in bounded steps) and leaves the system paused; with
  // `restart` it first starts over from an empty, playing system.
  void Simulate(float seconds, bool restart = true);
  // Spawns `count` particles now (within maxParticles); a stopped system starts playing
  // (without starting emission).
  void Emit(int count);

  // Playing: emitting or moving particles, and not paused.
  bool isPlaying() const { return playing_ && !paused_; }
  bool isEmitting() const { return playing_ && emitting_ && !paused_; }
  bool isPaused() const { return paused_; }
  bool isStopped() const { return !playing_ && !paused_; }
  int particleCount() const { return static_cast<int>(particles_.size()); }
  // Seconds into the current cycle.
  float time() const { return cycleTime_; }

  // Copies up to out.size() live particles into out; returns how many.
  int GetParticles(std::span<Particle> out) const;
  // The first `size` entries become the live particles (at most maxParticles); those
  // without remaining lifetime die.
  void SetParticles(std::span<const Particle> particles, int size);

  void SetRandomSeed(std::uint32_t seed);
  // From the system's random stream: 0..1, and min..max.
  float RandomValue();
  float RandomRange(float min, float max) { return min + (max - min) * RandomValue(); }

  // What a particle looks like now, with the over-lifetime settings applied.
  Color32 GetCurrentColor(const Particle& p) const;
  float GetCurrentSize(const Particle& p) const;
  // Per-particle value 0..1 of a random pick (a different one per `salt`).
  static float ParticleRandom(const Particle& p, std::uint32_t salt);

  void Start() override;
  void Update() override;

 private:
  void Advance(float dt);
  void Integrate(float dt);
  void EmitFromShape(int count);
  Vector3 RandomUnitVector();
  Vector3 ShapeScale() const;

  std::vector<Particle> particles_;
  std::mt19937 random_;
  bool playing_ = false;
  bool emitting_ = false;
  bool paused_ = false;
  float cycleTime_ = 0.0f;
  float emitCarry_ = 0.0f;
  float fixedCarry_ = 0.0f;
  // Bursts of the current cycle already fired.
  std::vector<bool> burstFired_;
};

}  // namespace Engine
