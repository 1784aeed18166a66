/*
 * Measures and places children in a row or column, one axis at a time (0 is width, 1 is height).
 * CalcAlongAxis folds the children's sizes into the group's minimum, preferred and flexible
 * totals. SetChildrenAlongAxis reads those totals back to share out the real size, so an axis must
 * be measured before it is placed. Both take child sizes from GetChildSizes, which keeps the two
 * passes in agreement.
 */
#include "engine/ui/HorizontalOrVerticalLayoutGroup.h"

#include <algorithm>

#include "engine/math/Mathf.h"
#include "engine/ui/LayoutUtility.h"
#include "engine/ui/RectTransform.h"

namespace Engine {

void HorizontalOrVerticalLayoutGroup::GetChildSizes(const RectTransform* child, int axis, bool controlSize, bool forceExpand,
                                                    float& min, float& preferred, float& flexible) const {
    if (!controlSize) {
        // A child whose size is not controlled reports its current size as both minimum and
        // preferred, so it neither shrinks nor grows.
        min = child->sizeDelta()[axis];
        preferred = min;
        flexible = 0.0f;
    } else {
        min = LayoutUtility::GetMinSize(child, axis);
        preferred = LayoutUtility::GetPreferredSize(child, axis);
        flexible = LayoutUtility::GetFlexibleSize(child, axis);
    }
    // Raises the weight to at least 1: 0 becomes 1, while 3 stays 3.
    if (forceExpand) flexible = std::max(flexible, 1.0f);
}

void HorizontalOrVerticalLayoutGroup::CalcAlongAxis(int axis, bool isVertical) {
    const float combinedPadding = static_cast<float>(axis == 0 ? padding().horizontal() : padding().vertical());
    const bool controlSize = axis == 0 ? controlWidth_ : controlHeight_;
    const bool forceExpand = axis == 0 ? forceExpandWidth_ : forceExpandHeight_;
    float totalMin = combinedPadding, totalPreferred = combinedPadding, totalFlexible = 0.0f;
    // True when the axis runs across the stacking direction: a row measured on axis 1 gives true,
    // a column on axis 1 gives false.
    const bool alongOtherAxis = isVertical ^ (axis == 1);
    const auto& kids = rectChildren();
    for (const RectTransform* child : kids) {
        float min, preferred, flexible;
        GetChildSizes(child, axis, controlSize, forceExpand, min, preferred, flexible);
        if (alongOtherAxis) {
            totalMin = std::max(min + combinedPadding, totalMin);
            totalPreferred = std::max(preferred + combinedPadding, totalPreferred);
            totalFlexible = std::max(flexible, totalFlexible);
        } else {
            totalMin += min + spacing_;
            totalPreferred += preferred + spacing_;
            totalFlexible += flexible;
        }
    }
    if (!alongOtherAxis && !kids.empty()) {
        // The loop adds spacing after every child, so the last one is taken off: three children of
        // 10 with spacing 5 sum to 45, then 40, plus padding.
        totalMin -= spacing_;
        totalPreferred -= spacing_;
    }
    totalPreferred = std::max(totalMin, totalPreferred);
    SetLayoutInputForAxis(totalMin, totalPreferred, totalFlexible, axis);
}

void HorizontalOrVerticalLayoutGroup::SetChildrenAlongAxis(int axis, bool isVertical) {
    const RectTransform* rt = rectTransform();
    if (!rt) return;
    const float size = axis == 0 ? rt->rect().width : rt->rect().height;
    const bool controlSize = axis == 0 ? controlWidth_ : controlHeight_;
    const bool forceExpand = axis == 0 ? forceExpandWidth_ : forceExpandHeight_;
    const float alignment = GetAlignmentOnAxis(axis);
    const bool alongOtherAxis = isVertical ^ (axis == 1);
    const float combinedPadding = static_cast<float>(axis == 0 ? padding().horizontal() : padding().vertical());
    // A copy, so a change to the group's child list during placement cannot disturb the loops.
    const std::vector<RectTransform*> kids = rectChildren();
    if (alongOtherAxis) {
        const float inner = size - combinedPadding;
        for (RectTransform* child : kids) {
            float min, preferred, flexible;
            GetChildSizes(child, axis, controlSize, forceExpand, min, preferred, flexible);
            // Across the stack a child fills the inner size if flexible, else stops at its
            // preferred size, and never goes below its minimum. With size 110, inner 100, minimum
            // 20 and preferred 60 it gets 60, or 100 if flexible. The inner max keeps the upper
            // bound from falling below the lower one, which std::clamp requires.
            const float required = std::clamp(inner, min, std::max(min, flexible > 0.0f ? size : preferred));
            const float start = GetStartOffset(axis, required);
            if (controlSize) {
                PlaceChildAlongAxis(child, axis, start, required);
            } else {
                // The child keeps its size and only moves within its cell: a child of 40 in a cell
                // of 100 with alignment 0.5 shifts by 30.
                const float offsetInCell = (required - child->sizeDelta()[axis]) * alignment;
                PlaceChildAlongAxis(child, axis, start + offsetInCell, -1.0f);
            }
        }
        return;
    }
    float pos = static_cast<float>(axis == 0 ? padding().left : padding().top);
    float itemFlexibleMultiplier = 0.0f;
    const float surplus = size - GetTotalPreferredSize(axis);
    if (surplus > 0.0f) {
        // With no flexible child the whole block is shifted by the alignment. Otherwise the
        // surplus is split by weight: 60 left over with a total weight of 3 adds 20 per unit.
        if (GetTotalFlexibleSize(axis) == 0.0f) pos = GetStartOffset(axis, GetTotalPreferredSize(axis) - combinedPadding);
        else if (GetTotalFlexibleSize(axis) > 0.0f) itemFlexibleMultiplier = surplus / GetTotalFlexibleSize(axis);
    }
    float minMaxLerp = 0.0f;
    if (GetTotalMinSize(axis) != GetTotalPreferredSize(axis))
        minMaxLerp = Mathf::Clamp01((size - GetTotalMinSize(axis)) / (GetTotalPreferredSize(axis) - GetTotalMinSize(axis)));
    for (RectTransform* child : kids) {
        float min, preferred, flexible;
        GetChildSizes(child, axis, controlSize, forceExpand, min, preferred, flexible);
        float childSize = Mathf::Lerp(min, preferred, minMaxLerp);
        childSize += flexible * itemFlexibleMultiplier;
        if (controlSize) {
            PlaceChildAlongAxis(child, axis, pos, childSize);
        } else {
            const float offsetInCell = (childSize - child->sizeDelta()[axis]) * alignment;
            PlaceChildAlongAxis(child, axis, pos + offsetInCell, -1.0f);
        }
        pos += childSize + spacing_;
    }
}

}  // namespace Engine
