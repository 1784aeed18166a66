#pragma once

#include "engine/ui/LayoutGroup.h"

namespace Engine {

// Children in a row (horizontal) or a column (vertical) with spacing; each child's size along
// an axis is controlled (from its layout sizes) or kept, and free space goes to flexible
// children or, with none, is split by the child alignment.
class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
public:
    float spacing() const { return spacing_; }
    void SetSpacing(float s) { spacing_ = s; }
    bool childForceExpandWidth() const { return forceExpandWidth_; }
    void SetChildForceExpandWidth(bool v) { forceExpandWidth_ = v; }
    bool childForceExpandHeight() const { return forceExpandHeight_; }
    void SetChildForceExpandHeight(bool v) { forceExpandHeight_ = v; }
    bool childControlWidth() const { return controlWidth_; }
    void SetChildControlWidth(bool v) { controlWidth_ = v; }
    bool childControlHeight() const { return controlHeight_; }
    void SetChildControlHeight(bool v) { controlHeight_ = v; }

protected:
    HorizontalOrVerticalLayoutGroup() = default;
    HorizontalOrVerticalLayoutGroup(const HorizontalOrVerticalLayoutGroup& other) = default;

    void CalcAlongAxis(int axis, bool isVertical);
    void SetChildrenAlongAxis(int axis, bool isVertical);
    void GetChildSizes(const RectTransform* child, int axis, bool controlSize, bool forceExpand, float& min,
                       float& preferred, float& flexible) const;

private:
    float spacing_ = 0.0f;
    bool forceExpandWidth_ = true;
    bool forceExpandHeight_ = true;
    bool controlWidth_ = true;
    bool controlHeight_ = true;
};

}  // namespace Engine
