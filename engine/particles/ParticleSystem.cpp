/*
 * Runs a particle emitter: keeps the live particles in one vector, ages and moves them, and spawns
 * new ones from a shape. Update and Simulate both go through Advance, which raises the fixed
 * steps, integrates the live particles and then emits. Rate, bursts and Emit all spawn through
 * EmitFromShape, which enforces the particle limit. Emitting and playing are separate flags, so
 * particles can fly on after emission ends. Spawn-time picks draw from the random stream in order,
 * whereas over-lifetime picks are hashed from the particle's seed and stay the same from frame to
 * frame.
 */
#include "engine/particles/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/math/Quaternion.h"

namespace Engine {

namespace {

constexpr float kRadToDeg = 57.29578f;

// Seeds differ per system but not per run, so a scene behaves the same every time.
std::uint32_t gNextSeed = 0x5eed;

// Salts of the per-particle picks.
constexpr std::uint32_t kSaltRotation = 1;
// Each setting and axis needs its own number: with a shared salt, two settings would pick the same
// fraction for a particle.
constexpr std::uint32_t kSaltSize = 2;
constexpr std::uint32_t kSaltVelocityX = 3;
constexpr std::uint32_t kSaltVelocityY = 4;
constexpr std::uint32_t kSaltVelocityZ = 5;
constexpr std::uint32_t kSaltForceX = 6;
constexpr std::uint32_t kSaltForceY = 7;
constexpr std::uint32_t kSaltForceZ = 8;

// Clamps before the cast, since converting an out-of-range float is undefined; adding 0.5 rounds
// to nearest, so 0.5 becomes 128.
std::uint8_t ToByte(float v) {
  const float c = std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f;
  return static_cast<std::uint8_t>(c);
}

}  // namespace

ParticleSystem::ParticleSystem() : random_(gNextSeed++) {}

// Copies the settings only: the copy starts stopped, without particles, and with a seed of its own
// so that it does not mirror the source.
ParticleSystem::ParticleSystem(const ParticleSystem& other)
    : Behaviour(other),
      main(other.main),
      shape(other.shape),
      emission(other.emission),
      rotationOverLifetime(other.rotationOverLifetime),
      colorOverLifetime(other.colorOverLifetime),
      velocityOverLifetime(other.velocityOverLifetime),
      forceOverLifetime(other.forceOverLifetime),
      sizeOverLifetime(other.sizeOverLifetime),
      random_(gNextSeed++) {}

void ParticleSystem::SetRandomSeed(std::uint32_t seed) { random_.seed(seed); }

float ParticleSystem::RandomValue() {
  // 24 bits: every value is exact in a float and below 1.
  return static_cast<float>(random_() >> 8) / static_cast<float>(1u << 24);
}

// A pure hash of seed and salt: it leaves the random stream untouched, so reading a particle's
// size or colour cannot change later spawns.
float ParticleSystem::ParticleRandom(const Particle& p, std::uint32_t salt) {
  std::uint32_t h = p.randomSeed ^ (salt * 0x9E3779B9u);
  h ^= h >> 16;
  h *= 0x7feb352du;
  h ^= h >> 15;
  h *= 0x846ca68bu;
  h ^= h >> 16;
  return static_cast<float>(h >> 8) / static_cast<float>(1u << 24);
}

// ---------------------------------------------------------------------------
// Playing

void ParticleSystem::Start() {
  if (main.playOnAwake && isStopped()) Play();
}

void ParticleSystem::Play() {
  // Resuming keeps the cycle time and the fired bursts; only the path below starts a new cycle.
  if (paused_) {
    paused_ = false;
    playing_ = true;
    return;
  }
  if (playing_ && emitting_) return;
  playing_ = true;
  emitting_ = true;
  cycleTime_ = 0.0f;
  emitCarry_ = 0.0f;
  burstFired_.assign(emission.bursts.size(), false);
}

void ParticleSystem::Stop(ParticleSystemStopBehavior behavior) {
  emitting_ = false;
  paused_ = false;
  if (behavior == ParticleSystemStopBehavior::StopEmittingAndClear) particles_.clear();
  // With particles left the system keeps playing, and Advance clears the flag once the last one
  // dies.
  if (particles_.empty()) playing_ = false;
}

void ParticleSystem::Pause() {
  if (playing_) paused_ = true;
}

void ParticleSystem::Clear() { particles_.clear(); }

void ParticleSystem::Simulate(float seconds, bool restart) {
  if (restart) {
    particles_.clear();
    // Must be cleared before Play, which would otherwise just resume instead of starting a new
    // cycle.
    paused_ = false;
    playing_ = false;
    emitting_ = false;
    Play();
  }
  paused_ = false;
  if (seconds > 0.0f && std::isfinite(seconds)) {
    // 0.05 s runs as 2 steps of 0.025 s; 10 s would need about 300 steps, so it runs as 240 longer
    // ones of about 0.042 s.
    const int steps = std::clamp(static_cast<int>(std::ceil(seconds / kMaxSimulateStep)), 1, kMaxSimulateSteps);
    const float step = seconds / static_cast<float>(steps);
    for (int i = 0; i < steps; ++i) Advance(step);
  }
  if (playing_) paused_ = true;
}

void ParticleSystem::Emit(int count) {
  if (count <= 0) return;
  if (!playing_) {
    playing_ = true;
    // Emission stays off, so Advance stops the system again when these particles are gone.
    emitting_ = false;
  }
  EmitFromShape(count);
}

void ParticleSystem::Update() {
  if (isPlaying()) Advance(Time::deltaTime());
}

void ParticleSystem::Advance(float dt) {
  // Written as a negation so that NaN is rejected along with zero and negative times.
  if (!(dt > 0.0f)) return;
  // Fixed steps first, so that what they change moves the particles this frame.
  // A long frame catches up at most kMaxFixedSteps steps; the rest of it is dropped.
  fixedCarry_ += dt;
  // A dt of 0.05 from an empty carry raises two steps and keeps about 0.01; a dt of 0.5 raises ten
  // and drops about 0.3.
  for (int i = 0; fixedCarry_ >= kFixedDeltaTime && i < kMaxFixedSteps; ++i) {
    fixedCarry_ -= kFixedDeltaTime;
    onFixedStep.Raise(kFixedDeltaTime);
  }
  if (fixedCarry_ >= kFixedDeltaTime) fixedCarry_ = 0.0f;
  // Runs before emission, so particles born in this advance keep their spawn position and full
  // lifetime until the next one.
  Integrate(dt);

  if (emitting_) {
    const float duration = main.duration > 0.0f ? main.duration : 0.0001f;
    float remaining = dt;
    // Bursts and the rate, cycle by cycle, so that a long step does not skip a cycle's
    // bursts (a step never covers more than a few cycles: Simulate cuts long times).
    for (int guard = 0; guard < 64 && emitting_; ++guard) {
      // Cuts the step at the cycle's end: with duration 1, cycle time 0.9 and dt 0.25, the passes
      // cover 0.1 and then 0.15.
      const float step = std::min(remaining, duration - cycleTime_);
      cycleTime_ += step;
      remaining -= step;
      if (emission.enabled) {
        // The burst list is public and can change size during play; the flags must match it before
        // they are indexed.
        if (burstFired_.size() != emission.bursts.size()) burstFired_.assign(emission.bursts.size(), false);
        for (std::size_t i = 0; i < emission.bursts.size(); ++i) {
          if (burstFired_[i] || emission.bursts[i].time > cycleTime_) continue;
          burstFired_[i] = true;
          EmitFromShape(emission.bursts[i].count);
        }
        const float rate = emission.rateOverTime.Evaluate(cycleTime_ / duration, RandomValue());
        if (rate > 0.0f) {
          // The fraction carries over: rate 10 at 0.016 s adds 0.16 a frame, so the seventh frame
          // reaches 1.12, spawns one and keeps 0.12.
          emitCarry_ += rate * step;
          // A hair of slack so that float sums such as 50 x 0.2 make their whole particle.
          const float whole = std::floor(emitCarry_ + 1e-4f);
          emitCarry_ -= whole;
          // Limiting the float first keeps a huge rate from overflowing the int. Particles that
          // find no room are dropped, not carried over.
          EmitFromShape(static_cast<int>(std::min(whole, static_cast<float>(main.maxParticles))));
        }
      }
      if (cycleTime_ < duration) break;
      if (!main.loop) {
        emitting_ = false;
        break;
      }
      cycleTime_ = 0.0f;
      burstFired_.assign(emission.bursts.size(), false);
      if (remaining <= 0.0f) {
        // The next cycle's bursts at 0 fire now rather than one frame late.
        for (std::size_t i = 0; i < emission.bursts.size(); ++i) {
          if (!emission.enabled || emission.bursts[i].time > 0.0f) continue;
          // Marked as fired so that the next advance does not emit it again.
          burstFired_[i] = true;
          EmitFromShape(emission.bursts[i].count);
        }
        break;
      }
    }
  }
  if (!emitting_ && particles_.empty()) playing_ = false;
}

void ParticleSystem::Integrate(float dt) {
  const Quaternion rotation = transform() ? transform()->rotation() : Quaternion::identity;
  // Turns a module's vector into the simulation space by rotation only; when both spaces agree it
  // passes unchanged.
  auto toSimulation = [&](const VectorOverLifetimeModule& m, const Vector3& v) {
    if (m.space == ParticleSystemSimulationSpace::Local && main.simulationSpace == ParticleSystemSimulationSpace::World)
      return rotation * v;
    if (m.space == ParticleSystemSimulationSpace::World && main.simulationSpace == ParticleSystemSimulationSpace::Local)
      return Quaternion::Inverse(rotation) * v;
    return v;
  };
  auto evaluate = [](const VectorOverLifetimeModule& m, const Particle& p, float age, std::uint32_t sx,
                     std::uint32_t sy, std::uint32_t sz) {
    return Vector3(m.x.Evaluate(age, ParticleRandom(p, sx)), m.y.Evaluate(age, ParticleRandom(p, sy)),
                   m.z.Evaluate(age, ParticleRandom(p, sz)));
  };
  // Compacts in place: live never passes i, so survivors move down in their old order and the
  // resize cuts off the dead.
  std::size_t live = 0;
  for (std::size_t i = 0; i < particles_.size(); ++i) {
    Particle p = particles_[i];
    p.remainingLifetime -= dt;
    if (!(p.remainingLifetime > 0.0f)) continue;
    const float age = p.normalizedAge();
    if (forceOverLifetime.enabled)
      p.velocity += toSimulation(forceOverLifetime, evaluate(forceOverLifetime, p, age, kSaltForceX, kSaltForceY,
                                                             kSaltForceZ)) * dt;
    // A copy, because the over-lifetime velocity must shift the position without building up in
    // p.velocity, whereas force is meant to accumulate there.
    Vector3 v = p.velocity;
    if (velocityOverLifetime.enabled)
      v += toSimulation(velocityOverLifetime,
                        evaluate(velocityOverLifetime, p, age, kSaltVelocityX, kSaltVelocityY, kSaltVelocityZ));
    p.position += v * dt;
    if (rotationOverLifetime.enabled)
      p.rotation += rotationOverLifetime.z.Evaluate(age, ParticleRandom(p, kSaltRotation)) * kRadToDeg * dt;
    particles_[live++] = p;
  }
  particles_.resize(live);
}

// ---------------------------------------------------------------------------
// Spawning

Vector3 ParticleSystem::RandomUnitVector() {
  // A uniform height plus a uniform angle gives directions spread evenly over the sphere; the max
  // guards the root against rounding below zero.
  const float z = RandomRange(-1.0f, 1.0f);
  const float a = RandomRange(0.0f, 6.2831853f);
  const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
  return {r * std::cos(a), r * std::sin(a), z};
}

Vector3 ParticleSystem::ShapeScale() const {
  const Transform* t = transform();
  if (!t) return Vector3::one;
  // Hierarchy and Shape both take the whole hierarchy's scale here.
  return main.scalingMode == ParticleSystemScalingMode::Local ? t->localScale() : t->lossyScale();
}

void ParticleSystem::EmitFromShape(int count) {
  // Room is negative when maxParticles was lowered below the live count; nothing spawns then. With
  // 990 of 1000 alive, a count of 50 becomes 10.
  const int room = std::max(0, main.maxParticles) - particleCount();
  count = std::min(count, room);
  if (count <= 0) return;
  const Transform* t = transform();
  const bool world = main.simulationSpace == ParticleSystemSimulationSpace::World;
  const Vector3 scale = ShapeScale();
  const Vector3 origin = t && world ? t->position() : Vector3::zero;
  const Quaternion rotation = t && world ? t->rotation() : Quaternion::identity;
  // Start curves in Line mode follow the emission cycle, not the particle's age: 2 s into a 5 s
  // cycle reads them at 0.4.
  const float cycleAge = main.duration > 0.0f ? cycleTime_ / main.duration : 0.0f;
  particles_.reserve(particles_.size() + static_cast<std::size_t>(count));
  for (int n = 0; n < count; ++n) {
    Vector3 position = Vector3::zero;
    Vector3 direction = Vector3::forward;
    if (shape.enabled) {
      const float thickness = std::clamp(shape.radiusThickness, 0.0f, 1.0f);
      switch (shape.shapeType) {
        case ParticleSystemShapeType::Sphere: {
          direction = RandomUnitVector();
          // Uniform in the shell between (1 - thickness) x radius and the radius.
          const float inner = 1.0f - thickness;
          const float inner3 = inner * inner * inner;
          // The cube root offsets volume growing with the radius cubed: at thickness 1, a pick of
          // 0.125 lands at half the radius.
          const float r = std::cbrt(inner3 + (1.0f - inner3) * RandomValue());
          position = direction * (shape.radius * r);
          break;
        }
        case ParticleSystemShapeType::Box:
          position = {RandomRange(-0.5f, 0.5f) * shape.scale.x, RandomRange(-0.5f, 0.5f) * shape.scale.y,
                      RandomRange(-0.5f, 0.5f) * shape.scale.z};
          break;
        case ParticleSystemShapeType::Cone: {
          const float inner = 1.0f - thickness;
          // A disc's area grows with the radius squared, hence the square root: at thickness 1, a
          // pick of 0.25 gives r = 0.5.
          const float r = std::sqrt(inner * inner + (1.0f - inner * inner) * RandomValue());
          const float a = RandomRange(0.0f, 6.2831853f);
          const Vector3 rim(std::cos(a), std::sin(a), 0.0f);
          position = rim * (shape.radius * r);
          // The tilt grows with r: the centre fires straight along z and the rim at the full
          // angle. For 30 degrees, r = 0.5 tilts about 16.
          const float spread = std::sin(shape.angle / kRadToDeg);
          direction = Vector3(rim.x * r * spread, rim.y * r * spread, std::cos(shape.angle / kRadToDeg)).normalized();
          break;
        }
      }
      if (shape.randomDirectionAmount > 0.0f) {
        const Vector3 mixed = Vector3::Lerp(direction, RandomUnitVector(), std::min(shape.randomDirectionAmount, 1.0f));
        // Opposite directions can cancel to nearly zero, which has no usable direction, so a fresh
        // one is drawn.
        direction = mixed.sqrMagnitude() > 1e-8f ? mixed.normalized() : RandomUnitVector();
      }
    }
    Particle p;
    if (world) {
      // Scale, then rotate, then move. World particles take the emitter's pose at birth, so moving
      // it later does not drag them along.
      position = origin + rotation * Vector3::Scale(position, scale);
      direction = rotation * direction;
    }
    p.position = position;
    p.velocity = direction * main.startSpeed.Evaluate(cycleAge, RandomValue());
    // The floor keeps a zero lifetime from making a particle that is dead at birth.
    p.startLifetime = std::max(main.startLifetime.Evaluate(cycleAge, RandomValue()), 1e-4f);
    p.remainingLifetime = p.startLifetime;
    p.rotation = main.startRotation.Evaluate(cycleAge, RandomValue());
    p.startSize = main.startSize.Evaluate(cycleAge, RandomValue());
    p.startColor = main.startColor;
    // The order and number of draws per particle fix what a seeded system looks like; an extra
    // draw shifts all later picks.
    p.randomSeed = static_cast<std::uint32_t>(random_());
    particles_.push_back(p);
  }
}

// ---------------------------------------------------------------------------
// Reading and writing particles

int ParticleSystem::GetParticles(std::span<Particle> out) const {
  const std::size_t n = std::min(out.size(), particles_.size());
  std::copy_n(particles_.begin(), n, out.begin());
  return static_cast<int>(n);
}

void ParticleSystem::SetParticles(std::span<const Particle> particles, int size) {
  // A negative size becomes 0 before the unsigned cast. The limit applies before dead entries are
  // skipped, so those use up places.
  const std::size_t n = std::min({particles.size(), static_cast<std::size_t>(std::max(size, 0)),
                                  static_cast<std::size_t>(std::max(main.maxParticles, 0))});
  particles_.clear();
  for (std::size_t i = 0; i < n; ++i)
    if (particles[i].remainingLifetime > 0.0f) particles_.push_back(particles[i]);
  if (!emitting_ && particles_.empty() && !paused_) playing_ = false;
}

// Computed on each call from the untouched startColor, so the tint never compounds.
Color32 ParticleSystem::GetCurrentColor(const Particle& p) const {
  const Color start(p.startColor);
  Color c = start;
  if (colorOverLifetime.enabled) {
    const Color over = colorOverLifetime.color.Evaluate(p.normalizedAge());
    c = Color(start.r * over.r, start.g * over.g, start.b * over.b, start.a * over.a);
  }
  return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
}

float ParticleSystem::GetCurrentSize(const Particle& p) const {
  float size = p.startSize;
  if (sizeOverLifetime.enabled) size *= sizeOverLifetime.size.Evaluate(p.normalizedAge(), ParticleRandom(p, kSaltSize));
  return size;
}

}  // namespace Engine
