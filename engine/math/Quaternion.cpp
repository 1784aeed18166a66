/*
 * Creates, combines, interpolates and decomposes rotations held as quaternions. AngleAxis is the
 * basic constructor, on which Euler and FromToRotation build, while LookRotation goes through a
 * matrix and FromMatrix. q and -q describe the same rotation, so comparisons take the absolute dot
 * product and interpolation flips one input when the dot is negative. Matrix and angle work runs
 * in double and is narrowed to float at the end. Inputs too short to give a direction yield
 * identity in most constructors instead of a division by zero.
 */
#include "engine/math/Quaternion.h"

#include <algorithm>
#include <cmath>
#include <ostream>

#include "engine/math/Mathf.h"

namespace Engine {

namespace {

// Radians per degree: multiply to get radians, divide to get degrees.
constexpr double kDeg = 3.14159265358979323846 / 180.0;

// Rotation matrix rows of a unit quaternion (right-hand-rule formulas; the engine reads the
// same numbers in its left-handed space).
struct Mat3 {
    double m[3][3];
};

Mat3 ToMatrix(const Quaternion& q) {
    double x = q.x, y = q.y, z = q.z, w = q.w;
    double n = x * x + y * y + z * z + w * w;
    // Dividing by the squared length lets quaternions of other lengths give a pure rotation; a
    // zero quaternion gives the identity matrix.
    double s = n > 0.0 ? 2.0 / n : 0.0;
    Mat3 r{};
    r.m[0][0] = 1 - s * (y * y + z * z);
    r.m[0][1] = s * (x * y - w * z);
    r.m[0][2] = s * (x * z + w * y);
    r.m[1][0] = s * (x * y + w * z);
    r.m[1][1] = 1 - s * (x * x + z * z);
    r.m[1][2] = s * (y * z - w * x);
    r.m[2][0] = s * (x * z - w * y);
    r.m[2][1] = s * (y * z + w * x);
    r.m[2][2] = 1 - s * (x * x + y * y);
    return r;
}

// Rebuilds a quaternion from a rotation matrix. Each branch takes the root for a component that is
// large enough, then divides by it to get the others, which avoids dividing by a value near zero.
// A half turn about x has the diagonal (1, -1, -1) and trace -1, so the second branch runs: s is
// 4, x is 1 and w is 0.
Quaternion FromMatrix(double m00, double m01, double m02, double m10, double m11, double m12, double m20,
                      double m21, double m22) {
    double trace = m00 + m11 + m22;
    double x, y, z, w;
    if (trace > 0.0) {
        double s = 0.5 / std::sqrt(trace + 1.0);
        w = 0.25 / s;
        x = (m21 - m12) * s;
        y = (m02 - m20) * s;
        z = (m10 - m01) * s;
    } else if (m00 > m11 && m00 > m22) {
        double s = 2.0 * std::sqrt(1.0 + m00 - m11 - m22);
        w = (m21 - m12) / s;
        x = 0.25 * s;
        y = (m01 + m10) / s;
        z = (m02 + m20) / s;
    } else if (m11 > m22) {
        double s = 2.0 * std::sqrt(1.0 + m11 - m00 - m22);
        w = (m02 - m20) / s;
        x = (m01 + m10) / s;
        y = 0.25 * s;
        z = (m12 + m21) / s;
    } else {
        double s = 2.0 * std::sqrt(1.0 + m22 - m00 - m11);
        w = (m10 - m01) / s;
        x = (m02 + m20) / s;
        y = (m12 + m21) / s;
        z = 0.25 * s;
    }
    return Quaternion(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), static_cast<float>(w))
        .normalized();
}

double Wrap360(double deg) {
    // fmod keeps the sign of its input, so -90 stays -90 and needs the added turn to become 270.
    double r = std::fmod(deg, 360.0);
    if (r < 0.0) r += 360.0;
    // Rounding noise just below a full turn reads as 0.
    if (r > 360.0 - 1e-4) r = 0.0;
    return r;
}

}  // namespace

// The order of factors matters: o acts first. The product is not normalized, so rounding error can
// build up over long chains.
Quaternion Quaternion::operator*(const Quaternion& o) const {
    return {w * o.x + x * o.w + y * o.z - z * o.y,
            w * o.y - x * o.z + y * o.w + z * o.x,
            w * o.z + x * o.y - y * o.x + z * o.w,
            w * o.w - x * o.x - y * o.y - z * o.z};
}

