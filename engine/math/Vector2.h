/*
 * Defines the 2D vector as a plain value with its arithmetic inline. Binary operators return new
 * vectors, while compound assignment, Set and Normalize change the object in place. Length,
 * distance and equality all build on sqrMagnitude, which needs no root and is the cheaper choice
 * when lengths are only compared.
 */
#pragma once

#include <iosfwd>

namespace Engine {

// A forward declaration is enough here and avoids a cycle, as Vector3.h includes this header.
struct Vector3;

// 2D vector of floats. == compares within a small tolerance (squared distance below 1e-10).
struct Vector2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
    // Drops z.
    Vector2(const Vector3& v);

    // The type is still incomplete at this point, so the constants are only declared here and
    // defined after the class.
    static const Vector2 zero, one, up, down, left, right;

    // Index 0 is x and any other index gives y; there is no range check.
    float& operator[](int i) { return i == 0 ? x : y; }
    float operator[](int i) const { return i == 0 ? x : y; }

    float magnitude() const;
    float sqrMagnitude() const { return x * x + y * y; }
    // Unit vector of the same direction; zero for very short vectors.
    Vector2 normalized() const;
    void Normalize() { *this = normalized(); }
    void Set(float nx, float ny) { x = nx; y = ny; }

    Vector2 operator+(const Vector2& o) const { return {x + o.x, y + o.y}; }
    Vector2 operator-(const Vector2& o) const { return {x - o.x, y - o.y}; }
    // Multiplies component by component; the scalar product is Dot.
    Vector2 operator*(const Vector2& o) const { return {x * o.x, y * o.y}; }
    // A zero component in the divisor gives infinity or NaN in that component.
    Vector2 operator/(const Vector2& o) const { return {x / o.x, y / o.y}; }
    Vector2 operator*(float s) const { return {x * s, y * s}; }
    Vector2 operator/(float s) const { return {x / s, y / s}; }
    Vector2 operator-() const { return {-x, -y}; }
    Vector2& operator+=(const Vector2& o) { x += o.x; y += o.y; return *this; }
    Vector2& operator-=(const Vector2& o) { x -= o.x; y -= o.y; return *this; }
    Vector2& operator*=(float s) { x *= s; y *= s; return *this; }
    Vector2& operator/=(float s) { x /= s; y /= s; return *this; }
    // The tolerance makes equality non-transitive: steps of 0.000009 have a squared distance of
    // 8.1e-11 and compare equal, but two such steps together do not. Avoid it as the basis for
    // hashing or sorting.
    bool operator==(const Vector2& o) const { return (*this - o).sqrMagnitude() < 1e-10f; }
    bool operator!=(const Vector2& o) const { return !(*this == o); }

    static float Dot(const Vector2& a, const Vector2& b) { return a.x * b.x + a.y * b.y; }
    static float Distance(const Vector2& a, const Vector2& b) { return (a - b).magnitude(); }
    static Vector2 Lerp(const Vector2& a, const Vector2& b, float t);
    static Vector2 LerpUnclamped(const Vector2& a, const Vector2& b, float t);
    static Vector2 MoveTowards(const Vector2& current, const Vector2& target, float maxDistance);
    static Vector2 Scale(const Vector2& a, const Vector2& b) { return a * b; }
    static Vector2 Min(const Vector2& a, const Vector2& b);
    static Vector2 Max(const Vector2& a, const Vector2& b);
    static Vector2 ClampMagnitude(const Vector2& v, float maxLength);
    // A quarter turn counter-clockwise that keeps the length: (1, 0) becomes (0, 1).
    static Vector2 Perpendicular(const Vector2& v) { return {-v.y, v.x}; }
    static Vector2 Reflect(const Vector2& direction, const Vector2& normal);
    // Unsigned angle in degrees, [0, 180].
    static float Angle(const Vector2& from, const Vector2& to);
    // Signed angle in degrees, positive counter-clockwise.
    static float SignedAngle(const Vector2& from, const Vector2& to);
};

inline Vector2 operator*(float s, const Vector2& v) { return v * s; }
std::ostream& operator<<(std::ostream& os, const Vector2& v);

// Being inline, these may sit in a header included by many sources and still have one definition
// each.
inline const Vector2 Vector2::zero{0.0f, 0.0f};
inline const Vector2 Vector2::one{1.0f, 1.0f};
inline const Vector2 Vector2::up{0.0f, 1.0f};
inline const Vector2 Vector2::down{0.0f, -1.0f};
inline const Vector2 Vector2::left{-1.0f, 0.0f};
inline const Vector2 Vector2::right{1.0f, 0.0f};

}  // namespace Engine
