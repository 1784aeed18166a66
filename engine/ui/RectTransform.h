#pragma once

#include <array>

#include "engine/core/Event.h"
#include "engine/core/Transform.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace Engine {

// Placement of a UI element inside its parent's rectangle. The element's rectangle spans the
// anchors (fractions of the parent's rectangle) plus sizeDelta; its pivot sits at
// anchoredPosition from the reference point that the pivot picks between the anchors.
//
// anchoredPosition is the stored truth: when the parent's rectangle changes the local position
// follows, and setting the local position directly moves the anchored position instead.
// Under a parent that is not a rect transform the parent's rectangle counts as empty at the
// origin, so anchoredPosition equals the local x and y.
class RectTransform : public Transform {
public:
    enum class Axis { Horizontal = 0, Vertical = 1 };
    enum class Edge { Left = 0, Right = 1, Top = 2, Bottom = 3 };

    RectTransform();
    // Copies the layout settings only (no parent, no children).
    RectTransform(const RectTransform& other);
    ~RectTransform() override;
    ENGINE_CLONEABLE(RectTransform)

    Vector2 anchorMin() const { return anchorMin_; }
    void SetAnchorMin(const Vector2& v);
    Vector2 anchorMax() const { return anchorMax_; }
    void SetAnchorMax(const Vector2& v);
    void SetAnchors(const Vector2& min, const Vector2& max);
    Vector2 pivot() const { return pivot_; }
    // Moves the rectangle around the local position (the local position stays).
    void SetPivot(const Vector2& v);
    Vector2 anchoredPosition() const { return anchoredPosition_; }
    void SetAnchoredPosition(const Vector2& v);
    Vector3 anchoredPosition3D() const;
    void SetAnchoredPosition3D(const Vector3& v);
    Vector2 sizeDelta() const { return sizeDelta_; }
    void SetSizeDelta(const Vector2& v);
    // Lower-left and upper-right corners relative to the anchor corners.
    Vector2 offsetMin() const;
    void SetOffsetMin(const Vector2& v);
    Vector2 offsetMax() const;
    void SetOffsetMax(const Vector2& v);

    // The rectangle in local space (relative to the pivot).
    Rect rect() const;
    // Corners in local space: bottom left, top left, top right, bottom right.
    std::array<Vector3, 4> GetLocalCorners() const;
    // The same corners in world space.
    std::array<Vector3, 4> GetWorldCorners() const;

    // Sets the size along one axis, keeping the anchors.
    void SetSizeWithCurrentAnchors(Axis axis, float size);
    // Anchors to one edge of the parent, `inset` from it, with the given size.
    void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);
    // Fills the parent, `inset` units in from every edge, pivot in the middle.
    void FillParent(float inset = 0.0f);

    // The parent's rectangle in its local space (empty at the origin without a rect parent).
    Rect parentRect() const;
    RectTransform* parentRectTransform() const;

    // Raised after this rectangle changed size or shape (layout and graphics listen).
    Event<>& rectChanged() { return rectChanged_; }
    // Increases whenever rect() may have changed; graphics cache their geometry by it.
    unsigned long rectVersion() const { return rectVersion_; }

protected:
    void OnLocalTransformChanged() override;
    void OnTransformParentChanged() override;
    void OnTransformChildrenChanged() override;

private:
    // Local position from anchoredPosition under the current parent rectangle.
    void ApplyPosition();
    // Anchored position from the local position under the current parent rectangle.
    void ReadPosition();
    Vector2 AnchorReference(const Rect& parent) const;
    // This rectangle changed: children follow and listeners hear of it.
    void RectDidChange();

    Vector2 anchorMin_{0.5f, 0.5f};
    Vector2 anchorMax_{0.5f, 0.5f};
    Vector2 pivot_{0.5f, 0.5f};
    Vector2 anchoredPosition_{0.0f, 0.0f};
    Vector2 sizeDelta_{100.0f, 100.0f};
    bool applying_ = false;
    // The parent whose rectangle the anchored position was last read against.
    Transform* attachedParent_ = nullptr;
    unsigned long rectVersion_ = 1;
    Rect lastRect_;
    Event<> rectChanged_;
};

}  // namespace Engine
