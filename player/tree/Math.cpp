/*
 * Projects a point onto a segment and keeps the result between its ends.
 */
#include "player/tree/Math.h"

#include <algorithm>
#include <cmath>

namespace ZozuVeradi::Misc {

Engine::Vector3 Math::FindClosestPointToLine(const Engine::Vector3& start, const Engine::Vector3& end,
                                             const Engine::Vector3& point) {
    const Engine::Vector3 d(end.x - start.x, end.y - start.y, end.z - start.z);
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // Written as a negation so that a NaN length also returns start, before the divisions below.
    if (!(length > 0.0f)) return start;
    const Engine::Vector3 u(d.x / length, d.y / length, d.z / length);
    const float along = u.x * (point.x - start.x) + u.y * (point.y - start.y) + u.z * (point.z - start.z);
    // On a segment of length 10, a point 12 along gives k = 10, the end.
    const float k = std::clamp(along, 0.0f, length);
    return {start.x + u.x * k, start.y + u.y * k, start.z + u.z * k};
}

}  // namespace ZozuVeradi::Misc
