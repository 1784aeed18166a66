#pragma once

#include <string>

#include "player/components/MeshComponent.h"

namespace ZozuVeradi::Components {

struct GlowMeshSettings {
    // "shader" of the component's own table (default "Glow").
    std::string glowShader = "Glow";
    // "shader" of the table the materials are read from (a per-locale one when the geometry
    // lives per locale), default "Glow".
    std::string materialShader = "Glow";

    static GlowMeshSettings Read(const MapPtr& data, const BaseComponent& owner);
    bool operator==(const GlowMeshSettings&) const = default;
};

// A mesh drawn with the glow shader family. The glow starts parked (invisible) at every enable;
// the glow action animates the shader's "_Size", "_Center", "_Pow" and "_Opacity" on the
// material copies and parks it again with Hide.
class GlowMeshComponent : public ComponentOf<GlowMeshComponent, GlowMeshSettings, MeshComponent> {
public:
    // Parked: the halo ring lies outside the mesh's UV square.
    static constexpr float kParkedSize = 100.0f;
    static constexpr float kParkedCenter = 2.0f;
    static constexpr float kParkedPow = 0.0001f;

    GlowMeshComponent();
    ~GlowMeshComponent() override;

    // Parks the glow on the material copies when they exist, else on the materials.
    void Hide();
    // Parks the glow on one material.
    static void Park(Engine::Material& material);

    void OnEnable() override;

    // The glow shader's name without "ZozuVeradi/", "Popup" added in popup scenes.
    std::string shaderName;

protected:
    void Prepare() override;
    std::string GetShaderName(const MeshShape& shape) const override;
    // An Alpha8 main texture switches the material (and its copy) to the "A8" variant.
    void TextureLoaded(const MaterialPtr& material, int index) override;

private:
    std::string WithScene(const std::string& name) const;
};

}  // namespace ZozuVeradi::Components
