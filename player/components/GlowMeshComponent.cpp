#include "player/components/GlowMeshComponent.h"

#include "engine/render/Material.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture2D.h"
#include "player/tree/BookData.h"
#include "player/tree/Scene.h"

namespace ZozuVeradi::Components {

GlowMeshSettings GlowMeshSettings::Read(const MapPtr& data, const BaseComponent& owner) {
    GlowMeshSettings s;
    s.glowShader = BookData::String(data, "shader", "Glow");
    // The same choice of table as the mesh makes for its materials.
    MapPtr table = data;
    if (table && !BookData::Find(table, "materials")) {
        const std::string& locale = owner.context->locale;
        MapPtr chosen = BookData::Find(table, locale) ? BookData::Map(table, locale) : BookData::Map(table, "default");
        if (chosen) table = chosen;
    }
    s.materialShader = BookData::String(table, "shader", "Glow");
    return s;
}

GlowMeshComponent::GlowMeshComponent() = default;
GlowMeshComponent::~GlowMeshComponent() = default;

std::string GlowMeshComponent::WithScene(const std::string& name) const {
    Scene* scene = NodeScene();
    return scene && scene->type == Scene::Type::Popup ? name + "Popup" : name;
}

std::string GlowMeshComponent::GetShaderName(const MeshShape& shape) const {
    // The colouring variants do not apply to a glow.
    return WithScene(shape.quad ? glowShader : materialShader);
}

void GlowMeshComponent::Prepare() {
    // First: the pool may report a loaded texture while the mesh registers its materials.
    shaderName = WithScene(glowShader);
    MeshComponent::Prepare();
    // Made on a page that already shows: the enable came before the materials.
    if (isActiveAndEnabled())
        for (const MaterialPtr& m : materials)
            if (m) Park(*m);
}

void GlowMeshComponent::Park(Engine::Material& material) {
    material.SetFloat("_Size", kParkedSize);
    material.SetFloat("_Center", kParkedCenter);
    material.SetFloat("_Pow", kParkedPow);
}

void GlowMeshComponent::OnEnable() {
    MeshComponent::OnEnable();
    for (const MaterialPtr& m : materials)
        if (m) Park(*m);
}

void GlowMeshComponent::Hide() {
    const std::vector<MaterialPtr>& list = materialsClone ? *materialsClone : materials;
    for (const MaterialPtr& m : list)
        if (m) Park(*m);
}

void GlowMeshComponent::TextureLoaded(const MaterialPtr& material, int index) {
    if (!material) return;
    const auto* texture = dynamic_cast<const Engine::Texture2D*>(material->mainTexture().get());
    if (!texture || texture->format() != Engine::TextureFormat::Alpha8) return;
    // An unknown variant keeps the shader the material has (Find logs the miss).
    Engine::Shader* a8 = Engine::Shader::Find("ZozuVeradi/" + shaderName + "A8");
    if (!a8) return;
    material->SetShader(a8);
    if (materialsClone && index >= 0 && static_cast<std::size_t>(index) < materialsClone->size()) {
        if (const MaterialPtr& copy = (*materialsClone)[static_cast<std::size_t>(index)]) copy->SetShader(a8);
    }
}

}  // namespace ZozuVeradi::Components
