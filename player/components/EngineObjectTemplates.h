#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Ref.h"
#include "player/tree/EngineObject.h"

namespace Engine {
class Renderer;
}

namespace ZozuVeradi::Components {

// Marker of a ready-made object drawn in several layers: the first renderer takes the sorting
// order given to its host, each further one the next order down, claimed from the counter, so
// that the layers stay in order against everything else on the page.
class LayeredEngineObject : public EngineObject {
public:
    LayeredEngineObject() = default;
    LayeredEngineObject(const LayeredEngineObject& other) : EngineObject(other), layers(other.layers) {}
    ENGINE_CLONEABLE(LayeredEngineObject)

    void RemapReferences(const Engine::CloneMap& map) override;
    void SetRenderOrder(int32_t& renderOrder) override;

    // Front first.
    std::vector<Engine::Ref<Engine::Renderer>> layers;
};

// The app's own templates under "ZozuVeradi/EngineObjects/":
//   "Sparkle": a four-pointed star in front of a soft glow, two layers (LayeredEngineObject).
class EngineObjectTemplates {
public:
    static constexpr const char* kSparkle = "Sparkle";

    // Registers every template with the EngineObjectRegistry; again changes nothing.
    static void RegisterAll();
};

}  // namespace ZozuVeradi::Components
