/*
 * Moves a node to another parent in the book tree and can undo the move on reset. Prepare records
 * the original parent, Start resolves the new one, and both Start and ResetAction go through
 * MoveNode. That method keeps the child lists, parent link, transform, visibility and drawing
 * order in step.
 */
#include "player/actions/SetParentAction.h"

#include <algorithm>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "player/tree/BookData.h"
#include "player/tree/Node.h"
#include "player/tree/Project.h"
#include "player/RenderOrderManager.h"
#include "player/tree/Scene.h"

namespace ZozuVeradi::Actions {

namespace {

// True when `candidate` is `node` or lies below it in the book tree.
bool IsSelfOrDescendant(const BaseBehaviour* candidate, const BaseBehaviour* node) {
    // Walks up the parent links from the candidate. If B is a child of A, asking about B and A
    // climbs from B to A and gives true; a null candidate gives false.
    for (const BaseBehaviour* b = candidate; b; b = b->parent.Get())
        if (b == node) return true;
    return false;
}

}  // namespace

SetParentSettings SetParentSettings::Read(const MapPtr& data, const BaseAction&) {
    return SetParentSettings{BookData::Int(data, "object2", -1)};
}

void SetParentAction::Prepare() {
    BaseAction::Prepare();
    if (Node* node = targetNode.Get()) _initialParent = node->parent;
}

void SetParentAction::Start() {
    BaseAction::Start();
    if (Node* node = targetNode.Get()) {
        Project* p = project.Get();
        BaseBehaviour* newParent = (p && object2id >= 0) ? p->GetObject(object2id) : nullptr;
        if (!newParent) newParent = scene.Get();
        // Staying under the same parent is skipped, since a move would put the node at the end of
        // its siblings.
        if (newParent && newParent != node->parent.Get()) MoveNode(node, newParent);
    }
    Complete();
}

void SetParentAction::ResetAction() {
    BaseAction::ResetAction();
    Node* node = targetNode.Get();
    BaseBehaviour* initial = _initialParent.Get();
    // The loop check in MoveNode applies here too: the reset is refused if the initial parent now
    // lies below the node.
    if (node && initial && node->parent.Get() != initial) MoveNode(node, initial);
}

void SetParentAction::MoveNode(Node* node, BaseBehaviour* newParent) {
    // A node cannot go under itself: the tree would become a loop.
    if (IsSelfOrDescendant(newParent, node)) {
        Engine::Log::Error("SetParent: node " + std::to_string(node->id) + " cannot move under itself or below it");
        return;
    }
    // The node leaves its old list before joining the new one, so it is not listed under two
    // parents.
    if (BaseBehaviour* old = node->parent.Get()) {
        auto& siblings = old->children;
        auto it = std::find_if(siblings.begin(), siblings.end(),
                               [node](const Engine::Ref<BaseBehaviour>& c) { return c.Get() == node; });
        if (it != siblings.end()) siblings.erase(it);
    }
    newParent->children.emplace_back(node);
    node->parent = Engine::Ref<BaseBehaviour>(newParent);
    // Passing true keeps the world placement, so the node does not jump on screen.
    node->transform()->SetParent(newParent->transform(), true);
    node->UpdateVisibility();

    Scene* s = scene.Get();
    if (!s) return;
    s->UpdateHierarchyOrder();
    auto* orders = dynamic_cast<RenderOrderManager*>(context->renderOrder.Get());
    if (!orders) return;
    // Render orders are refreshed after the scene's hierarchy order, for all of the scene's
    // top-level children.
    for (const Engine::Ref<BaseBehaviour>& child : s->children)
        if (BaseBehaviour* c = child.Get()) orders->UpdateHierarchy(c);
}

}  // namespace ZozuVeradi::Actions
