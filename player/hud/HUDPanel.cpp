#include "player/hud/HUDPanel.h"

#include <algorithm>

#include "engine/core/CloneMap.h"
#include "engine/core/GameObject.h"
#include "player/tree/Node.h"
#include "player/tree/Scene.h"

namespace ZozuVeradi {

void HUDPanel::RemapReferences(const Engine::CloneMap& map) { map.Remap(node); }

Node* HUDPanel::ResolveNode() {
    // A panel added to a node's object before its node field was set still finds its node.
    if (!node) node = GetComponent<Node>();
    return node.Get();
}

void HUDPanel::OnEnable() {
    Node* n = ResolveNode();
    Scene* s = n ? n->scene.Get() : nullptr;
    if (!s) return;
    if (!s->hudPanels) s->hudPanels.emplace();
    auto& list = *s->hudPanels;
    const bool listed = std::any_of(list.begin(), list.end(),
                                    [this](const Engine::Ref<IHUDPanel>& r) { return r.Get() == this; });
    if (!listed) list.emplace_back(static_cast<IHUDPanel*>(this));
    registeredScene_ = s;
}

void HUDPanel::OnDisable() {
    // The scene it registered with, even when the node has moved on since.
    Scene* s = registeredScene_.Get();
    if (!s) {
        Node* n = node.Get();
        s = n ? n->scene.Get() : nullptr;
    }
    registeredScene_ = nullptr;
    if (!s || !s->hudPanels) return;
    auto& list = *s->hudPanels;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [this](const Engine::Ref<IHUDPanel>& r) { return r.Get() == this || !r; }),
               list.end());
}

}  // namespace ZozuVeradi
