/*
 * Builds a two-layer sparkle out of generated meshes and offers it through EngineObjectRegistry.
 * RegisterAll hands over the function MakeSparkle; calling that makes the meshes and materials and
 * returns a template, whose lambda then creates a root with two child renderers under a given
 * parent. The root's LayeredEngineObject lists those renderers, and this list is what
 * SetRenderOrder numbers and what RemapReferences redirects in a clone.
 */
#include "player/components/EngineObjectTemplates.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/CloneMap.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/math/Color32.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "player/EngineObjectRegistry.h"

namespace ZozuVeradi::Components {

void LayeredEngineObject::RemapReferences(const Engine::CloneMap& map) {
    // The copy constructor copies the references as they are, so a clone's list still names the
    // source's renderers until this rewrites the entries in place.
    for (auto& layer : layers) map.Remap(layer);
}

void LayeredEngineObject::SetRenderOrder(int32_t& renderOrder) {
    // The counter belongs to the caller and stays at the last order used: three layers starting at
    // 5 get 5, 4 and 3 and leave 3; starting at 1 they get 1, 0 and 0.
    for (std::size_t i = 0; i < layers.size(); ++i) {
        // Orders below 0 would draw under the app's own objects; the last layers share 0.
        if (i > 0 && renderOrder > 0) --renderOrder;
        // A renderer that is gone is skipped, but its order has been taken already.
        if (Engine::Renderer* r = layers[i].Get()) r->SetSortingOrder(renderOrder);
    }
}

namespace {

// A star of four points around the origin, as a fan of eight triangles.
std::shared_ptr<Engine::Mesh> StarMesh(float outer, float inner, Engine::Color32 color) {
    std::vector<Engine::Vector3> positions{{0.0f, 0.0f, 0.0f}};
    std::vector<Engine::Vector2> uvs{{0.5f, 0.5f}};
    constexpr int kCorners = 8;
    for (int i = 0; i < kCorners; ++i) {
        // Corner 0 points straight up and the rest follow counter-clockwise in steps of 45
        // degrees, tips at even numbers and notches at odd ones.
        const float angle = 3.14159265f * 0.5f + static_cast<float>(i) * 3.14159265f * 2.0f / kCorners;
        const float r = i % 2 == 0 ? outer : inner;
        const Engine::Vector3 p(r * std::cos(angle), r * std::sin(angle), 0.0f);
        positions.push_back(p);
        // Maps -outer..outer to 0..1: with outer 0.5, the top tip at y 0.5 gets v 1.
        uvs.emplace_back(0.5f + p.x / (2 * outer), 0.5f + p.y / (2 * outer));
    }
    std::vector<int> triangles;
    for (int i = 0; i < kCorners; ++i) {
        triangles.push_back(0);
        triangles.push_back(1 + i);
        // The modulo closes the ring: the last triangle, i = 7, is 0, 8, 1.
        triangles.push_back(1 + (i + 1) % kCorners);
    }
    auto mesh = Engine::Mesh::Create("Sparkle star");
    mesh->SetVertices(positions);
    mesh->SetUVs(0, uvs);
    mesh->SetColors(std::vector<Engine::Color32>(positions.size(), color));
    mesh->SetTriangles(triangles, 0);
    mesh->RecalculateBounds();
    return mesh;
}

std::shared_ptr<Engine::Mesh> QuadMesh(float side, Engine::Color32 color) {
    const float h = side * 0.5f;
    auto mesh = Engine::Mesh::Create("Sparkle glow");
    const std::vector<Engine::Vector3> positions{{-h, -h, 0}, {h, -h, 0}, {h, h, 0}, {-h, h, 0}};
    mesh->SetVertices(positions);
    mesh->SetUVs(0, std::vector<Engine::Vector2>{{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    mesh->SetColors(std::vector<Engine::Color32>(4, color));
    mesh->SetTriangles(std::vector<int>{0, 1, 2, 0, 2, 3}, 0);
    mesh->RecalculateBounds();
    return mesh;
}

Engine::MeshRenderer* Layer(const char* name, Engine::Transform* parent, const std::shared_ptr<Engine::Mesh>& mesh,
                            const std::shared_ptr<Engine::Material>& material) {
    Engine::GameObject* go = Engine::GameObject::Create(name, parent);
    go->AddComponent<Engine::MeshFilter>()->SetSharedMesh(mesh);
    auto* r = go->AddComponent<Engine::MeshRenderer>();
    r->SetSharedMaterial(material);
    return r;
}

std::shared_ptr<EngineObjectTemplate> MakeSparkle() {
    // Prepared once per load and shared by every copy.
    auto star = StarMesh(0.5f, 0.16f, Engine::Color32(255, 236, 120, 255));
    auto glow = QuadMesh(1.6f, Engine::Color32(255, 220, 90, 255));
    auto starMaterial = Engine::Material::Create("ZozuVeradi/Default");
    auto glowMaterial = Engine::Material::Create("ZozuVeradi/Glow");
    // A steady halo: brightest in the middle, gone at the edge of its square.
    glowMaterial->SetFloat("_Center", 0.0f);
    glowMaterial->SetFloat("_Size", 1.0f);
    glowMaterial->SetFloat("_Pow", 1.5f);
    glowMaterial->SetFloat("_Opacity", 0.8f);
    const std::string path = std::string(EngineObjectRegistry::kFolder) + EngineObjectTemplates::kSparkle;
    return std::make_shared<EngineObjectTemplate>(
        path, [star, glow, starMaterial, glowMaterial](Engine::Transform* parent) -> Engine::GameObject* {
            Engine::GameObject* root = Engine::GameObject::Create(EngineObjectTemplates::kSparkle, parent);
            auto* marker = root->AddComponent<LayeredEngineObject>();
            Engine::MeshRenderer* front = Layer("Star", root->transform(), star, starMaterial);
            Engine::MeshRenderer* back = Layer("Glow", root->transform(), glow, glowMaterial);
            // The order of this list decides what is in front: a host order of 5 puts the star at
            // 5 and the glow at 4.
            marker->layers = {Engine::Ref<Engine::Renderer>(front), Engine::Ref<Engine::Renderer>(back)};
            return root;
        });
}

}  // namespace

void EngineObjectTemplates::RegisterAll() {
    const std::string sparkle = std::string(EngineObjectRegistry::kFolder) + kSparkle;
    if (!EngineObjectRegistry::IsRegistered(sparkle)) EngineObjectRegistry::Register(sparkle, &MakeSparkle);
}

}  // namespace ZozuVeradi::Components