// Gives the same result as q * v * inverse(q) for a unit quaternion, using two cross products.
// Other lengths distort the vector.
Vector3 Quaternion::operator*(const Vector3& v) const {
    Vector3 u{x, y, z};
    Vector3 t = Vector3::Cross(u, v) * 2.0f;
    return v + t * w + Vector3::Cross(u, t);
}

bool Quaternion::operator==(const Quaternion& o) const {
    // The absolute value makes q and -q equal. For unit quaternions the dot is the cosine of half
    // the angle between them, so rotations up to about 0.16 degrees apart count as equal.
    return std::fabs(Dot(*this, o)) > 1.0f - 1e-6f;
}

Quaternion Quaternion::normalized() const {
    float n = std::sqrt(x * x + y * y + z * z + w * w);
    if (n < 1e-12f) return identity;
    return {x / n, y / n, z / n, w / n};
}

Quaternion Quaternion::AngleAxis(float angleDegrees, const Vector3& axis) {
    double len = std::sqrt(double(axis.x) * axis.x + double(axis.y) * axis.y + double(axis.z) * axis.z);
    if (len < 1e-12) return identity;
    double h = angleDegrees * kDeg * 0.5;
    // Dividing by the length here lets callers pass an axis that is not normalized. The half angle
    // is used: 90 degrees about y gives y and w of about 0.7071 each.
    double s = std::sin(h) / len;
    return {static_cast<float>(axis.x * s), static_cast<float>(axis.y * s), static_cast<float>(axis.z * s),
            static_cast<float>(std::cos(h))};
}

Quaternion Quaternion::Euler(float ex, float ey, float ez) {
    // Turn about z first, then x, then y.
    return AngleAxis(ey, Vector3::up) * AngleAxis(ex, Vector3::right) * AngleAxis(ez, Vector3::forward);
}

Vector3 Quaternion::eulerAngles() const {
    // R = Ry(Y) * Rx(X) * Rz(Z): R12 = -sin X, R02/R22 = tan Y, R10/R11 = tan Z.
    Mat3 r = ToMatrix(*this);
    // Rounding can push the element slightly past 1, where asin would return NaN.
    double sx = std::clamp(-r.m[1][2], -1.0, 1.0);
    double X, Y, Z;
    // Near the poles cos X approaches 0 and both atan2 calls below would get arguments close to
    // zero, leaving Y and Z to noise.
    if (std::fabs(sx) < 0.9999995) {
        X = std::asin(sx);
        Y = std::atan2(r.m[0][2], r.m[2][2]);
        Z = std::atan2(r.m[1][0], r.m[1][1]);
    } else {
        // Looking straight up or down: only Y - Z (or Y + Z) is defined; put it all in Y.
        X = sx > 0 ? 3.14159265358979323846 / 2 : -3.14159265358979323846 / 2;
        Z = 0.0;
        Y = sx > 0 ? std::atan2(r.m[0][1], r.m[0][0]) : std::atan2(-r.m[0][1], r.m[0][0]);
    }
    return {static_cast<float>(Wrap360(X / kDeg)), static_cast<float>(Wrap360(Y / kDeg)),
            static_cast<float>(Wrap360(Z / kDeg))};
}

void Quaternion::ToAngleAxis(float& angle, Vector3& axis) const {
    Quaternion q = normalized();
    // Choosing the sign with w >= 0 limits the angle to 180: a turn of 240 degrees is reported as
    // 120 about the opposite axis.
    if (q.w < 0) q = {-q.x, -q.y, -q.z, -q.w};
    double w = std::clamp(double(q.w), -1.0, 1.0);
    angle = static_cast<float>(2.0 * std::acos(w) / kDeg);
    double s = std::sqrt(1.0 - w * w);
    // With almost no rotation any axis fits, and dividing by s would blow up, so a fixed axis is
    // returned.
    if (s < 1e-6) axis = Vector3::right;
    else axis = Vector3(static_cast<float>(q.x / s), static_cast<float>(q.y / s), static_cast<float>(q.z / s));
}

Quaternion Quaternion::LookRotation(const Vector3& forward, const Vector3& up) {
    Vector3 f = forward.normalized();
    if (f.sqrMagnitude() < 1e-12f) return identity;
    Vector3 r = Vector3::Cross(up, f);
    // With up parallel to forward, or zero, no right axis can be derived; the shortest turn onto f
    // is used and up has no say.
    if (r.sqrMagnitude() < 1e-12f) return FromToRotation(Vector3::forward, f);
    r.Normalize();
    // f and r are perpendicular unit vectors, so u already has length 1.
    Vector3 u = Vector3::Cross(f, r);
    // Columns: right, up, forward.
    return FromMatrix(r.x, u.x, f.x, r.y, u.y, f.y, r.z, u.z, f.z);
}

