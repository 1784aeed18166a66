#pragma once

#include <optional>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/math/Vector2.h"

namespace Engine {
class RectTransform;
}

namespace NuvoraCore::Utils::RectSaver {

// One rectangle's layout values; of the 3D anchored position only x and y are kept.
struct RectProperty {
    Engine::Vector2 pivot;
    Engine::Vector2 anchoredPosition;
    Engine::Vector2 anchorMax;
    Engine::Vector2 anchorMin;
    Engine::Vector2 offsetMax;
    Engine::Vector2 offsetMin;
    Engine::Vector2 sizeDelta;
    Engine::Vector2 anchoredPosition3D;
};

// Takes a snapshot of UI rectangles' layout and puts it back later (bound to scene events).
class RectsPositionSaver : public Engine::Behaviour {
public:
    // Unset until given or until the first SaveProperties.
    std::optional<std::vector<Engine::Ref<Engine::RectTransform>>> rectTransforms;
    std::vector<RectProperty> canvasProperties;

    // Snapshot of rectTransforms, in order; when it is unset, empty or its first entry is gone,
    // every rectangle of the active objects is taken instead.
    void SaveProperties();
    // Restores each rectangle that has a snapshot (depth 0), then lays out every canvas at once.
    void RevertRects();
};

} // namespace NuvoraCore::Utils::RectSaver
