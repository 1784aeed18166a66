/*
 * Works out the visibility and opacity that nodes pass down the book tree and hands the results to
 * their meshes. A change on a node first gathers the state of its ancestors, then walks the
 * subtree with an explicit stack instead of recursion, combining visibility by logical and,
 * opacity by multiplication. Nodes keep only their own values, so the combined ones are worked out
 * anew on each walk.
 */
#include "player/tree/Node.h"

#include <algorithm>
#include <vector>

#include "player/tree/BookData.h"
#include "player/tree/INodeMesh.h"
#include "player/tree/Scene.h"

namespace ZozuVeradi {

namespace {

// The visibility and opacity here are those inherited from above, without the node's own.
struct Pending {
    Node* node;
    bool visibility;
    float opacity;
};

// Adds the node children and then the instantiated node copies of `n`, so that popping
// visits them in that order.
void PushChildren(std::vector<Pending>& stack, const BaseBehaviour& n, bool visibility, float opacity) {
    // Copies go in first, and both lists in reverse, because the stack pops its last entry first.
    if (n.instantiatedChildren) {
        const auto& copies = *n.instantiatedChildren;
        for (auto it = copies.rbegin(); it != copies.rend(); ++it)
            if (auto* c = dynamic_cast<Node*>(it->Get())) stack.push_back({c, visibility, opacity});
    }
    for (auto it = n.children.rbegin(); it != n.children.rend(); ++it)
        if (auto* c = dynamic_cast<Node*>(it->Get())) stack.push_back({c, visibility, opacity});
}

void Propagate(std::vector<Pending>& stack) {
    while (!stack.empty()) {
        Pending p = stack.back();
        stack.pop_back();
        bool v = p.visibility && p.node->visible;
        float o = p.opacity * p.node->opacity;
        if (INodeMesh* mesh = p.node->nodeMesh.Get()) mesh->UpdateVisibility(v, o);
        PushChildren(stack, *p.node, v, o);
    }
}

}  // namespace

void Node::Reset() {
    BaseBehaviour::Reset();
    visible = BookData::Bool(data, "visible", true);
    // A node hidden in the data also starts at opacity 0, so showing it takes both SetVisible and
    // SetOpacity.
    opacity = visible ? 1.0f : 0.0f;
}

void Node::SetOpacity(float value) {
    value = std::clamp(value, 0.0f, 1.0f);
    if (value == opacity) return;
    opacity = value;
    UpdateVisibility();
}

void Node::SetVisible(bool value) {
    if (value == visible) return;
    visible = value;
    UpdateVisibility();
}

float Node::DefaultOpacity() const {
    const INodeMesh* mesh = nodeMesh.Get();
    return mesh ? mesh->GetDefaultOpacity() : 1.0f;
}

void Node::SetDefaultOpacity(float value) {
    if (INodeMesh* mesh = nodeMesh.Get()) mesh->SetDefaultOpacity(std::clamp(value, 0.0f, 1.0f));
}

void Node::UpdateVisibility() {
    bool visibility = true;
    float inherited = 1.0f;
    // Ancestors only, since Propagate applies this node's own values: two parents at 0.5 give
    // 0.25, and an own opacity of 0.8 then makes 0.2.
    for (auto* a = dynamic_cast<Node*>(parent.Get()); a; a = dynamic_cast<Node*>(a->parent.Get())) {
        visibility = visibility && a->visible;
        inherited *= a->opacity;
    }
    UpdateChildrenVisibility(this, visibility, inherited);
}

void Node::UpdateChildrenVisibility(Node* node, bool visibility, float opacity) {
    if (!node) return;
    std::vector<Pending> stack{{node, visibility, opacity}};
    Propagate(stack);
}

void Node::UpdateChildrenVisibility(Scene* scene) {
    if (!scene) return;
    std::vector<Pending> stack;
    PushChildren(stack, *scene, true, 1.0f);
    Propagate(stack);
}

}  // namespace ZozuVeradi
