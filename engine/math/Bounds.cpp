/*
 * Implements the box operations on top of centre and half size. Most of them derive the min and
 * max corners, work on those, and go back through SetMinMax when the box changes. The corner tests
 * expect non-negative extents.
 */
#include "engine/math/Bounds.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>

namespace Engine {

// Corners 2 and 6 on an axis give extent 2 and centre 4. They are not sorted, so swapped corners
// give negative extents.
void Bounds::SetMinMax(const Vector3& mn, const Vector3& mx) {
    extents = (mx - mn) * 0.5f;
    center = mn + extents;
}

void Bounds::Encapsulate(const Vector3& point) { SetMinMax(Vector3::Min(min(), point), Vector3::Max(max(), point)); }

// Two opposite corners suffice, because the box is axis-aligned.
void Bounds::Encapsulate(const Bounds& b) {
    Encapsulate(b.center - b.extents);
    Encapsulate(b.center + b.extents);
}

// Half goes to each side: size 4 expanded by 2 becomes 6.
void Bounds::Expand(float amount) { extents += Vector3(amount, amount, amount) * 0.5f; }
void Bounds::Expand(const Vector3& amount) { extents += amount * 0.5f; }

bool Bounds::Contains(const Vector3& p) const {
    Vector3 mn = min(), mx = max();
    return p.x >= mn.x && p.x <= mx.x && p.y >= mn.y && p.y <= mx.y && p.z >= mn.z && p.z <= mx.z;
}

bool Bounds::Intersects(const Bounds& b) const {
    Vector3 amn = min(), amx = max(), bmn = b.min(), bmx = b.max();
    return amn.x <= bmx.x && amx.x >= bmn.x && amn.y <= bmx.y && amx.y >= bmn.y && amn.z <= bmx.z && amx.z >= bmn.z;
}

Vector3 Bounds::ClosestPoint(const Vector3& p) const {
    Vector3 mn = min(), mx = max();
    return {std::clamp(p.x, mn.x, mx.x), std::clamp(p.y, mn.y, mx.y), std::clamp(p.z, mn.z, mx.z)};
}

float Bounds::SqrDistance(const Vector3& p) const { return (ClosestPoint(p) - p).sqrMagnitude(); }

// Narrows [tmin, tmax] by the ray's entry and exit on each axis; an empty range is a miss.
// Starting tmin at 0 ignores boxes behind the origin. The result counts in lengths of direction:
// box 1 to 3, origin 0, direction 2 gives 0.5.
float Bounds::IntersectRayDistance(const Vector3& origin, const Vector3& direction) const {
    Vector3 mn = min(), mx = max();
    float tmin = 0.0f;
    float tmax = std::numeric_limits<float>::infinity();
    for (int i = 0; i < 3; ++i) {
        float o = origin[i], d = direction[i];
        // A nearly parallel ray cannot cross this axis's planes, so only the origin's position
        // decides.
        if (std::fabs(d) < 1e-12f) {
            if (o < mn[i] || o > mx[i]) return -1.0f;
            continue;
        }
        float t1 = (mn[i] - o) / d, t2 = (mx[i] - o) / d;
        if (t1 > t2) std::swap(t1, t2);
        tmin = std::max(tmin, t1);
        tmax = std::min(tmax, t2);
        if (tmin > tmax) return -1.0f;
    }
    return tmin;
}

std::ostream& operator<<(std::ostream& os, const Bounds& b) {
    return os << "Center: " << b.center << ", Extents: " << b.extents;
}

}  // namespace Engine
