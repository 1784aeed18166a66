#pragma once

#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/render/Ray.h"

namespace Engine {

class Camera;
class RectTransform;

// Conversions between screen points and rect transforms. A null camera means a screen-space
// overlay canvas, whose world space is screen pixels.
class RectTransformUtility {
public:
    // Overlay: from the point at z -1000 along +z.
    static Ray ScreenPointToRay(const Camera* cam, const Vector2& screenPoint);
    static Vector2 WorldToScreenPoint(const Camera* cam, const Vector3& world);
    // Where the pointer's ray meets the rectangle's plane; false when it runs parallel or away.
    static bool ScreenPointToWorldPointInRectangle(const RectTransform* rect, const Vector2& screenPoint, const Camera* cam,
                                                   Vector3& worldPoint);
    static bool ScreenPointToLocalPointInRectangle(const RectTransform* rect, const Vector2& screenPoint, const Camera* cam,
                                                   Vector2& localPoint);
    static bool RectangleContainsScreenPoint(const RectTransform* rect, const Vector2& screenPoint, const Camera* cam);
};

}  // namespace Engine