Quaternion Quaternion::FromToRotation(const Vector3& from, const Vector3& to) {
    Vector3 a = from.normalized(), b = to.normalized();
    if (a.sqrMagnitude() < 1e-12f || b.sqrMagnitude() < 1e-12f) return identity;
    float d = Mathf::Clamp(Vector3::Dot(a, b), -1.0f, 1.0f);
    if (d > 1.0f - 1e-7f) return identity;
    // For opposite directions the cross product vanishes and every perpendicular axis is valid.
    // One is built from right, or from up when a itself lies along right.
    if (d < -1.0f + 1e-7f) {
        Vector3 axis = Vector3::Cross(a, Vector3::right);
        if (axis.sqrMagnitude() < 1e-6f) axis = Vector3::Cross(a, Vector3::up);
        return AngleAxis(180.0f, axis.normalized());
    }
    // The cross product is not normalized here because AngleAxis divides by its length.
    return AngleAxis(std::acos(d) * Mathf::Rad2Deg, Vector3::Cross(a, b));
}

Quaternion Quaternion::Inverse(const Quaternion& q) {
    float n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    if (n < 1e-20f) return identity;
    // Dividing the conjugate by the squared length gives the true inverse for any length; a
    // quaternion of length 2 gets an inverse of length 0.5.
    return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
}

float Quaternion::Angle(const Quaternion& a, const Quaternion& b) {
    float d = std::min(std::fabs(Dot(a.normalized(), b.normalized())), 1.0f);
    if (d > 1.0f - 1e-6f) return 0.0f;
    // The dot is the cosine of half the angle, hence the factor 2: a dot of 0.7071 gives 45, then
    // 90 degrees.
    return std::acos(d) * 2.0f * Mathf::Rad2Deg;
}

Quaternion Quaternion::SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t) {
    Quaternion qa = a.normalized(), qb = b.normalized();
    double d = Dot(qa, qb);
    // A negative dot means the path would go the long way round; negating qb keeps its rotation
    // and takes the short way.
    if (d < 0.0) {
        qb = {-qb.x, -qb.y, -qb.z, -qb.w};
        d = -d;
    }
    double wa, wb;
    // For close inputs sin(theta) nears 0 and the division below loses precision, so linear
    // weights are used; the final normalize restores the length.
    if (d > 0.9995) {
        wa = 1.0 - t;
        wb = t;
    } else {
        double theta = std::acos(std::min(d, 1.0));
        double s = std::sin(theta);
        wa = std::sin((1.0 - t) * theta) / s;
        wb = std::sin(t * theta) / s;
    }
    return Quaternion(static_cast<float>(qa.x * wa + qb.x * wb), static_cast<float>(qa.y * wa + qb.y * wb),
                      static_cast<float>(qa.z * wa + qb.z * wb), static_cast<float>(qa.w * wa + qb.w * wb))
        .normalized();
}

Quaternion Quaternion::Slerp(const Quaternion& a, const Quaternion& b, float t) {
    return SlerpUnclamped(a, b, Mathf::Clamp01(t));
}

// Blends the components and normalizes only the result, so inputs should have unit length. It is
// cheaper than Slerp, but the turning speed varies along the way.
Quaternion Quaternion::LerpUnclamped(const Quaternion& a, const Quaternion& b, float t) {
    Quaternion qb = b;
    if (Dot(a, b) < 0.0f) qb = {-b.x, -b.y, -b.z, -b.w};
    return Quaternion(a.x + (qb.x - a.x) * t, a.y + (qb.y - a.y) * t, a.z + (qb.z - a.z) * t,
                      a.w + (qb.w - a.w) * t)
        .normalized();
}

Quaternion Quaternion::Lerp(const Quaternion& a, const Quaternion& b, float t) {
    return LerpUnclamped(a, b, Mathf::Clamp01(t));
}

Quaternion Quaternion::RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegreesDelta) {
    float angle = Angle(from, to);
    // Angle returns exactly 0 for nearly equal rotations, so this also guards the division below.
    if (angle == 0.0f) return to;
    // With 90 degrees to go and a step of 30, t is 1/3. The cap at 1 prevents overshoot; a
    // negative step turns away from to.
    return SlerpUnclamped(from, to, std::min(1.0f, maxDegreesDelta / angle));
}

std::ostream& operator<<(std::ostream& os, const Quaternion& q) {
    return os << "(" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ")";
}

}  // namespace Engine
