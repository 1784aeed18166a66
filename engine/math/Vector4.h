/*
 * Defines the 4D vector as a plain value whose arithmetic covers all four components. Vector3 and
 * Vector2 widen to it implicitly, with the missing components set to 0, while narrowing must be
 * written out because it loses data. Length, distance and equality build on sqrMagnitude, so w
 * counts in each of them.
 */
#pragma once

#include <iosfwd>

#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace Engine {

// 4D vector of floats (shader vectors, homogeneous points).
// == compares within a small tolerance (squared distance below 1e-10).
struct Vector4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    constexpr Vector4() = default;
    constexpr Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    constexpr Vector4(float x_, float y_, float z_) : x(x_), y(y_), z(z_), w(0.0f) {}
    // w defaults to 0, which a 4x4 transform treats as a direction and does not translate; pass 1
    // for a point.
    constexpr Vector4(const Vector3& v, float w_ = 0.0f) : x(v.x), y(v.y), z(v.z), w(w_) {}
    constexpr Vector4(const Vector2& v) : x(v.x), y(v.y), z(0.0f), w(0.0f) {}

    static const Vector4 zero, one;

    // Drops w without dividing by it: (2, 4, 6, 2) becomes (2, 4, 6), so a projected point needs
    // its own division first.
    explicit operator Vector3() const { return {x, y, z}; }
    explicit operator Vector2() const { return {x, y}; }

    // Indices 0 to 2 give x, y and z and any other index gives w; there is no range check.
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }

    float magnitude() const;
    // Includes w, so a point such as (3, 4, 0, 1) has a squared length of 26, not 25.
    float sqrMagnitude() const { return x * x + y * y + z * z + w * w; }
    Vector4 normalized() const;
    void Set(float nx, float ny, float nz, float nw) { x = nx; y = ny; z = nz; w = nw; }

    Vector4 operator+(const Vector4& o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
    Vector4 operator-(const Vector4& o) const { return {x - o.x, y - o.y, z - o.z, w - o.w}; }
    Vector4 operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
    Vector4 operator/(float s) const { return {x / s, y / s, z / s, w / s}; }
    // Negates w as well, which matters when w marks a point or a direction.
    Vector4 operator-() const { return {-x, -y, -z, -w}; }
    Vector4& operator+=(const Vector4& o) { x += o.x; y += o.y; z += o.z; w += o.w; return *this; }
    Vector4& operator-=(const Vector4& o) { x -= o.x; y -= o.y; z -= o.z; w -= o.w; return *this; }
    Vector4& operator*=(float s) { x *= s; y *= s; z *= s; w *= s; return *this; }
    // Two vectors with the same x, y and z but different w are unequal.
    bool operator==(const Vector4& o) const { return (*this - o).sqrMagnitude() < 1e-10f; }
    bool operator!=(const Vector4& o) const { return !(*this == o); }

    static float Dot(const Vector4& a, const Vector4& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    static float Distance(const Vector4& a, const Vector4& b) { return (a - b).magnitude(); }
    static Vector4 Lerp(const Vector4& a, const Vector4& b, float t);
    static Vector4 LerpUnclamped(const Vector4& a, const Vector4& b, float t);
    static Vector4 Scale(const Vector4& a, const Vector4& b) { return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w}; }
};

inline Vector4 operator*(float s, const Vector4& v) { return v * s; }
std::ostream& operator<<(std::ostream& os, const Vector4& v);

inline const Vector4 Vector4::zero{0.0f, 0.0f, 0.0f, 0.0f};
inline const Vector4 Vector4::one{1.0f, 1.0f, 1.0f, 1.0f};

}  // namespace Engine
