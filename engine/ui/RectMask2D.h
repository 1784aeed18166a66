#pragma once

#include "engine/core/Behaviour.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector4.h"
#include "engine/ui/CanvasRaycastFilter.h"

namespace Engine {

class RectTransform;

// Clips the graphics on its object and below to its rectangle (shrunk by padding: left,
// bottom, right, top) and keeps pointers outside it from reaching them. The rectangle is taken
// axis-aligned in the canvas; nested masks intersect.
class RectMask2D : public Behaviour, public ICanvasRaycastFilter {
public:
    RectMask2D() = default;
    RectMask2D(const RectMask2D& other) = default;
    ENGINE_CLONEABLE(RectMask2D)

    Vector4 padding() const { return padding_; }
    void SetPadding(const Vector4& p) { padding_ = p; }
    RectTransform* rectTransform() const;
    // The clip rectangle in the local space of the given transform (its canvas).
    Rect RectIn(const Transform* space) const;

    bool IsRaycastLocationValid(const Vector2& screenPoint, Camera* eventCamera) const override;

private:
    Vector4 padding_;
};

}  // namespace Engine
