/*
 * Declares a layout group that stacks its children vertically, overriding the measuring and the
 * placing step for both axes on top of the base it shares with horizontal layout.
 */
#pragma once

#include "engine/ui/HorizontalOrVerticalLayoutGroup.h"

namespace Engine {

// Children one below the other from the top.
class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    VerticalLayoutGroup() = default;
    VerticalLayoutGroup(const VerticalLayoutGroup& other) = default;
    ENGINE_CLONEABLE(VerticalLayoutGroup)

    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;
};

}  // namespace Engine
