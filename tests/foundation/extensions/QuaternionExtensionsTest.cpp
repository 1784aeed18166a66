#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/Mathf.h"
#include "foundation/extensions/QuaternionExtensions.h"

using Engine::Quaternion;
using Engine::Vector3;
using RotSeq = QuaternionExtensions::RotSeq;

namespace {

// Right-handed rotation matrices (y up, z toward the viewer), angles in degrees.
struct M3 {
    double m[3][3];
    Vector3 operator*(const Vector3& v) const {
        return {float(m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z), float(m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z),
                float(m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z)};
    }
    M3 operator*(const M3& o) const {
        M3 r{};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                for (int k = 0; k < 3; ++k) r.m[i][j] += m[i][k] * o.m[k][j];
        return r;
    }
};
M3 Rx(double d) { double a = d * M_PI / 180, c = std::cos(a), s = std::sin(a); return {{{1, 0, 0}, {0, c, -s}, {0, s, c}}}; }
M3 Ry(double d) { double a = d * M_PI / 180, c = std::cos(a), s = std::sin(a); return {{{c, 0, s}, {0, 1, 0}, {-s, 0, c}}}; }
M3 Rz(double d) { double a = d * M_PI / 180, c = std::cos(a), s = std::sin(a); return {{{c, -s, 0}, {s, c, 0}, {0, 0, 1}}}; }

// The source rotation of an order: the letters name the axes from left to right in the
// matrix product (the last letter's axis turns first).
M3 Source(const Vector3& e, RotSeq order) {
    switch (order) {
        case RotSeq::xyz: return Rx(e.x) * Ry(e.y) * Rz(e.z);
        case RotSeq::yxz: return Ry(e.y) * Rx(e.x) * Rz(e.z);
        case RotSeq::zxy: return Rz(e.z) * Rx(e.x) * Ry(e.y);
        case RotSeq::zyx: return Rz(e.z) * Ry(e.y) * Rx(e.x);
        case RotSeq::yzx: return Ry(e.y) * Rz(e.z) * Rx(e.x);
        case RotSeq::xzy: return Rx(e.x) * Rz(e.z) * Ry(e.y);
        default: return Rx(0);
    }
}

Vector3 Mirror(const Vector3& v) { return {v.x, v.y, -v.z}; }

void ExpectVec(const Vector3& a, const Vector3& b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol) << a << " vs " << b;
    EXPECT_NEAR(a.y, b.y, tol) << a << " vs " << b;
    EXPECT_NEAR(a.z, b.z, tol) << a << " vs " << b;
}

}  // namespace

TEST(QuaternionExtensions, ZeroAnglesGiveZeroInEveryOrder) {
    for (int o = 0; o < 12; ++o) {
        Vector3 e = QuaternionExtensions::ThreeJsToEngineEuler({0, 0, 0}, static_cast<RotSeq>(o));
        EXPECT_EQ(std::fabs(e.x), 0.0f);
        EXPECT_EQ(std::fabs(e.y), 0.0f);
        EXPECT_EQ(e.z, 0.0f);
    }
}

TEST(QuaternionExtensions, RepeatedAxisOrdersGiveNoRotation) {
    for (RotSeq o : {RotSeq::zyz, RotSeq::zxz, RotSeq::yxy, RotSeq::yzy, RotSeq::xyx, RotSeq::xzx}) {
        Vector3 e = QuaternionExtensions::ThreeJsToEngineEuler({30, 60, 90}, o);
        EXPECT_EQ(std::fabs(e.x) + std::fabs(e.y) + std::fabs(e.z), 0.0f);
    }
}

TEST(QuaternionExtensions, SingleAxisTurnsChangeSenseOnXAndY) {
    // Negated x and y (from [0, 360), so in (-360, 0]); z kept.
    ExpectVec(QuaternionExtensions::ThreeJsToEngineEuler({0, 90, 0}, RotSeq::xyz), {0, -90, 0});
    ExpectVec(QuaternionExtensions::ThreeJsToEngineEuler({30, 0, 0}, RotSeq::xyz), {-30, 0, 0});
    ExpectVec(QuaternionExtensions::ThreeJsToEngineEuler({0, 0, 45}, RotSeq::xyz), {0, 0, 45});
    ExpectVec(QuaternionExtensions::ThreeJsToEngineEuler({0, -90, 0}, RotSeq::xyz), {0, -270, 0});
}

TEST(QuaternionExtensions, TurnsDirectionsLikeTheSourceSceneMirrored) {
    // A direction turned in the source scene and then mirrored into the engine's space must
    // equal the mirrored direction turned by the engine rotation.
    const Vector3 eulers[] = {{0, 90, 0}, {30, 40, 0}, {10, -70, 25}, {120, 15, -40}, {-45, 200, 80}};
    const Vector3 dirs[] = {{0, 0, 1}, {1, 0, 0}, {0.3f, -0.5f, 0.8f}};
    for (int o : {0, 2, 4, 6, 8, 10}) {
        RotSeq order = static_cast<RotSeq>(o);
        for (const auto& e : eulers) {
            Quaternion q = Quaternion::Euler(QuaternionExtensions::ThreeJsToEngineEuler(e, order));
            for (const auto& d : dirs) ExpectVec(q * Mirror(d), Mirror(Source(e, order) * d), 2e-4f);
        }
    }
    // Spelled out: a quarter turn about y takes the source's +z (toward the viewer) to +x;
    // in the engine the viewer is at -z, so -z must go to +x.
    Quaternion q = Quaternion::Euler(QuaternionExtensions::ThreeJsToEngineEuler({0, 90, 0}, RotSeq::xyz));
    ExpectVec(q * Vector3(0, 0, -1), {1, 0, 0});
}
