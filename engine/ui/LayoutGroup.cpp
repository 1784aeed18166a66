/*
 * Collects the children a layout group arranges and does the arithmetic that turns a distance from
 * the left or top edge into anchors, size and anchored position. The horizontal input step fills
 * rectChildren_, which the later steps share, so it has to run before them. Axis 0 is horizontal
 * and 1 vertical throughout, and the axis indexes arrays unchecked.
 */
#include "engine/ui/LayoutGroup.h"

#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace Engine {

LayoutGroup::~LayoutGroup() = default;

RectTransform* LayoutGroup::rectTransform() const { return dynamic_cast<RectTransform*>(transform()); }

void LayoutGroup::CalculateLayoutInputHorizontal() {
    // Cleared before the early return, so a group without a rect transform ends with no children
    // instead of those of the previous pass.
    rectChildren_.clear();
    const RectTransform* rt = rectTransform();
    if (!rt) return;
    for (Transform* t : rt->children()) {
        auto* child = dynamic_cast<RectTransform*>(t);
        if (!child || !child->gameObject()->activeInHierarchy()) continue;
        bool ignored = false;
        GameObject* go = child->gameObject();
        for (std::size_t i = 0; i < go->componentCount(); ++i) {
            Component* c = go->componentAt(i);
            auto* ig = dynamic_cast<ILayoutIgnorer*>(c);
            if (!ig) continue;
            // A disabled ignorer has no say; among the enabled ones a single true is enough to
            // drop the child.
            if (auto* b = dynamic_cast<Behaviour*>(c); b && !b->isActiveAndEnabled()) continue;
            if (ig->ignoreLayout()) ignored = true;
        }
        if (!ignored) rectChildren_.push_back(child);
    }
}

float LayoutGroup::GetAlignmentOnAxis(int axis) const {
    const int a = static_cast<int>(childAlignment_);
    // Relies on the anchors being numbered row by row, three to a row: 5 gives 5 % 3 = 2, so 1.0
    // across, and 5 / 3 = 1, so 0.5 down. The division must stay in integers.
    return axis == 0 ? static_cast<float>(a % 3) * 0.5f : static_cast<float>(a / 3) * 0.5f;
}

float LayoutGroup::GetStartOffset(int axis, float requiredSpaceWithoutPadding) const {
    const float required = requiredSpaceWithoutPadding + static_cast<float>(axis == 0 ? padding_.horizontal() : padding_.vertical());
    const RectTransform* rt = rectTransform();
    const float available = rt ? (axis == 0 ? rt->rect().width : rt->rect().height) : 0.0f;
    // With width 200, padding 10 left and 20 right and a block of 100, the surplus is 70; centred,
    // the block starts at 10 + 35 = 45. A block that doesn't fit makes the surplus negative, which
    // moves a centred or end-aligned start back towards or past the edge.
    const float surplus = available - required;
    return static_cast<float>(axis == 0 ? padding_.left : padding_.top) + surplus * GetAlignmentOnAxis(axis);
}

void LayoutGroup::SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, int axis) {
    totalMin_[axis] = totalMin;
    totalPreferred_[axis] = totalPreferred;
    totalFlexible_[axis] = totalFlexible;
}

void LayoutGroup::SetChildAlongAxis(RectTransform* rect, int axis, float pos, float size) {
    if (!rect) return;
    // Both anchors on one point make sizeDelta the actual size, on both axes, even though only one
    // is placed here.
    rect->SetAnchors(Vector2(0.0f, 1.0f), Vector2(0.0f, 1.0f));
    Vector2 sd = rect->sizeDelta();
    sd[axis] = size;
    rect->SetSizeDelta(sd);
    Vector2 ap = rect->anchoredPosition();
    // Local y points up, so distances from the top are negated. With pos 10, size 40 and pivot
    // 0.25, x becomes 10 + 10 = 20 and y becomes -10 - 30 = -40, which puts the top edge at -10.
    ap[axis] = axis == 0 ? pos + size * rect->pivot()[axis] : -pos - size * (1.0f - rect->pivot()[axis]);
    rect->SetAnchoredPosition(ap);
}

void LayoutGroup::SetChildAlongAxis(RectTransform* rect, int axis, float pos) {
    if (!rect) return;
    rect->SetAnchors(Vector2(0.0f, 1.0f), Vector2(0.0f, 1.0f));
    const Vector2 sd = rect->sizeDelta();
    Vector2 ap = rect->anchoredPosition();
    ap[axis] = axis == 0 ? pos + sd[axis] * rect->pivot()[axis] : -pos - sd[axis] * (1.0f - rect->pivot()[axis]);
    rect->SetAnchoredPosition(ap);
}

void LayoutGroup::PlaceChildAlongAxis(RectTransform* rect, int axis, float pos, float size) {
    // Only a negative size means "keep"; 0 is applied and collapses the child.
    if (size < 0.0f) SetChildAlongAxis(rect, axis, pos);
    else SetChildAlongAxis(rect, axis, pos, size);
}

}  // namespace Engine
