/*
 * Turns a layer into a sorting key and passes each allocated renderer order on to a callback.
 */
#include "player/RenderOrder.h"

#include <algorithm>
#include <limits>

namespace ZozuVeradi {

namespace {
// Layer keys saturate instead of wrapping for absurd layers.
int32_t LayerKey(int32_t layer) {
    // Multiplied in 64 bits so the clamp sees the true product: layer 3000 gives 3,000,000,000,
    // which becomes 2,147,483,647.
    const int64_t key = static_cast<int64_t>(layer) * RenderOrder::kLayerStep;
    return static_cast<int32_t>(std::clamp<int64_t>(key, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}
}  // namespace

RenderOrder::RenderOrder(int32_t renderOrder_, UpdateFunction onUpdate_)
    : renderOrder(renderOrder_), onUpdate(std::move(onUpdate_)) {
    // Starting with the wanted key means UpdatePosition finds a difference only after renderOrder
    // changes.
    SetSortingOrder(LayerKey(renderOrder));
}

int32_t RenderOrder::VirtualRenderOrder() const { return LayerKey(renderOrder); }

void RenderOrder::SetRendererSortingOrder(int32_t value) {
    if (value != rendererSortingOrder) rendererSortingOrder = value;
    if (onUpdate) onUpdate(value);
}

}  // namespace ZozuVeradi
