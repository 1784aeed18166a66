/*
 * Computes a mask's padded rectangle for two uses: RectIn gives it as an upright box in another
 * transform's space, and IsRaycastLocationValid tests a pointer against it in the mask's own
 * space. Under rotation the two differ, since the pointer test follows the turned rectangle and
 * not the box around it.
 */
#include "engine/ui/RectMask2D.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"

namespace Engine {

RectTransform* RectMask2D::rectTransform() const { return dynamic_cast<RectTransform*>(transform()); }

Rect RectMask2D::RectIn(const Transform* space) const {
    const RectTransform* rt = rectTransform();
    if (!rt) return Rect();
    Rect r = rt->rect();
    r = Rect::MinMaxRect(r.xMin() + padding_.x, r.yMin() + padding_.y, r.xMax() - padding_.z, r.yMax() - padding_.w);
    // Applied right to left: mask to world, then world to the given space. A null space leaves the
    // result in world coordinates.
    const Matrix4x4 m = space ? space->worldToLocalMatrix() * rt->localToWorldMatrix() : rt->localToWorldMatrix();
    const Vector3 c[4] = {m.MultiplyPoint3x4({r.xMin(), r.yMin(), 0}), m.MultiplyPoint3x4({r.xMin(), r.yMax(), 0}),
                          m.MultiplyPoint3x4({r.xMax(), r.yMax(), 0}), m.MultiplyPoint3x4({r.xMax(), r.yMin(), 0})};
    // Takes the bounds of all four corners, because rotation can make any of them the extreme one;
    // a 100 x 100 mask turned by 45 degrees gives a box about 141 wide.
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (const Vector3& v : c) {
        x0 = std::min(x0, v.x);
        x1 = std::max(x1, v.x);
        y0 = std::min(y0, v.y);
        y1 = std::max(y1, v.y);
    }
    return Rect::MinMaxRect(x0, y0, std::max(x0, x1), std::max(y0, y1));
}

bool RectMask2D::IsRaycastLocationValid(const Vector2& screenPoint, Camera* eventCamera) const {
    const RectTransform* rt = rectTransform();
    // Without a rectangle there is nothing to clip against, so the pointer passes; a point that
    // can't be mapped onto the rectangle is refused below.
    if (!rt) return true;
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(rt, screenPoint, eventCamera, local)) return false;
    const Rect r = rt->rect();
    return local.x >= r.xMin() + padding_.x && local.x <= r.xMax() - padding_.z && local.y >= r.yMin() + padding_.y &&
           local.y <= r.yMax() - padding_.w;
}

}  // namespace Engine
