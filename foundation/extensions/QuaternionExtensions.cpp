/*
 * Builds a quaternion from Euler angles of a given axis order, then reads the engine's Euler
 * angles back from it, mirrored for the other handedness.
 */
#include "foundation/extensions/QuaternionExtensions.h"

#include <cmath>

using Engine::Quaternion;
using Engine::Vector3;

Quaternion QuaternionExtensions::SourceQuaternion(const Vector3& euler, RotSeq order) {
    // Degrees to radians, then halved, since a quaternion holds the sine and cosine of half the
    // angle: 90 degrees about x alone gives (0.707, 0, 0, 0.707).
    const float k = 0.017453292f * 0.5f;
    const float hx = euler.x * k, hy = euler.y * k, hz = euler.z * k;
    const float c1 = std::cos(hx), c2 = std::cos(hy), c3 = std::cos(hz);
    const float s1 = std::sin(hx), s2 = std::sin(hy), s3 = std::sin(hz);
    // Each case is the product of the three single-axis quaternions; the cases share the same
    // terms and differ only in the sign of the second ones.
    switch (order) {
        case RotSeq::xyz:
            return {s1 * c2 * c3 + c1 * s2 * s3, c1 * s2 * c3 - s1 * c2 * s3, c1 * c2 * s3 + s1 * s2 * c3,
                    c1 * c2 * c3 - s1 * s2 * s3};
        case RotSeq::yxz:
            return {s1 * c2 * c3 + c1 * s2 * s3, c1 * s2 * c3 - s1 * c2 * s3, c1 * c2 * s3 - s1 * s2 * c3,
                    c1 * c2 * c3 + s1 * s2 * s3};
        case RotSeq::zxy:
            return {s1 * c2 * c3 - c1 * s2 * s3, c1 * s2 * c3 + s1 * c2 * s3, c1 * c2 * s3 + s1 * s2 * c3,
                    c1 * c2 * c3 - s1 * s2 * s3};
        case RotSeq::zyx:
            return {s1 * c2 * c3 - c1 * s2 * s3, c1 * s2 * c3 + s1 * c2 * s3, c1 * c2 * s3 - s1 * s2 * c3,
                    c1 * c2 * c3 + s1 * s2 * s3};
        case RotSeq::yzx:
            return {s1 * c2 * c3 + c1 * s2 * s3, c1 * s2 * c3 + s1 * c2 * s3, c1 * c2 * s3 - s1 * s2 * c3,
                    c1 * c2 * c3 - s1 * s2 * s3};
        case RotSeq::xzy:
            return {s1 * c2 * c3 - c1 * s2 * s3, c1 * s2 * c3 - s1 * c2 * s3, c1 * c2 * s3 + s1 * s2 * c3,
                    c1 * c2 * c3 + s1 * s2 * s3};
        case RotSeq::zyz:
        case RotSeq::zxz:
        case RotSeq::yxy:
        case RotSeq::yzy:
        case RotSeq::xyx:
        case RotSeq::xzx:
            break;
    }
    return Quaternion::identity;
}

Vector3 QuaternionExtensions::ThreeJsToEngineEuler(const Vector3& euler, RotSeq order) {
    // Mirroring z (right- to left-handed) turns the rotations about x and y the other way.
    Vector3 e = SourceQuaternion(euler, order).eulerAngles();
    // The mirror acts on each single-axis turn separately, so signs can be flipped after the split
    // into angles: (10, 20, 30) becomes (-10, -20, 30).
    return {-e.x, -e.y, e.z};
}
