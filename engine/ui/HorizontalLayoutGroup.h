/*
 * Declares the row layout as four overrides on the shared row-or-column base; it adds no state, so
 * the defaulted copy leaves everything to the base.
 */
#pragma once

#include "engine/ui/HorizontalOrVerticalLayoutGroup.h"

namespace Engine {

// Children side by side from left to right.
class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    HorizontalLayoutGroup() = default;
    HorizontalLayoutGroup(const HorizontalLayoutGroup& other) = default;
    ENGINE_CLONEABLE(HorizontalLayoutGroup)

    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;
};

}  // namespace Engine
