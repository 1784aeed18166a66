#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Behaviour.h"
#include "player/IRenderOrder.h"
#include "player/PlayerServices.h"

namespace ZozuVeradi {

class BaseBehaviour;

// The one allocator of renderer sorting orders: registered items are sorted by their
// SortingOrder, highest first, and handed orders counting down from 31999. The allocation
// runs late in a frame, at most once, and only when something changed.
class RenderOrderManager : public Engine::Behaviour, public IRenderOrderManager {
public:
    static constexpr int32_t kFirstOrder = 32000;

    // Appends the item and asks for an allocation.
    void Register(IRenderOrder* item);
    // Removes the item (an absent one is ignored) without asking for an allocation.
    void UnRegister(IRenderOrder* item);
    void UpdateAll() { updateRequired = true; }
    // Empties the list (the book is unloaded).
    void RemoveAll() override;
    // Copies the item's wanted key into its SortingOrder when they differ.
    void UpdatePosition(IRenderOrder* item);
    // UpdatePosition for the node's mesh and, in order, for everything below it.
    void UpdateHierarchy(BaseBehaviour* node);

    // Sorts and hands out the orders now.
    void Allocate();

    void LateUpdate() override;

    bool IsRegistered(const IRenderOrder* item) const;
    size_t Count() const { return components.size(); }

    struct Entry {
        IRenderOrder* item = nullptr;
        // The life of an item that is an engine object; empty for plain items, which their
        // owners unregister before they go.
        Engine::detail::TokenPtr life;
        bool Alive() const { return !life || life->object != nullptr; }
    };

    std::vector<Entry> components;
    bool updateRequired = false;
};

}  // namespace ZozuVeradi
