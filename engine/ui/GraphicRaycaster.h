#pragma once

#include <vector>

#include "engine/core/Ref.h"
#include "engine/input/BaseRaycaster.h"

namespace Engine {

class Canvas;
class Graphic;

// Finds the graphics of its canvas under a pointer for the event system: raycast targets whose
// rectangle holds the point and whose raycast filters (canvas groups, masks) let it through,
// topmost (drawn last) first. Overlay canvases rank by their sorting order before any camera.
class GraphicRaycaster : public BaseRaycaster {
public:
    GraphicRaycaster() = default;
    GraphicRaycaster(const GraphicRaycaster& other);
    ENGINE_CLONEABLE(GraphicRaycaster)

    void Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& results) override;
    Camera* eventCamera() const override;
    int sortOrderPriority() const override;
    int renderOrderPriority() const override;
    const BaseRaycaster* rootRaycaster() const override;

    // Graphics seen from behind (turned away from the camera) are skipped (default true).
    bool ignoreReversedGraphics() const { return ignoreReversedGraphics_; }
    void SetIgnoreReversedGraphics(bool v) { ignoreReversedGraphics_ = v; }
    Canvas* canvas() const;

private:
    bool ignoreReversedGraphics_ = true;
    mutable Ref<Canvas> canvas_;
    struct Hit {
        Graphic* graphic;
        int depth;
    };
    std::vector<Hit> hits_;
};

}  // namespace Engine
