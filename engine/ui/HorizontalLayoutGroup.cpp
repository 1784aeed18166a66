/*
 * Lays children out in a row by passing isVertical as false to the shared axis code, which
 * measures and places width and height separately.
 */
#include "engine/ui/HorizontalLayoutGroup.h"

namespace Engine {

void HorizontalLayoutGroup::CalculateLayoutInputHorizontal() {
    LayoutGroup::CalculateLayoutInputHorizontal();
    CalcAlongAxis(0, false);
}

void HorizontalLayoutGroup::CalculateLayoutInputVertical() { CalcAlongAxis(1, false); }
void HorizontalLayoutGroup::SetLayoutHorizontal() { SetChildrenAlongAxis(0, false); }
void HorizontalLayoutGroup::SetLayoutVertical() { SetChildrenAlongAxis(1, false); }

}  // namespace Engine
