#pragma once

#include <iosfwd>

#include "engine/math/Vector3.h"

namespace Engine {

// Unit quaternion (x, y, z, w) for rotations in the engine's left-handed space.
// Euler angles are in degrees; a rotation (x, y, z) turns about z first, then x, then y,
// so Euler(0, 90, 0) turns forward into right and Euler(90, 0, 0) turns forward into down.
struct Quaternion {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    constexpr Quaternion() = default;
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static const Quaternion identity;

    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }

    // Each angle in [0, 360); Euler(q.eulerAngles()) is the same rotation as q.
    Vector3 eulerAngles() const;
    void SetEulerAngles(const Vector3& e) { *this = Euler(e); }
    Quaternion normalized() const;
    void Normalize() { *this = normalized(); }
    // Angle in degrees and unit axis of this rotation.
    void ToAngleAxis(float& angle, Vector3& axis) const;
    void Set(float nx, float ny, float nz, float nw) { x = nx; y = ny; z = nz; w = nw; }
    void SetLookRotation(const Vector3& forward, const Vector3& up = Vector3::up) { *this = LookRotation(forward, up); }
    void SetFromToRotation(const Vector3& from, const Vector3& to) { *this = FromToRotation(from, to); }

    // Composition: (a * b) * v == a * (b * v).
    Quaternion operator*(const Quaternion& o) const;
    Vector3 operator*(const Vector3& v) const;
    // True when both describe (almost) the same rotation.
    bool operator==(const Quaternion& o) const;
    bool operator!=(const Quaternion& o) const { return !(*this == o); }

    static Quaternion Euler(float ex, float ey, float ez);
    static Quaternion Euler(const Vector3& e) { return Euler(e.x, e.y, e.z); }
    static Quaternion AngleAxis(float angleDegrees, const Vector3& axis);
    // Rotation whose forward is `forward` and whose up is as close to `up` as possible;
    // identity for a zero forward.
    static Quaternion LookRotation(const Vector3& forward, const Vector3& up = Vector3::up);
    static Quaternion FromToRotation(const Vector3& from, const Vector3& to);
    static Quaternion Inverse(const Quaternion& q);
    static Quaternion Normalize(const Quaternion& q) { return q.normalized(); }
    static float Dot(const Quaternion& a, const Quaternion& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    // Angle in degrees between two rotations, [0, 180].
    static float Angle(const Quaternion& a, const Quaternion& b);
    static Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);
    static Quaternion SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t);
    static Quaternion Lerp(const Quaternion& a, const Quaternion& b, float t);
    static Quaternion LerpUnclamped(const Quaternion& a, const Quaternion& b, float t);
    static Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegreesDelta);
};

std::ostream& operator<<(std::ostream& os, const Quaternion& q);

inline const Quaternion Quaternion::identity{0.0f, 0.0f, 0.0f, 1.0f};

}  // namespace Engine
