/*
 * Turns a screen point into a ray, meets that ray with a rectangle's plane, converts the hit to
 * local space and tests it against the rectangle, with each step building on the one before. The
 * bool results tell whether there was a hit, and the out parameters are zeroed first, so a failed
 * call leaves zero in them.
 */
#include "engine/ui/RectTransformUtility.h"

#include <cmath>

#include "engine/render/Camera.h"
#include "engine/ui/RectTransform.h"

namespace Engine {

Ray RectTransformUtility::ScreenPointToRay(const Camera* cam, const Vector2& p) {
    if (cam) return cam->ScreenPointToRay(Vector3(p.x, p.y, 0.0f));
    return Ray(Vector3(p.x, p.y, -1000.0f), Vector3::forward);
}

Vector2 RectTransformUtility::WorldToScreenPoint(const Camera* cam, const Vector3& world) {
    if (cam) return Vector2(cam->WorldToScreenPoint(world));
    return Vector2(world.x, world.y);
}

bool RectTransformUtility::ScreenPointToWorldPointInRectangle(const RectTransform* rect, const Vector2& screenPoint,
                                                              const Camera* cam, Vector3& worldPoint) {
    worldPoint = Vector3::zero;
    if (!rect) return false;
    const Ray ray = ScreenPointToRay(cam, screenPoint);
    const Vector3 n = rect->rotation() * Vector3::back;
    const Vector3 p0 = rect->position();
    const float denom = Vector3::Dot(ray.direction, n);
    // A ray almost parallel to the plane has no usable hit, and dividing by so small a value would
    // blow t up.
    if (std::fabs(denom) < 1e-12f) return false;
    // Overlay example: for an unrotated rectangle at z 0 this is -1000 / -1 = 1000, which puts the
    // hit at z 0.
    const float t = Vector3::Dot(p0 - ray.origin, n) / denom;
    if (t < 0.0f) return false;
    worldPoint = ray.GetPoint(t);
    return true;
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform* rect, const Vector2& screenPoint,
                                                              const Camera* cam, Vector2& localPoint) {
    localPoint = Vector2::zero;
    Vector3 world;
    if (!ScreenPointToWorldPointInRectangle(rect, screenPoint, cam, world)) return false;
    localPoint = Vector2(rect->InverseTransformPoint(world));
    return true;
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform* rect, const Vector2& screenPoint, const Camera* cam) {
    Vector2 local;
    if (!ScreenPointToLocalPointInRectangle(rect, screenPoint, cam, local)) return false;
    const Rect r = rect->rect();
    // Points exactly on an edge count as inside.
    return local.x >= r.xMin() && local.x <= r.xMax() && local.y >= r.yMin() && local.y <= r.yMax();
}

}  // namespace Engine
