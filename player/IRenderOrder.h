#pragma once

#include <cstdint>

namespace ZozuVeradi {

// An item that takes part in sorting-order allocation: it asks for a place through its
// virtual key and is handed a compact renderer sorting order by the RenderOrderManager.
class IRenderOrder {
public:
    virtual ~IRenderOrder() = default;
    // The key the item wants now (its layer, depth and place in the tree).
    virtual int32_t VirtualRenderOrder() const = 0;
    // The key the allocator sorts by.
    virtual int32_t SortingOrder() const = 0;
    virtual void SetSortingOrder(int32_t value) = 0;
    // The order handed out by the allocator.
    virtual int32_t RendererSortingOrder() const = 0;
    virtual void SetRendererSortingOrder(int32_t value) = 0;
};

// An item that hosts renderers of its own beyond the one order it is given: right after its
// renderer sorting order is set, the allocator hands it the running counter, which it may
// lower to claim further orders for them.
class IRenderOrderHost {
public:
    virtual ~IRenderOrderHost() = default;
    virtual void SetRenderOrder(int32_t& renderOrder) = 0;
};

}  // namespace ZozuVeradi
