/*
 * Computes the Vector3 results that need roots, trigonometry, clamping, rotation or streams, with
 * Slerp turning through a Quaternion and ProjectOnPlane and SignedAngle built on Project and
 * Angle.
 */
#include "engine/math/Vector3.h"

#include <algorithm>
#include <cmath>
#include <ostream>

#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"

namespace Engine {

float Vector3::magnitude() const { return std::sqrt(sqrMagnitude()); }

Vector3 Vector3::normalized() const {
    float m = magnitude();
    return m > 1e-5f ? *this / m : Vector3{};
}

Vector3 Vector3::Lerp(const Vector3& a, const Vector3& b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
Vector3 Vector3::LerpUnclamped(const Vector3& a, const Vector3& b, float t) { return a + (b - a) * t; }

// Direction and length are handled apart: the unit direction turns by a share of the angle while
// the length moves linearly. From (2, 0, 0) to (0, 4, 0) at t 0.5 the turn is 45 of 90 degrees and
// the length is 3.
Vector3 Vector3::Slerp(const Vector3& a, const Vector3& b, float t) {
    t = Mathf::Clamp01(t);
    float la = a.magnitude(), lb = b.magnitude();
    // A vector this short has no usable direction, and dividing by its length would fail.
    if (la < 1e-6f || lb < 1e-6f) return LerpUnclamped(a, b, t);
    Vector3 na = a / la, nb = b / lb;
    float angle = Angle(na, nb);
    float len = la + (lb - la) * t;
    // For nearly equal directions the cross product is too small to give a reliable axis, so a
    // straight blend is normalized instead.
    if (angle < 1e-4f) return LerpUnclamped(na, nb, t).normalized() * len;
    Vector3 axis = Cross(na, nb);
    // Small angles have already returned, so a vanishing cross product here means the vectors are
    // opposed. The helper axis is switched when na lies close to x, as crossing two near-parallel
    // vectors would vanish again.
    if (axis.sqrMagnitude() < 1e-12f) {
        // Opposite directions: turn about any axis perpendicular to a.
        axis = Cross(na, std::fabs(na.x) < 0.9f ? Vector3::right : Vector3::up);
    }
    return (Quaternion::AngleAxis(angle * t, axis.normalized()) * na) * len;
}

Vector3 Vector3::MoveTowards(const Vector3& current, const Vector3& target, float maxDistance) {
    Vector3 d = target - current;
    float len = d.magnitude();
    if (len <= maxDistance || len == 0.0f) return target;
    return current + d / len * maxDistance;
}

Vector3 Vector3::Min(const Vector3& a, const Vector3& b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
}
Vector3 Vector3::Max(const Vector3& a, const Vector3& b) {
    return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
}

Vector3 Vector3::ClampMagnitude(const Vector3& v, float maxLength) {
    float sq = v.sqrMagnitude();
    if (sq > maxLength * maxLength) return v / std::sqrt(sq) * maxLength;
    return v;
}

// Dividing by the squared length means onNormal need not be a unit vector: (3, 4, 0) on (2, 0, 0)
// gives 6 / 4 = 1.5 and so (3, 0, 0).
Vector3 Vector3::Project(const Vector3& v, const Vector3& onNormal) {
    float sq = onNormal.sqrMagnitude();
    if (sq < 1e-15f) return zero;
    return onNormal * (Dot(v, onNormal) / sq);
}

// With a zero normal Project returns zero, so v comes back unchanged.
Vector3 Vector3::ProjectOnPlane(const Vector3& v, const Vector3& planeNormal) { return v - Project(v, planeNormal); }

Vector3 Vector3::Reflect(const Vector3& direction, const Vector3& normal) {
    return direction - normal * (2.0f * Dot(direction, normal));
}

float Vector3::Angle(const Vector3& from, const Vector3& to) {
    float denom = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
    if (denom < 1e-15f) return 0.0f;
    float c = Mathf::Clamp(Dot(from, to) / denom, -1.0f, 1.0f);
    return std::acos(c) * Mathf::Rad2Deg;
}

float Vector3::SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis) {
    float a = Angle(from, to);
    // Only the sign of the dot product matters, so axis can have any length. Right to up crosses
    // to (0, 0, 1): positive about forward, negative about back.
    return Dot(axis, Cross(from, to)) < 0.0f ? -a : a;
}

std::ostream& operator<<(std::ostream& os, const Vector3& v) {
    return os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}

}  // namespace Engine
