/*
 * Computes the Vector4 results that need a root, clamping or stream output, treating w like the
 * other three components throughout.
 */
#include "engine/math/Vector4.h"

#include <cmath>
#include <ostream>

#include "engine/math/Mathf.h"

namespace Engine {

float Vector4::magnitude() const { return std::sqrt(sqrMagnitude()); }

Vector4 Vector4::normalized() const {
    float m = magnitude();
    return m > 1e-5f ? *this / m : Vector4{};
}

// Clamping t keeps the result between a and b; LerpUnclamped with 1.5 goes half the distance past
// b.
Vector4 Vector4::Lerp(const Vector4& a, const Vector4& b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
Vector4 Vector4::LerpUnclamped(const Vector4& a, const Vector4& b, float t) { return a + (b - a) * t; }

std::ostream& operator<<(std::ostream& os, const Vector4& v) {
    return os << "(" << v.x << ", " << v.y << ", " << v.z << ", " << v.w << ")";
}

}  // namespace Engine
