/*
 * Turns a node's particle table into a configured engine particle system and then steers the live
 * particles itself. The mesh component's Prepare leads to CreateMesh and then CreateRenderer,
 * which ends in ConfigureSystem; Reset later supplies a default material when the table names
 * none. New particles are born with a lifetime that is deliberately too long, and UpdateParticles
 * recognises them by it each LateUpdate and gives them their random life, rotation and outward
 * push. Play either runs a looping emission or, for "shots", a chain of bursts in which each one
 * schedules the next. The timers are tweens bound to the component, so Stop, Pause and OnDestroy
 * reach them all together.
 */
#include "player/components/ParticlesComponent.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/io/Files.h"
#include "engine/io/Folders.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemRenderer.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture2D.h"
#include "foundation/tween/TweenDelay.h"
#include "foundation/tween/TweenNextFrame.h"
#include "player/Player.h"
#include "player/QualityManager.h"
#include "player/switch/IFlipBook.h"
#include "player/tree/BookData.h"
#include "player/tree/Node.h"
#include "player/tree/Project.h"
#include "player/tree/Scene.h"

namespace ZozuVeradi::Components {

namespace {

constexpr float kDegToRad = 3.1415927f / 180.0f;

Engine::Vector2 ReadVector2(const MapPtr& map, std::string_view key, Engine::Vector2 def) {
    const Value* v = BookData::Find(map, key);
    if (!v) return def;
    if (v->kind() == ValueKind::Vector2) return v->AsVector2();
    if (v->kind() == ValueKind::Vector3) {
        const Engine::Vector3 p = v->AsVector3();
        return {p.x, p.y};
    }
    return def;
}

// The colours of "life_color": a list of colours or a typed colour array.
std::vector<Engine::Color32> ReadColors(const MapPtr& map, std::string_view key) {
    // A missing key or a value of another kind gives an empty list, and list entries that are not
    // colours are skipped, so the result can be shorter than the list.
    std::vector<Engine::Color32> out;
    const Value* v = BookData::Find(map, key);
    if (!v) return out;
    if (v->kind() == ValueKind::Color32Array) {
        if (const auto& a = v->AsColor32Array()) out = *a;
    } else if (v->kind() == ValueKind::ColorArray) {
        if (const auto& a = v->AsColorArray())
            for (const Engine::Color& c : *a) out.emplace_back(c);
    } else if (v->IsList()) {
        for (const Value& e : *v->AsList()) {
            if (e.kind() == ValueKind::Color32) out.push_back(e.AsColor32());
            else if (e.kind() == ValueKind::Color) out.emplace_back(e.AsColor());
        }
    }
    return out;
}

float Clamp01(float v) {
    // Written as a negated comparison so that NaN also ends up as 0.
    if (!(v > 0.0f)) return 0.0f;
    return v > 1.0f ? 1.0f : v;
}

float Finite(float v, float def) { return std::isfinite(v) ? v : def; }

std::string NameOf(const BaseBehaviour* b) {
    // Null and an object-less behaviour give an empty name, so log messages can be put together
    // without checks.
    const Engine::GameObject* go = b ? b->gameObject() : nullptr;
    return go ? go->name() : std::string();
}

// The default particle texture of the App, loaded from the shipped resources on first use.
struct DefaultParticleTextureSlot {
    std::shared_ptr<Engine::Texture2D> texture;
    // Set by the first attempt whether or not it succeeds, so a file that cannot be loaded is read
    // and reported once, not by every component.
    bool tried = false;
};

}  // namespace

// ---------------------------------------------------------------------------
// Settings

ParticlesSettings ParticlesSettings::Read(const MapPtr& data, const BaseComponent& owner) {
    ParticlesSettings s;
    // This and the shader name are worked out before the check for an empty table, so they are
    // filled in even when the rest is left at its defaults.
    s.noMaterials = !BookData::Find(data, "materials");
    Node* n = owner.node.Get();
    Scene* scene = n ? n->scene.Get() : nullptr;
    // The shader name, as the key table has it.
    std::string name;
    if (BookData::IsString(data, "shader")) {
        name = BookData::String(data, "shader");
    } else {
        Player* player = n ? n->player.Get() : nullptr;
        Project* project = n ? n->project.Get() : nullptr;
        // Soft particles need all of these: the quality setting, a 3D scene, and a project that is
        // not augmented reality.
        const bool soft = player && player->qualityManager() && player->qualityManager()->softParticlesEnabled;
        const bool augmented = project && project->IsAugmentedReality;
        name = soft && scene && scene->type == Scene::Type::Scene3D && !augmented ? "SoftParticles" : "Particles";
    }
    // The suffixes are added in this order, also to a name given by the table. An additive emitter
    // in a popup without its own shader becomes "ParticlesPopupAdditive".
    if (scene && scene->type == Scene::Type::Popup) name += "Popup";
    if (BookData::String(data, "blending") == "additive") name += "Additive";
    s.shaderName = name;

    // A null or empty table returns with empty still set, and CreateMesh and CreateRenderer then
    // build nothing.
    if (!data || data->empty()) return s;
    s.empty = false;
    s.prewarm = BookData::Bool(data, "prewarm", false);
    // Halved because Drift draws from -v to v: a value of 4 becomes 2 and spans a range 4 wide.
    s.drift = BookData::Vector3(data, "drift", Engine::Vector3::zero) * 0.5f;
    s.hasDrift = s.drift.x != 0.0f || s.drift.y != 0.0f || s.drift.z != 0.0f;
    const std::string emitter = BookData::String(data, "emitter_type");
    // A name that matches neither zone leaves the emitter type at its default.
    if (emitter == "SphereZone") s.emitterType = EmitterType::SphereZone;
    else if (emitter == "CubeZone") s.emitterType = EmitterType::CubeZone;
    s.isPointShape = s.emitterType == EmitterType::Point;
    // Scalars go through Finite, so NaN or infinity in the data is replaced by the default instead
    // of spreading into the simulation.
    s.sphereRadius = Finite(BookData::Float(data, "sphere_radius", 0.0f), 0.0f);
    s.emitFromShell = BookData::Bool(data, "emit_from_shell", false);
    s.boxSize = BookData::Vector3(data, "box_size", Engine::Vector3::zero);
    s.impulse = Finite(BookData::Float(data, "impulse", 0.0f), 0.0f);
    const int32_t count = BookData::Int(data, "count", 100);
    // A negative count becomes 0 silently; one above the limit is capped with a warning.
    s.count = std::clamp(count, 0, ParticlesComponent::kMaxParticles);
    if (count > ParticlesComponent::kMaxParticles)
        Engine::Log::Warning("ParticlesComponent: \"count\" " + std::to_string(count) + " of " + NameOf(n) +
                             " is more than " + std::to_string(ParticlesComponent::kMaxParticles) + "; capped");
    const Engine::Vector2 life = ReadVector2(data, "life_time", {1.0f, 1.0f});
    s.minLifeTime = Finite(life.x, 1.0f);
    s.maxLifeTime = Finite(life.y, 1.0f);
    s.shots = BookData::Bool(data, "shots", false);
    s.rate = Finite(BookData::Float(data, "rate", 1.0f), 1.0f);
    const Engine::Vector2 rotation = ReadVector2(data, "rotation", {1.0f, 1.0f});
    s.minRotation = Finite(rotation.x, 1.0f);
    s.maxRotation = Finite(rotation.y, 1.0f);
    s.lifeRotation = ReadVector2(data, "life_rotation", {0.0f, 0.0f});
    const std::vector<Engine::Color32> colors = ReadColors(data, "life_color");
    // Exactly the first two colours are used. With fewer than two, both keep their defaults, even
    // if one was given.
    if (colors.size() >= 2) {
        s.lifeColorStart = colors[0];
        s.lifeColorEnd = colors[1];
    }
    const Engine::Vector2 opacity = ReadVector2(data, "life_opacity", {0.0f, 0.0f});
    // Both are fractions of a particle's life: x for fading in from birth, y for fading out toward
    // death.
    s.fadeIn = Clamp01(opacity.x);
    s.fadeOut = Clamp01(opacity.y);
    s.velocity = BookData::Vector3(data, "velocity", Engine::Vector3::zero);
    s.acceleration = BookData::Vector3(data, "acceleration", Engine::Vector3::zero);
    s.lifeSize = ReadVector2(data, "life_size", {1.0f, 1.0f});
    return s;
}

// ---------------------------------------------------------------------------
// Building

ParticlesComponent::ParticlesComponent() = default;
ParticlesComponent::~ParticlesComponent() = default;

// The base call already creates the mesh, the renderer and the system through the overrides below.
void ParticlesComponent::Prepare() {
    MeshComponent::Prepare();
    playing = false;
}

// The name was settled when the settings were read, so the shape's own shader plays no part.
std::string ParticlesComponent::GetShaderName(const MeshShape&) const { return shaderName; }

void ParticlesComponent::CreateMesh() {
    if (empty) return;
    if (!noMaterials) {
        MeshComponent::CreateMesh();
    } else {
        // One particle: a white quad 2.56 across.
        MeshShape quad;
        quad.positions = {{-1.28f, -1.28f, 0.0f}, {1.28f, -1.28f, 0.0f}, {1.28f, 1.28f, 0.0f}, {-1.28f, 1.28f, 0.0f}};
        quad.uv0 = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        quad.triangles = {{1, 0, 2, 2, 0, 3}};
        Node* n = node.Get();
        mesh = BuildMesh(quad, n && n->gameObject() ? n->gameObject()->name() : std::string());
    }
    // Keeps the unrotated vertices. UpdateParticles turns these to face the camera each time, so
    // rotations never add up on an already rotated mesh.
    if (mesh) verticesOriginal = mesh->vertices();
}

void ParticlesComponent::CreateRenderer() {
    if (empty || !gameObject() || !mesh) return;
    // Engine components already on the object are reused before new ones are added, so running
    // this again does not stack up a second system or renderer.
    Engine::ParticleSystem* ps = particleSystem.Get();
    if (!ps) ps = gameObject()->GetComponent<Engine::ParticleSystem>();
    if (!ps) ps = gameObject()->AddComponent<Engine::ParticleSystem>();
    particleSystem = ps;
    Engine::ParticleSystemRenderer* r = particleRenderer.Get();
    if (!r) r = gameObject()->GetComponent<Engine::ParticleSystemRenderer>();
    if (!r) r = gameObject()->AddComponent<Engine::ParticleSystemRenderer>();
    particleRenderer = r;

    // A particle is drawn with a single submesh, so extra ones are reported and cut off before the
    // renderer receives the mesh.
    if (mesh->subMeshCount() > 1) {
        Node* n = node.Get();
        BaseBehaviour* parent = n ? n->parent.Get() : nullptr;
        BaseBehaviour* grandparent = parent ? parent->parent.Get() : nullptr;
        Engine::Log::Error("Invalid particle " + NameOf(n) + NameOf(parent) + " " + NameOf(grandparent));
        mesh->SetSubMeshCount(1);
    }
    r->SetRenderMode(Engine::ParticleSystemRenderer::RenderMode::Mesh);
    r->SetMesh(mesh);
    r->SetSortingOrder(rendererSortingOrder);
    // Without "materials" in the table this list is still empty here; Reset fills it and hands it
    // to the renderer.
    if (!materials.empty()) r->SetSharedMaterials(materials);
    // ConfigureSystem uses particleSystem without a check, so the reference has to be set before
    // this call.
    ConfigureSystem();

    // Cleared first so that a repeated call neither doubles the drift nor leaves it running when
    // there is none.
    ps->onFixedStep.Clear();
    if (hasDrift) {
        Engine::Ref<ParticlesComponent> self(this);
        ps->onFixedStep.Add(this, [self](float step) {
            if (ParticlesComponent* me = self.Get()) me->Drift(step);
        });
    }
}

void ParticlesComponent::ConfigureSystem() {
    Engine::ParticleSystem& ps = *particleSystem.Get();
    // Emitter shape.
    ps.shape.enabled = true;
    // Set back to common values first, because the cases below write only what differs and the
    // system may be a reused one.
    ps.shape.randomDirectionAmount = 0.0f;
    ps.shape.radiusThickness = 1.0f;
    switch (emitterType) {
        case EmitterType::Point:
            // A sphere of radius 0 with fully random directions sends particles from a single
            // point to all sides, at the start speed set below.
            ps.shape.shapeType = Engine::ParticleSystemShapeType::Sphere;
            ps.shape.radius = 0.0f;
            ps.shape.randomDirectionAmount = 1.0f;
            break;
        case EmitterType::SphereZone:
            // A shell emitter keeps the system's own shape type (see the settings).
            if (!emitFromShell) ps.shape.shapeType = Engine::ParticleSystemShapeType::Sphere;
            ps.shape.radius = sphereRadius;
            break;
        case EmitterType::CubeZone:
            ps.shape.shapeType = Engine::ParticleSystemShapeType::Box;
            ps.shape.scale = boxSize;
            break;
    }
    // In the zone shapes particles start at rest, and UpdateParticles pushes them away from the
    // emitter once they exist.
    ps.main.startSpeed = isPointShape ? impulse : 0.0f;

    ps.main.maxParticles = count;
    // Emitted particles stay where they are when the node moves. UpdateParticles relies on this
    // too, as it compares particle positions with the emitter's world position.
    ps.main.simulationSpace = Engine::ParticleSystemSimulationSpace::World;
    ps.main.scalingMode = Engine::ParticleSystemScalingMode::Shape;
    ps.main.playOnAwake = false;

    // The extra 10 marks a particle as not yet taken over. With a longest life of 3 it is born
    // with 13, and UpdateParticles picks out whatever has more than 4 left. A prewarmed system
    // starts without the mark, and UpdateParticles adds it afterwards because prewarming is set.
    ps.main.startLifetime = prewarm ? maxLifeTime : maxLifeTime + 10.0f;
    prewarming = prewarm;

    if (shots) {
        // The rate serves as the number of bursts, rounded up: 2.3 gives 3. Zero or less means no
        // limit by number, see Shot. The clamp comes before the cast because converting a float
        // outside the integer range is undefined.
        shotsCount = static_cast<int32_t>(std::clamp(std::ceil(rate), -1.0e9f, 1.0e9f));
        // The pause between bursts lies three quarters of the way from the shortest to the longest
        // life. Lives of 1 to 3 give 2.5.
        shotsStep = minLifeTime + 0.75f * (maxLifeTime - minLifeTime);
        shotsParticles = count;
        // A new burst can start while the longest-lived particles of the last one are still there,
        // so the system gets room for both. When the cap applies, the room is less than two full
        // bursts.
        const int32_t doubled = count * 2;
        if (doubled > kMaxParticles)
            Engine::Log::Warning("ParticlesComponent: room for two bursts of " + std::to_string(count) + " in " +
                                 NameOf(node.Get()) + " is more than " + std::to_string(kMaxParticles) +
                                 "; capped");
        ps.main.maxParticles = std::min(doubled, kMaxParticles);
        ps.main.loop = false;
        // Bursts come from Emit calls in Shot, so the system's own emission stays off.
        ps.emission.enabled = false;
        // Bursts are never prewarmed; Play takes another path for them.
        prewarm = false;
    } else {
        ps.emission.enabled = true;
        ps.emission.rateOverTime = rate;
        // A first burst of one second's worth of particles spares the viewer an empty start. A
        // rate of 5.7 emits 5 at once and then 5.7 a second.
        const float burst = std::clamp(std::floor(rate), 0.0f, static_cast<float>(kMaxParticles));
        ps.emission.bursts = {{0.0f, static_cast<int>(burst)}};
        ps.main.loop = true;
    }

    // A provisional middle value; UpdateParticles draws the real one from the range when it takes
    // the particle over.
    ps.main.startRotation = (minRotation + maxRotation) * 0.5f;

    ps.rotationOverLifetime.enabled = true;
    // The table gives degrees and the curve takes radians, so 90 becomes about 1.571.
    ps.rotationOverLifetime.z = Engine::MinMaxCurve::Between(lifeRotation.x * kDegToRad, lifeRotation.y * kDegToRad);

    std::vector<Engine::Gradient::AlphaKey> alphas;
    const float a = fadeIn, b = fadeOut;
    // When the two fades overlap, full opacity is never reached and four keys cannot describe the
    // curve. It is sampled at eight even points as the product of both ramps. With 0.8 and 0.8,
    // the key at 3/7 gets 0.536 x 0.714 = 0.383.
    if (a + b > 1.0f) {
        for (int i = 0; i <= 7; ++i) {
            const float t = static_cast<float>(i) / 7.0f;
            // A fade of zero length counts as finished, which also avoids dividing by zero.
            const float in = a > 0.0f ? Clamp01(t / a) : 1.0f;
            const float out = b > 0.0f ? Clamp01((1.0f - t) / b) : 1.0f;
            alphas.push_back({in * out, t});
        }
    } else {
        // The transparent end keys are left out for a fade of zero, or the particle would begin or
        // end invisible. Fades of 0.2 and 0.3 give alpha 0 at 0, 1 at 0.2, 1 at 0.7 and 0 at 1.
        if (a != 0.0f) alphas.push_back({0.0f, 0.0f});
        alphas.push_back({1.0f, a});
        alphas.push_back({1.0f, 1.0f - b});
        if (b != 0.0f) alphas.push_back({0.0f, 1.0f});
    }
    ps.colorOverLifetime.enabled = true;
    ps.colorOverLifetime.color.SetKeys({{Engine::Color(lifeColorStart), 0.0f}, {Engine::Color(lifeColorEnd), 1.0f}},
                                       std::move(alphas));

    ps.velocityOverLifetime.enabled = true;
    // Velocity and force are in the emitter's own axes, so they turn with the node although the
    // particles are simulated in world space.
    ps.velocityOverLifetime.space = Engine::ParticleSystemSimulationSpace::Local;
    ps.velocityOverLifetime.x = velocity.x;
    ps.velocityOverLifetime.y = velocity.y;
    ps.velocityOverLifetime.z = velocity.z;
    ps.forceOverLifetime.enabled = true;
    ps.forceOverLifetime.space = Engine::ParticleSystemSimulationSpace::Local;
    ps.forceOverLifetime.x = acceleration.x;
    ps.forceOverLifetime.y = acceleration.y;
    ps.forceOverLifetime.z = acceleration.z;

    ps.sizeOverLifetime.enabled = true;
    // The start size below is 1, so this line gives the size itself, running evenly from x at
    // birth to y at death. Signs are dropped.
    ps.sizeOverLifetime.size = Engine::MinMaxCurve::LineFromTo(std::abs(lifeSize.x), std::abs(lifeSize.y), 1.0f);
    ps.main.startSize = 1.0f;
}

// Lets a copy draw with its source's materials. Nothing is taken over when the source is of
// another type, has no system, or this copy has no renderer yet.
void ParticlesComponent::CarryOver(const BaseComponent& source) {
    MeshComponent::CarryOver(source);
    const auto* other = dynamic_cast<const ParticlesComponent*>(&source);
    if (!other || !other->particleSystem || !particleRenderer) return;
    // The source's materials, the default one among them, are shared.
    if (other->defaultMaterialMade_ || materials.empty()) {
        materials = other->materials;
        // Carrying the flag over keeps the copy's Reset from making a second default material.
        defaultMaterialMade_ = other->defaultMaterialMade_;
        // With the copies already set to the shared material, no separate one is made for this
        // instance.
        if (defaultMaterialMade_) materialsClone = materials;
    }
    // Takes what the source's renderer shows at this moment, which may be other materials than its
    // list holds.
    if (Engine::ParticleSystemRenderer* theirs = other->particleRenderer.Get())
        particleRenderer->SetSharedMaterials(theirs->sharedMaterials());
}

std::shared_ptr<Engine::Texture2D> ParticlesComponent::DefaultTexture() {
    auto& slot = Engine::App::RequireCurrent().Get<DefaultParticleTextureSlot>();
    // After a failed attempt this returns null without another try.
    if (slot.tried) return slot.texture;
    slot.tried = true;
    const std::string path = Engine::Folders::resourcesPath() + "/textures/default_particle.png";
    std::string error;
    auto bytes = Engine::Files::ReadAll(path, &error);
    auto texture = Engine::Texture2D::Create(2, 2, Engine::TextureFormat::RGBA32);
    // An unreadable file and an undecodable one are treated alike: an error is logged, null is
    // returned and the slot stays empty.
    if (!bytes || !texture->LoadImage(*bytes)) {
        Engine::Log::Error(std::string("ParticlesComponent: cannot load ") + kDefaultTexture + " from " + path +
                           (error.empty() ? std::string() : ": " + error));
        return nullptr;
    }
    texture->SetName(kDefaultTexture);
    slot.texture = texture;
    return texture;
}

void ParticlesComponent::Reset() {
    // The mesh component's own reset does not run: the particle material stays as made.
    BaseComponent::Reset();
    // Runs once per component. If the shader is not found the flag stays unset and the next Reset
    // tries again; if only the texture is missing, the material is used without one.
    if (noMaterials && !empty && !defaultMaterialMade_) {
        if (Engine::Shader* shader = Engine::Shader::Find("ZozuVeradi/" + shaderName)) {
            auto material = Engine::Material::Create(shader);
            if (auto texture = DefaultTexture()) material->SetMainTexture(texture);
            materials = {material};
            // The default material stands in for its own copy, so later changes to the copies act
            // on the very material the renderer shows.
            materialsClone = materials;
            if (Engine::ParticleSystemRenderer* r = particleRenderer.Get()) r->SetSharedMaterials(materials);
            defaultMaterialMade_ = true;
        }
    }
    playing = false;
}

// ---------------------------------------------------------------------------
// Visibility and order: the particle renderer follows the node like a mesh renderer.

void ParticlesComponent::UpdateVisibility(bool visibleInTree, float opacity) {
    MeshComponent::UpdateVisibility(visibleInTree, opacity);
    if (Engine::ParticleSystemRenderer* r = particleRenderer.Get()) {
        // This reads the member visible, not the parameter, and keeps it so that SetVisible can
        // combine it with the component's own switch later.
        rendererEnabled = visible;
        r->SetEnabled(visible && internalVisible);
    }
}

void ParticlesComponent::SetVisible(bool value) {
    MeshComponent::SetVisible(value);
    // The component's own switch cannot show particles that the node hierarchy hides; both have to
    // be on.
    if (Engine::ParticleSystemRenderer* r = particleRenderer.Get()) r->SetEnabled(rendererEnabled && internalVisible);
}

void ParticlesComponent::SetRendererSortingOrder(int32_t value) {
    MeshComponent::SetRendererSortingOrder(value);
    if (Engine::ParticleSystemRenderer* r = particleRenderer.Get()) r->SetSortingOrder(value);
}

// ---------------------------------------------------------------------------
// Playing

void ParticlesComponent::Play(float time, std::function<void()> onComplete) {
    // Playing an effect on a hidden node shows the node at full opacity first.
    if (Node* n = node.Get(); n && !n->Visible()) {
        n->SetVisible(true);
        n->SetOpacity(1.0f);
    }
    Engine::ParticleSystem* ps = particleSystem.Get();
    if (!ps) return;
    // Bursts keep their own timing and never set playing, so UnPause resumes their timers without
    // starting the system's emission.
    if (shots) {
        Shot(shotsCount, time, std::move(onComplete));
        return;
    }
    playing = true;
    // Has to come before Play, so that the system runs on from the simulated state.
    PrewarmIfNeeded();
    ps->Play();
    // With a time of zero or less the loop runs until Stop, and onComplete is not called.
    if (time > 0.0f) {
        // A repeated Play replaces the earlier end timer, whose callback is dropped. The tag
        // limits this to that one timer.
        Tween::Stop(Tween::Key(this), "complete");
        Engine::Ref<ParticlesComponent> self(this);
        Tween::Delay(time, [self, onComplete = std::move(onComplete)] {
            ParticlesComponent* me = self.Get();
            if (!me) return;
            if (Engine::ParticleSystem* system = me->particleSystem.Get()) system->Stop();
            // Cleared before the callback, so a callback that starts the effect again is not
            // overruled.
            me->playing = false;
            if (onComplete) onComplete();
        })
            ->RealTime()
            .Tags({"complete"})
            .Target(this)
            .Start();
    }
}

void ParticlesComponent::Shot(int32_t count, float remaining, std::function<void()> onComplete) {
    Engine::ParticleSystem* ps = particleSystem.Get();
    if (!ps) return;
    // The burst comes before the limits are checked, so even the shortest run emits once.
    ps->Emit(shotsParticles);
    bool goOn = true;
    // Time and number each limit the run only if they start above zero, and the first to run out
    // ends it. With a step of 2.5, a time of 5 and no number, bursts come at 0 and 2.5. With
    // neither limit the chain goes on until Stop.
    if (remaining > 0.0f) {
        remaining -= shotsStep;
        goOn = goOn && remaining > 0.0f;
    }
    if (count > 0) {
        count -= 1;
        goOn = goOn && count > 0;
    }
    Engine::Ref<ParticlesComponent> self(this);
    if (goOn) {
        auto next = [self, count, remaining, onComplete]() {
            if (ParticlesComponent* me = self.Get()) me->Shot(count, remaining, onComplete);
        };
        // Bursts no time apart come one a frame, never inside the previous one.
        if (shotsStep > 0.0f) Tween::Delay(shotsStep, std::move(next))->Target(this).Start();
        else Tween::NextFrame(std::move(next))->Target(this).Start();
    } else if (onComplete) {
        auto done = [self, onComplete = std::move(onComplete)]() {
            if (self.Get()) onComplete();
        };
        // The end is reported one step after the last burst, which gives its particles time to
        // play out most of their life.
        Tween::Delay(std::max(shotsStep, 0.0f), std::move(done))->Target(this).Start();
    }
}

void ParticlesComponent::Stop() {
    // Stops every timer of the component, so no further burst follows and a pending onComplete is
    // never called.
    Tween::Stop(Tween::Key(this));
    if (Engine::ParticleSystem* ps = particleSystem.Get()) ps->Stop();
    playing = false;
}

// Holds the timers of bursts and of the end; the particle system itself is not touched.
void ParticlesComponent::Pause() { Tween::Pause(Tween::Key(this)); }

void ParticlesComponent::UnPause() {
    Tween::Unpause(Tween::Key(this));
    // The system is started again only if a looping run is in progress, so unpausing a stopped
    // effect does not restart it.
    if (playing)
        if (Engine::ParticleSystem* ps = particleSystem.Get()) ps->Play();
}

void ParticlesComponent::PrewarmIfNeeded() {
    Engine::ParticleSystem* ps = particleSystem.Get();
    if (!prewarm || shots || !ps) return;
    // The simulation uses the average life, so that particles die and are replaced at a typical
    // pace: lives of 1 to 3 give 2.
    ps->main.startLifetime = (minLifeTime + maxLifeTime) * 0.5f;
    // After the longest life has passed the system is as full as it will get, so simulating longer
    // adds nothing. The cap keeps a very long life from stalling the frame.
    float seconds = maxLifeTime;
    if (seconds > kMaxPrewarmSeconds) {
        Engine::Log::Warning("ParticlesComponent: prewarming " + NameOf(node.Get()) + " for " +
                             std::to_string(seconds) + " s is too long; simulating " +
                             std::to_string(kMaxPrewarmSeconds) + " s");
        seconds = kMaxPrewarmSeconds;
    }
    ps->Simulate(seconds);
    // Forced, because prewarmed particles lack the mark of new ones and would otherwise all keep
    // the average life.
    UpdateParticles(true);
    prewarming = true;
}

// ---------------------------------------------------------------------------
// Taking over particles

Engine::Camera* ParticlesComponent::FacingCamera() const {
    Node* n = node.Get();
    Scene* scene = NodeScene();
    Player* player = n ? n->player.Get() : nullptr;
    // Null outside 3D scenes or without a flip book; the particles then keep their flat
    // orientation and turn about z.
    if (!scene || scene->type != Scene::Type::Scene3D || !player || !player->flipBook()) return nullptr;
    return player->flipBook()->RayCamera();
}

void ParticlesComponent::LateUpdate() { UpdateParticles(false); }

// Takes over new particles, or all of them when forced, and sets the rotation axis of every live
// one.
void ParticlesComponent::UpdateParticles(bool forceUpdate) {
    Engine::ParticleSystem* ps = particleSystem.Get();
    if (!ps || !transform()) return;
    const Scene* scene = NodeScene();
    const bool scene3D = scene && scene->type == Scene::Type::Scene3D;
    const Engine::Vector3 emitter = transform()->position();

    Engine::Vector3 axis(0.0f, 0.0f, 1.0f);
    if (Engine::Camera* camera = FacingCamera(); camera && camera->transform()) {
        const Engine::Quaternion rotation = camera->transform()->rotation();
        // The shared particle mesh is turned instead of each particle, and only when the camera's
        // rotation has changed, since it means uploading the vertices again.
        if (rotation != prevQuaternion && mesh) {
            prevQuaternion = rotation;
            verticesTemporary.resize(verticesOriginal.size());
            for (std::size_t i = 0; i < verticesOriginal.size(); ++i) verticesTemporary[i] = rotation * verticesOriginal[i];
            mesh->SetVertices(verticesTemporary);
            mesh->RecalculateBounds();
        }
        const Engine::Vector3 toCamera = camera->transform()->position() - emitter;
        // Points from the camera toward the emitter. If both are in the same place there is no
        // direction, and z is kept.
        if (toCamera.sqrMagnitude() > 0.0f) axis = -toCamera.normalized();
    }

    // Tests the y part of the rotation quaternion, not an angle: outside 3D scenes, a node turned
    // about y has its particles turned by 180.
    const float offset = scene3D || std::abs(transform()->rotation().y) < 1e-6f ? 0.0f : 180.0f;

    // The buffer grows to the system's limit and never shrinks, so it is not allocated anew each
    // frame.
    if (particles.empty() && ps->main.maxParticles > 0)
        particles.resize(static_cast<std::size_t>(ps->main.maxParticles));
    if (particles.size() < static_cast<std::size_t>(ps->main.maxParticles))
        particles.resize(static_cast<std::size_t>(ps->main.maxParticles));
    const int n = ps->particleCount() > 0 ? ps->GetParticles(particles) : 0;
    for (int i = 0; i < n; ++i) {
        Engine::Particle& p = particles[static_cast<std::size_t>(i)];
        // A particle that was taken over has at most maxLifeTime left and is not picked again. The
        // margin between 10 and 1 means that a new one is still recognised after a frame of
        // several seconds.
        if (forceUpdate || p.remainingLifetime > maxLifeTime + 1.0f) {
            const float life = ps->RandomRange(minLifeTime, maxLifeTime);
            p.startLifetime = life;
            p.remainingLifetime = life;
            p.rotation = offset + ps->RandomRange(minRotation, maxRotation);
            // Point emitters already received the impulse as start speed. In a zone it points away
            // from the centre: an impulse of 2 on a particle at offset (3, 0, 4) adds (1.2, 0,
            // 1.6). One exactly at the centre has no direction and gets none.
            if (!isPointShape && impulse != 0.0f) {
                const Engine::Vector3 out = p.position - emitter;
                if (out.sqrMagnitude() > 0.0f) p.velocity += out.normalized() * impulse;
            }
        }
        p.axisOfRotation = axis;
    }
    // The loop worked on copies, so nothing takes effect until they are written back.
    if (n > 0) ps->SetParticles(std::span<const Engine::Particle>(particles.data(), static_cast<std::size_t>(n)), n);
    // Puts the mark of new particles back after prewarming replaced the start lifetime; otherwise
    // later ones would never be taken over.
    if (prewarming) ps->main.startLifetime = maxLifeTime + 10.0f;
}

// Gives each particle a random change of velocity on every fixed step. A stored drift of 2 and a
// step of 0.02 change it by up to 0.04 either way, so the path wanders.
void ParticlesComponent::Drift(float step) {
    Engine::ParticleSystem* ps = particleSystem.Get();
    if (!ps || !hasDrift || ps->particleCount() == 0) return;
    if (particles.size() < static_cast<std::size_t>(ps->main.maxParticles))
        particles.resize(static_cast<std::size_t>(ps->main.maxParticles));
    // The buffer is shared with UpdateParticles, which works because both refill it before
    // reading.
    const int n = ps->GetParticles(particles);
    for (int i = 0; i < n; ++i) {
        Engine::Particle& p = particles[static_cast<std::size_t>(i)];
        for (int axis = 0; axis < 3; ++axis) {
            const float v = drift[axis];
            if (v != 0.0f) p.velocity[axis] += ps->RandomRange(-v, v) * step;
        }
    }
    ps->SetParticles(std::span<const Engine::Particle>(particles.data(), static_cast<std::size_t>(n)), n);
}

void ParticlesComponent::OnDestroy() {
    Tween::Stop(Tween::Key(this));
    // The timers and the step handler are removed before the base tears the component down, so
    // neither runs during or after that.
    if (Engine::ParticleSystem* ps = particleSystem.Get()) ps->onFixedStep.Clear();
    MeshComponent::OnDestroy();
}

}  // namespace ZozuVeradi::Components
