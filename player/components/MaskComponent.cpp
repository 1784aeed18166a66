/*
 * Works out a node's clip rectangle in world units and pushes it down the tree below. Update acts
 * on frames where the changed flag is set or the transform's version differs from the one last
 * seen; HandDown then walks the children recursively, giving the rectangle to their meshes. Where
 * the walk meets another mask it stores the rectangle there as parentRect, flags that mask and
 * stops, so the inner mask passes on the intersection in its own Update.
 */
#include "player/components/MaskComponent.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/Transform.h"
#include "player/components/MeshComponent.h"
#include "player/tree/BookData.h"
#include "player/tree/Node.h"

namespace ZozuVeradi::Components {

MaskSettings MaskSettings::Read(const MapPtr& data, const BaseComponent&) {
    MaskSettings s;
    if (const Value* v = BookData::Find(data, "size")) {
        if (v->kind() == ValueKind::Vector2) s.size = v->AsVector2();
        else if (v->kind() == ValueKind::Vector3) s.size = {v->AsVector3().x, v->AsVector3().y};
    }
    return s;
}

MaskComponent::MaskComponent() = default;
MaskComponent::~MaskComponent() = default;

Engine::Vector4 MaskComponent::ComputeRect() const {
    const Engine::Transform* t = transform();
    if (!t) return {};
    const Engine::Vector3 p = t->position();
    const Engine::Vector3 s = t->lossyScale();
    // A mirrored node (negative scale) covers the same area; its half sizes stay positive so
    // that min stays below max.
    const float a = std::abs(s.x * size.x * 0.5f);
    const float b = std::abs(s.y * size.y * 0.5f);
    Engine::Vector4 r(p.x - a, p.y - b, p.x + a, p.y + b);
    if (hasParent) {
        // The larger minimum and the smaller maximum win: an own x range of -1 to 1 inside a
        // parent's 0 to 3 gives 0 to 1.
        r = Engine::Vector4(std::max(r.x, parentRect.x), std::max(r.y, parentRect.y), std::min(r.z, parentRect.z),
                            std::min(r.w, parentRect.w));
    }
    return r;
}

void MaskComponent::OnEnable() { changed = true; }

void MaskComponent::Update() {
    const Engine::Transform* t = transform();
    if (!t) return;
    const std::uint64_t version = t->version();
    if (!changed && version == seenVersion_) return;
    // Cleared before the walk, so a MarkChanged that reaches this mask meanwhile still counts for
    // the next frame.
    changed = false;
    seenVersion_ = version;
    rect = ComputeRect();
    Node* own = node.Get();
    if (!own) return;
    // Over a copy of the list, so that the walk holds whatever a mesh does meanwhile.
    const BehaviourList children = own->children;
    for (const auto& child : children)
        if (BaseBehaviour* c = child.Get()) HandDown(*c, rect);
}

void MaskComponent::HandDown(BaseBehaviour& target, const Engine::Vector4& maskRect) {
    // Comes before the inner mask check, so the mesh on an inner mask's own node is still clipped
    // by the outer rectangle.
    if (auto* mesh = dynamic_cast<MeshComponent*>(target.nodeMesh.Get())) mesh->SetMask(maskRect);
    if (MaskComponent* inner = target.Get<MaskComponent>()) {
        inner->hasParent = true;
        inner->parentRect = maskRect;
        inner->MarkChanged();
        return;
    }
    const BehaviourList children = target.children;
    for (const auto& child : children)
        if (BaseBehaviour* c = child.Get()) HandDown(*c, maskRect);
}

}  // namespace ZozuVeradi::Components
