#pragma once

#include <iosfwd>

#include "engine/math/Vector3.h"

namespace Engine {

// Axis-aligned box given by its centre and half size.
struct Bounds {
    Vector3 center;
    Vector3 extents;

    constexpr Bounds() = default;
    Bounds(const Vector3& center_, const Vector3& size) : center(center_), extents(size * 0.5f) {}

    Vector3 size() const { return extents * 2.0f; }
    Vector3 min() const { return center - extents; }
    Vector3 max() const { return center + extents; }
    void SetSize(const Vector3& s) { extents = s * 0.5f; }
    void SetMinMax(const Vector3& mn, const Vector3& mx);
    void Encapsulate(const Vector3& point);
    void Encapsulate(const Bounds& b);
    // Grows the size by amount on every axis.
    void Expand(float amount);
    void Expand(const Vector3& amount);
    // Boundary included.
    bool Contains(const Vector3& p) const;
    bool Intersects(const Bounds& b) const;
    Vector3 ClosestPoint(const Vector3& p) const;
    float SqrDistance(const Vector3& p) const;
    // Distance along the ray to the box, or a negative value when the ray misses it.
    // A ray starting inside gives 0.
    float IntersectRayDistance(const Vector3& origin, const Vector3& direction) const;

    bool operator==(const Bounds& o) const { return center == o.center && extents == o.extents; }
    bool operator!=(const Bounds& o) const { return !(*this == o); }
};

std::ostream& operator<<(std::ostream& os, const Bounds& b);

}  // namespace Engine
