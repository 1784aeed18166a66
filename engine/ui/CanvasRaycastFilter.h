#pragma once

#include "engine/math/Vector2.h"

namespace Engine {

class Camera;

// A component on a graphic or one of its ancestors that decides whether a pointer at a
// screen point may hit the graphics below it.
class ICanvasRaycastFilter {
public:
    virtual ~ICanvasRaycastFilter() = default;
    virtual bool IsRaycastLocationValid(const Vector2& screenPoint, Camera* eventCamera) const = 0;
};

}  // namespace Engine
