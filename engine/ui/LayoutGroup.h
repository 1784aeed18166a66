#pragma once

#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/text/TextAnchor.h"
#include "engine/ui/LayoutInterfaces.h"

namespace Engine {

class RectTransform;

// Space kept free inside a rectangle's edges.
struct RectOffset {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
    int horizontal() const { return left + right; }
    int vertical() const { return top + bottom; }
};

// Base of the components that place their children. The canvas runs every active layout
// group once per update: sizes are gathered from the leaves up (horizontal, then vertical)
// and applied from the root down. Children that are inactive or ignore layout are left out.
// Placing one child goes through PlaceChildAlongAxis, which subclasses may change (to
// animate, for example).
class LayoutGroup : public Behaviour, public ILayoutElement, public ILayoutController {
public:
    ~LayoutGroup() override;

    RectOffset padding() const { return padding_; }
    void SetPadding(const RectOffset& p) { padding_ = p; }
    TextAnchor childAlignment() const { return childAlignment_; }
    void SetChildAlignment(TextAnchor a) { childAlignment_ = a; }

    RectTransform* rectTransform() const;
    // The children taking part in the last layout pass.
    const std::vector<RectTransform*>& rectChildren() const { return rectChildren_; }

    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override {}
    float minWidth() const override { return totalMin_[0]; }
    float preferredWidth() const override { return totalPreferred_[0]; }
    float flexibleWidth() const override { return totalFlexible_[0]; }
    float minHeight() const override { return totalMin_[1]; }
    float preferredHeight() const override { return totalPreferred_[1]; }
    float flexibleHeight() const override { return totalFlexible_[1]; }
    int layoutPriority() const override { return 0; }

    float GetTotalMinSize(int axis) const { return totalMin_[axis]; }
    float GetTotalPreferredSize(int axis) const { return totalPreferred_[axis]; }
    float GetTotalFlexibleSize(int axis) const { return totalFlexible_[axis]; }

protected:
    LayoutGroup() = default;
    LayoutGroup(const LayoutGroup& other) : Behaviour(other), padding_(other.padding_), childAlignment_(other.childAlignment_) {}

    // Where a block of this size starts on the axis, from the left (0) or top (1) edge.
    float GetStartOffset(int axis, float requiredSpaceWithoutPadding) const;
    // 0, 0.5 or 1: the child alignment along the axis (for axis 1, 0 is the top).
    float GetAlignmentOnAxis(int axis) const;
    void SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, int axis);
    // Anchors the child to the top-left corner and places it pos from the left (top) edge,
    // with the given size or keeping its own.
    static void SetChildAlongAxis(RectTransform* rect, int axis, float pos, float size);
    static void SetChildAlongAxis(RectTransform* rect, int axis, float pos);
    // The placement step of one child (size < 0: keep the child's size).
    virtual void PlaceChildAlongAxis(RectTransform* rect, int axis, float pos, float size);

private:
    RectOffset padding_;
    TextAnchor childAlignment_ = TextAnchor::UpperLeft;
    std::vector<RectTransform*> rectChildren_;
    float totalMin_[2] = {0, 0};
    float totalPreferred_[2] = {0, 0};
    float totalFlexible_[2] = {0, 0};
};

}  // namespace Engine
