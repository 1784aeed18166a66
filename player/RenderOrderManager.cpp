/*
 * Keeps a list of drawable items and gives them descending renderer orders according to their
 * sorting keys. Registering an item or changing its key only sets a flag; LateUpdate then runs a
 * single allocation for all the changes of that frame. Allocation calls back into the items, so it
 * works on a copy and checks again that each one is alive.
 */
#include "player/RenderOrderManager.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "player/tree/BaseBehaviour.h"
#include "player/tree/INodeMesh.h"

namespace ZozuVeradi {

void RenderOrderManager::Register(IRenderOrder* item) {
    if (!item) return;
    Entry e;
    e.item = item;
    // The token lets Alive notice an engine object's destruction without touching the item's own
    // memory.
    if (auto* o = dynamic_cast<const Engine::Object*>(item)) e.life = o->token();
    components.push_back(std::move(e));
    updateRequired = true;
}

void RenderOrderManager::UnRegister(IRenderOrder* item) {
    if (!item) return;
    auto it = std::find_if(components.begin(), components.end(), [item](const Entry& e) { return e.item == item; });
    // Removes one entry only, so an item registered twice stays listed once. The others keep their
    // relative order, so no new allocation is needed.
    if (it != components.end()) components.erase(it);
}

bool RenderOrderManager::IsRegistered(const IRenderOrder* item) const {
    return std::any_of(components.begin(), components.end(),
                       [item](const Entry& e) { return e.item == item && e.Alive(); });
}

void RenderOrderManager::RemoveAll() {
    components.clear();
    updateRequired = false;
}

void RenderOrderManager::UpdatePosition(IRenderOrder* item) {
    if (!item) return;
    const int32_t wanted = item->VirtualRenderOrder();
    if (wanted == item->SortingOrder()) return;
    item->SetSortingOrder(wanted);
    updateRequired = true;
}

void RenderOrderManager::UpdateHierarchy(BaseBehaviour* node) {
    if (!node) return;
    if (INodeMesh* mesh = node->nodeMesh.Get()) UpdatePosition(dynamic_cast<IRenderOrder*>(mesh));
    // A copy: moving a node may change the list.
    const BehaviourList children = node->children;
    for (const auto& child : children) UpdateHierarchy(child.Get());
}

void RenderOrderManager::LateUpdate() {
    if (updateRequired) Allocate();
}

void RenderOrderManager::Allocate() {
    // Items destroyed without unregistering are dropped rather than touched.
    std::erase_if(components, [](const Entry& e) { return !e.Alive(); });
    // Sorting a copy keeps components in registration order and lets callbacks change the list
    // during the loop.
    std::vector<Entry> sorted = components;
    // Stable, so among equal keys the item registered first gets the higher order.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Entry& a, const Entry& b) {
        return a.item->SortingOrder() > b.item->SortingOrder();
    });
    // Cleared before the callbacks run, so a change they make asks for another pass.
    updateRequired = false;

    // Renderer orders below zero would draw under everything the app itself puts at 0, so
    // the counter stops there; items past that share order 0.
    int32_t counter = kFirstOrder;
    bool exhausted = false;
    for (const Entry& e : sorted) {
        if (!e.Alive()) continue;  // destroyed by an earlier item's callback
        // Decremented before use: the first item gets 31999, the second 31998 if the first is no
        // host.
        if (--counter < 0) {
            counter = 0;
            exhausted = true;
        }
        e.item->SetRendererSortingOrder(counter);
        if (auto* host = dynamic_cast<IRenderOrderHost*>(e.item)) {
            host->SetRenderOrder(counter);
            // Checked again after the host call, so a counter taken below zero there restarts from
            // 0.
            if (counter < 0) {
                counter = 0;
                exhausted = true;
            }
        }
    }
    if (exhausted) Engine::Log::Warning("Render order: more items than sorting orders; the lowest share order 0");
}

}  // namespace ZozuVeradi
