/*
 * Computes the Vector2 results that need roots, trigonometry, clamping or streams; Lerp and
 * SignedAngle only add a clamp and a sign to LerpUnclamped and Angle.
 */
#include "engine/math/Vector2.h"

#include <algorithm>
#include <cmath>
#include <ostream>

#include "engine/math/Mathf.h"
#include "engine/math/Vector3.h"

namespace Engine {

Vector2::Vector2(const Vector3& v) : x(v.x), y(v.y) {}

float Vector2::magnitude() const { return std::sqrt(sqrMagnitude()); }

Vector2 Vector2::normalized() const {
    float m = magnitude();
    // The threshold keeps the division away from lengths at or near zero.
    return m > 1e-5f ? *this / m : Vector2{};
}

Vector2 Vector2::Lerp(const Vector2& a, const Vector2& b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
Vector2 Vector2::LerpUnclamped(const Vector2& a, const Vector2& b, float t) { return a + (b - a) * t; }

Vector2 Vector2::MoveTowards(const Vector2& current, const Vector2& target, float maxDistance) {
    Vector2 d = target - current;
    float len = d.magnitude();
    // Within reach the target itself is returned, so repeated calls land on it exactly. Otherwise
    // (0, 0) towards (3, 4) by 2 has length 5 and gives (1.2, 1.6).
    if (len <= maxDistance || len == 0.0f) return target;
    return current + d / len * maxDistance;
}

Vector2 Vector2::Min(const Vector2& a, const Vector2& b) { return {std::min(a.x, b.x), std::min(a.y, b.y)}; }
Vector2 Vector2::Max(const Vector2& a, const Vector2& b) { return {std::max(a.x, b.x), std::max(a.y, b.y)}; }

Vector2 Vector2::ClampMagnitude(const Vector2& v, float maxLength) {
    float sq = v.sqrMagnitude();
    if (sq > maxLength * maxLength) return v / std::sqrt(sq) * maxLength;
    return v;
}

// normal must have unit length. Direction (1, -1) on normal (0, 1) has dot -1, so twice the normal
// is added, giving (1, 1).
Vector2 Vector2::Reflect(const Vector2& direction, const Vector2& normal) {
    return direction - normal * (2.0f * Dot(direction, normal));
}

float Vector2::Angle(const Vector2& from, const Vector2& to) {
    float denom = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
    if (denom < 1e-15f) return 0.0f;
    // Rounding can push the cosine just past 1, where acos gives NaN.
    float c = Mathf::Clamp(Dot(from, to) / denom, -1.0f, 1.0f);
    return std::acos(c) * Mathf::Rad2Deg;
}

float Vector2::SignedAngle(const Vector2& from, const Vector2& to) {
    float a = Angle(from, to);
    // The sign is that of the 2D cross product: right to up gives 1 and so +90.
    float s = from.x * to.y - from.y * to.x;
    return s < 0.0f ? -a : a;
}

std::ostream& operator<<(std::ostream& os, const Vector2& v) {
    return os << "(" << v.x << ", " << v.y << ")";
}

}  // namespace Engine
