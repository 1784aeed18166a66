/*
 * Defines the 3D vector as a plain value, with its arithmetic inline. It converts to and from
 * Vector2 implicitly, and because the operators are members, the left operand decides the type of
 * a mixed sum. Length, distance and equality build on sqrMagnitude, while the direction functions
 * build on Dot and Cross.
 */
#pragma once

#include <iosfwd>

#include "engine/math/Vector2.h"

namespace Engine {

// 3D vector of floats in the engine's left-handed space: x right, y up, z forward.
// == compares within a small tolerance (squared distance below 1e-10).
struct Vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    // With two components z is 0, so the result lies in the xy plane.
    constexpr Vector3(float x_, float y_) : x(x_), y(y_), z(0.0f) {}
    // Implicit, so a Vector2 can be passed where a Vector3 is expected. It reads the fields of
    // Vector2, which is why that header is included in full.
    constexpr Vector3(const Vector2& v) : x(v.x), y(v.y), z(0.0f) {}

    static const Vector3 zero, one, up, down, left, right, forward, back;

    // Index 0 is x, 1 is y and any other index gives z; there is no range check.
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

    float magnitude() const;
    // Enough for comparing lengths without a root, as long as the limit is squared too: within 5
    // means at most 25.
    float sqrMagnitude() const { return x * x + y * y + z * z; }
    // Unit vector of the same direction; zero for very short vectors.
    Vector3 normalized() const;
    // Changes this vector, unlike the static overload below, which leaves its argument alone and
    // returns the result.
    void Normalize() { *this = normalized(); }
    void Set(float nx, float ny, float nz) { x = nx; y = ny; z = nz; }

    Vector3 operator+(const Vector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vector3 operator-(const Vector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    // Scaling by a number is the only member product; use Scale for component-wise, Dot for scalar
    // and Cross for vector products.
    Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vector3 operator-() const { return {-x, -y, -z}; }
    Vector3& operator+=(const Vector3& o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vector3& operator-=(const Vector3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    Vector3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    Vector3& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }
    // Any NaN component makes this false, even when a vector is compared with itself, and != then
    // gives true.
    bool operator==(const Vector3& o) const { return (*this - o).sqrMagnitude() < 1e-10f; }
    bool operator!=(const Vector3& o) const { return !(*this == o); }

    // Zero for perpendicular vectors and negative when they point more than 90 degrees apart; for
    // unit vectors it is the cosine of the angle.
    static float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // The order matters, as swapping a and b negates the result. Right cross up gives (0, 0, 1),
    // which is forward, and parallel vectors give zero.
    static Vector3 Cross(const Vector3& a, const Vector3& b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static Vector3 Normalize(const Vector3& v) { return v.normalized(); }
    static float Magnitude(const Vector3& v) { return v.magnitude(); }
    static float Distance(const Vector3& a, const Vector3& b) { return (a - b).magnitude(); }
    static Vector3 Lerp(const Vector3& a, const Vector3& b, float t);
    static Vector3 LerpUnclamped(const Vector3& a, const Vector3& b, float t);
    // Spherical interpolation of directions; lengths are interpolated linearly.
    static Vector3 Slerp(const Vector3& a, const Vector3& b, float t);
    static Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDistance);
    // Component by component: (1, 2, 3) and (2, 2, 2) give (2, 4, 6).
    static Vector3 Scale(const Vector3& a, const Vector3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static Vector3 Min(const Vector3& a, const Vector3& b);
    static Vector3 Max(const Vector3& a, const Vector3& b);
    static Vector3 ClampMagnitude(const Vector3& v, float maxLength);
    static Vector3 Project(const Vector3& v, const Vector3& onNormal);
    static Vector3 ProjectOnPlane(const Vector3& v, const Vector3& planeNormal);
    static Vector3 Reflect(const Vector3& direction, const Vector3& normal);
    // Unsigned angle in degrees, [0, 180].
    static float Angle(const Vector3& from, const Vector3& to);
    // Angle in degrees, signed by the rotation's sense about axis.
    static float SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis);
};

inline Vector3 operator*(float s, const Vector3& v) { return v * s; }
std::ostream& operator<<(std::ostream& os, const Vector3& v);

// The constexpr constructor lets these be set at compile time, so other static initialisers can
// read them whatever the order of sources.
inline const Vector3 Vector3::zero{0.0f, 0.0f, 0.0f};
inline const Vector3 Vector3::one{1.0f, 1.0f, 1.0f};
inline const Vector3 Vector3::up{0.0f, 1.0f, 0.0f};
inline const Vector3 Vector3::down{0.0f, -1.0f, 0.0f};
inline const Vector3 Vector3::left{-1.0f, 0.0f, 0.0f};
inline const Vector3 Vector3::right{1.0f, 0.0f, 0.0f};
inline const Vector3 Vector3::forward{0.0f, 0.0f, 1.0f};
inline const Vector3 Vector3::back{0.0f, 0.0f, -1.0f};

}  // namespace Engine
