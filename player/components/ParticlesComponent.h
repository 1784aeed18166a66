#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Color32.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/particles/Particle.h"
#include "player/components/MeshComponent.h"

namespace Engine {
class Camera;
class ParticleSystem;
class ParticleSystemRenderer;
class Texture2D;
}  // namespace Engine

namespace ZozuVeradi::Components {

// What a particles component reads from its table.
struct ParticlesSettings {
    enum class EmitterType { Point, SphereZone, CubeZone };

    // No table, or an empty one: no particle system at all.
    bool empty = true;
    // The table had no "materials": the default particle material is used.
    bool noMaterials = true;
    std::string shaderName;
    bool prewarm = false;
    // Half of "drift".
    Engine::Vector3 drift;
    bool hasDrift = false;
    EmitterType emitterType = EmitterType::Point;
    bool isPointShape = true;
    float sphereRadius = 0.0f;
    bool emitFromShell = false;
    Engine::Vector3 boxSize;
    float impulse = 0.0f;
    // "count" within 0..kMaxParticles.
    int32_t count = 100;
    float minLifeTime = 1.0f;
    float maxLifeTime = 1.0f;
    bool shots = false;
    float rate = 1.0f;
    float minRotation = 1.0f;
    float maxRotation = 1.0f;
    Engine::Vector2 lifeRotation;
    // Colour at birth and at death; fewer than two colours in the data leave white.
    Engine::Color32 lifeColorStart{255, 255, 255, 255};
    Engine::Color32 lifeColorEnd{255, 255, 255, 255};
    // Shares of the life spent fading in and out, within 0..1.
    float fadeIn = 0.0f;
    float fadeOut = 0.0f;
    Engine::Vector3 velocity;
    Engine::Vector3 acceleration;
    Engine::Vector2 lifeSize{1.0f, 1.0f};

    static ParticlesSettings Read(const MapPtr& data, const BaseComponent& owner);
    bool operator==(const ParticlesSettings&) const = default;
};

// A particle emitter of a page (sparkles, confetti, smoke, bubbles). Its mesh is the shape of
// one particle; an engine particle system on the node's object, configured from the book
// data, draws many copies of it. Each frame the component takes over the newly born
// particles to give each a random lifetime and rotation of its own; at every fixed step it
// lets them drift. It plays continuously (for a time or until stopped) or in bursts of shots.
class ParticlesComponent : public ComponentOf<ParticlesComponent, ParticlesSettings, MeshComponent> {
public:
    // Live particles of one emitter at most (a burst emitter keeps room for two bursts
    // within it), so that book data cannot ask for unbounded work or memory.
    static constexpr int32_t kMaxParticles = 10000;
    // Prewarming simulates at most this long, however long the particles live.
    static constexpr float kMaxPrewarmSeconds = 30.0f;
    static constexpr const char* kDefaultTexture = "Textures/default_particle";

    ParticlesComponent();
    ~ParticlesComponent() override;

    // Makes a hidden node visible, then emits the bursts on their schedule or plays
    // continuously; continuous play with time > 0 stops after that many seconds of real time.
    // onComplete runs when the play is over (never for continuous play without a time).
    void Play(float time, std::function<void()> onComplete = nullptr);
    void Stop();
    // Holds and resumes the component's own timers; the particles keep flowing.
    void Pause();
    void UnPause();
    void PrewarmIfNeeded();
    float MaxLifeTime() const { return maxLifeTime; }
    // Takes over the particles born since the last call (all of them with forceUpdate).
    void UpdateParticles(bool forceUpdate);

    void Reset() override;
    void UpdateVisibility(bool visible, float opacity) override;
    void SetVisible(bool value) override;
    void SetRendererSortingOrder(int32_t value) override;
    void LateUpdate() override;
    void OnDestroy() override;

    // The built-in texture of the default particle material (loaded once per App).
    static std::shared_ptr<Engine::Texture2D> DefaultTexture();

    Engine::Ref<Engine::ParticleSystem> particleSystem;
    Engine::Ref<Engine::ParticleSystemRenderer> particleRenderer;
    std::vector<Engine::Vector3> verticesOriginal;
    std::vector<Engine::Vector3> verticesTemporary;
    std::vector<Engine::Particle> particles;
    bool prewarming = false;
    bool playing = false;
    int32_t shotsCount = 0;
    int32_t shotsParticles = 0;
    float shotsStep = 0.0f;
    Engine::Quaternion prevQuaternion{0.0f, 0.0f, 0.0f, 0.0f};

protected:
    void Prepare() override;
    void CarryOver(const BaseComponent& source) override;
    void CreateMesh() override;
    void CreateRenderer() override;
    std::string GetShaderName(const MeshShape& shape) const override;

private:
    void ConfigureSystem();
    void Shot(int32_t count, float remaining, std::function<void()> onComplete);
    void Drift(float step);
    // The flip book's ray camera when the particles face it (3D pages), else null.
    Engine::Camera* FacingCamera() const;
    bool defaultMaterialMade_ = false;
};

}  // namespace ZozuVeradi::Components
