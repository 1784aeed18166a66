#pragma once

#include <cstdint>
#include <functional>

#include "player/IRenderOrder.h"

namespace ZozuVeradi {

// A plain render-order item for canvases and renderers that are not book nodes (the
// mini-game popups): its key is its layer times 1,000,000, and every allocation hands the
// order it got to onUpdate.
class RenderOrder : public IRenderOrder {
public:
    using UpdateFunction = std::function<void(int32_t)>;

    static constexpr int32_t kLayerStep = 1000000;

    RenderOrder(int32_t renderOrder, UpdateFunction onUpdate);

    int32_t VirtualRenderOrder() const override;
    int32_t SortingOrder() const override { return sortingOrder; }
    void SetSortingOrder(int32_t value) override { sortingOrder = value; }
    int32_t RendererSortingOrder() const override { return rendererSortingOrder; }
    // Calls onUpdate at every allocation, also when the order stays the same.
    void SetRendererSortingOrder(int32_t value) override;

    int32_t renderOrder = 0;
    UpdateFunction onUpdate;
    int32_t sortingOrder = 0;
    int32_t rendererSortingOrder = 0;
};

}  // namespace ZozuVeradi
