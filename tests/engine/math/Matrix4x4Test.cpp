/*
 * Checks Matrix4x4 by sending known points through it and comparing where they land, mostly with
 * quarter turns and whole numbers that can be followed by hand. Together the cases fix the
 * conventions other code relies on: column vectors, right-to-left products, and a view that looks
 * along negative z.
 */
#include <gtest/gtest.h>

#include "engine/math/Matrix4x4.h"

using namespace Engine;

namespace {
void ExpectVec(const Vector3& a, const Vector3& b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol) << a << " vs " << b;
    EXPECT_NEAR(a.y, b.y, tol) << a << " vs " << b;
    EXPECT_NEAR(a.z, b.z, tol) << a << " vs " << b;
}
}  // namespace

TEST(Matrix4x4, TrsAppliesScaleThenRotationThenTranslation) {
    Matrix4x4 m = Matrix4x4::TRS({10, 0, 0}, Quaternion::Euler(0, 90, 0), {2, 3, 4});
    // (0,0,1) -> scale (0,0,4) -> rotate y 90 (4,0,0) -> translate (14,0,0)
    ExpectVec(m.MultiplyPoint3x4({0, 0, 1}), {14, 0, 0});
    // (0,1,0) scales to (0,3,0), the turn about y leaves it alone, and the translation gives
    // (10,3,0).
    ExpectVec(m.MultiplyPoint({0, 1, 0}), {10, 3, 0});
    // A direction gets scale and rotation but no translation, hence 4 and not 14.
    ExpectVec(m.MultiplyVector({0, 0, 1}), {4, 0, 0});
    EXPECT_EQ(m(0, 3), 10.0f);  // translation sits in the last column
    // Storage runs column by column: row 0 of column 3 is element 3 * 4 + 0 = 12.
    EXPECT_EQ(m.m[12], 10.0f);
}

TEST(Matrix4x4, InverseUndoesTransform) {
    Matrix4x4 m = Matrix4x4::TRS({1, -2, 3}, Quaternion::Euler(10, 20, 30), {2, 2, 0.5f});
    Vector3 p(4, 5, 6);
    ExpectVec(m.inverse().MultiplyPoint3x4(m.MultiplyPoint3x4(p)), p);
    EXPECT_TRUE((m * m.inverse()) == Matrix4x4::identity);
    EXPECT_NEAR(Matrix4x4::Scale({2, 3, 4}).determinant(), 24.0f, 1e-4f);
    // A matrix with no inverse yields zero, not NaN or an exception.
    EXPECT_TRUE(Matrix4x4::zero.inverse() == Matrix4x4::zero);
}

TEST(Matrix4x4, ProductOrderIsRightToLeft) {
    Matrix4x4 t = Matrix4x4::Translate({5, 0, 0});
    Matrix4x4 r = Matrix4x4::Rotate(Quaternion::Euler(0, 0, 90));
    // (t * r) rotates first: (1,0,0) -> (0,1,0) -> (5,1,0)
    ExpectVec((t * r).MultiplyPoint({1, 0, 0}), {5, 1, 0});
    // Here the translation comes first: (1,0,0) -> (6,0,0) -> (0,6,0).
    ExpectVec((r * t).MultiplyPoint({1, 0, 0}), {0, 6, 0});
}

TEST(Matrix4x4, RotationAndScaleRecovered) {
    Quaternion q = Quaternion::Euler(20, 40, 60);
    Matrix4x4 m = Matrix4x4::TRS({0, 0, 0}, q, {2, 3, 4});
    EXPECT_LT(Quaternion::Angle(m.rotation(), q), 0.01f);
    ExpectVec(m.lossyScale(), {2, 3, 4});
}

TEST(Matrix4x4, OrthoMapsBoxToClipCube) {
    // Near and far are distances, so the near plane lies at z = -0.1 and maps to -1, while z = -10
    // maps to 1.
    Matrix4x4 o = Matrix4x4::Ortho(-2, 2, -1, 1, 0.1f, 10);
    ExpectVec(o.MultiplyPoint({2, 1, -0.1f}), {1, 1, -1});
    ExpectVec(o.MultiplyPoint({-2, -1, -10}), {-1, -1, 1});
    // With a 90 degree field of view the half height at distance 1 is tan 45 = 1, so (1,1,-1) is a
    // corner of the near plane.
    Matrix4x4 p = Matrix4x4::Perspective(90, 1, 1, 100);
    ExpectVec(p.MultiplyPoint({1, 1, -1}), {1, 1, -1});
}
