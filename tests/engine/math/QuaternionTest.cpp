/*
 * Pins down the rotation conventions of Quaternion: turning directions, the order of the Euler
 * axes, and how products compose. Rotations are mostly judged by what they do to a vector or by
 * the angle between them, because q and -q are the same rotation and different Euler triples can
 * be too. Degenerate inputs such as zero axes and opposite directions are covered beside the
 * normal ones.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"

using namespace Engine;

namespace {

void ExpectVec(const Vector3& a, const Vector3& b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol) << a << " vs " << b;
    EXPECT_NEAR(a.y, b.y, tol) << a << " vs " << b;
    EXPECT_NEAR(a.z, b.z, tol) << a << " vs " << b;
}

// Angles compared on the circle.
void ExpectAngles(const Vector3& a, const Vector3& b, float tol) {
    // DeltaAngle measures the shorter way round, so 359.999 and 0 count as nearly equal where a
    // plain difference would be about 360.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(Mathf::DeltaAngle(a[i], b[i]), 0.0f, tol) << a << " vs " << b;
}

}  // namespace

TEST(Quaternion, EulerFollowsLeftHandedConvention) {
    // Positive y turns forward into right; positive x turns forward into down;
    // positive z turns right into up.
    ExpectVec(Quaternion::Euler(0, 90, 0) * Vector3::forward, Vector3::right);
    // Downwards, so a positive x angle lowers the view.
    ExpectVec(Quaternion::Euler(90, 0, 0) * Vector3::forward, Vector3::down);
    ExpectVec(Quaternion::Euler(0, 0, 90) * Vector3::right, Vector3::up);
}

TEST(Quaternion, EulerAppliesZThenXThenY) {
    Quaternion q = Quaternion::Euler(30, 50, 70);
    // The rightmost factor acts on the vector first, which makes this z, then x, then y.
    Quaternion manual = Quaternion::AngleAxis(50, Vector3::up) * Quaternion::AngleAxis(30, Vector3::right) *
                        Quaternion::AngleAxis(70, Vector3::forward);
    // No component is zero, so a swapped axis order cannot go unnoticed.
    Vector3 v(0.3f, -1.2f, 2.0f);
    ExpectVec(q * v, manual * v);
    // z first: (1,0,0) -> z 90 -> (0,1,0) -> x 90 -> (0,0,1) -> y 90 -> (1,0,0)
    ExpectVec(Quaternion::Euler(90, 90, 90) * Vector3::right, Vector3::right);
}

TEST(Quaternion, EulerAnglesRoundTrip) {
    struct Case { Vector3 in; Vector3 expected; };
    // In each row x stays within 90 degrees of level, where the same triple can be expected back.
    // Negative angles return in the 0 to 360 range: -10 becomes 350 and -89 becomes 271.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{10, 20, 30}, {10, 20, 30}},
        {{-10, -20, -30}, {350, 340, 330}},
        {{80, 190, 359}, {80, 190, 359}},
        {{-89, 45, 0}, {271, 45, 0}},
        {{0, 720, 0}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        Vector3 e = Quaternion::Euler(c.in).eulerAngles();
        ExpectAngles(e, c.expected, 2e-3f);
        // ExpectAngles would accept 360 for 0, so the half-open range needs its own check.
        EXPECT_GE(e.x, 0.0f); EXPECT_LT(e.x, 360.0f);
        EXPECT_GE(e.y, 0.0f); EXPECT_LT(e.y, 360.0f);
        EXPECT_GE(e.z, 0.0f); EXPECT_LT(e.z, 360.0f);
    }
}

TEST(Quaternion, EulerAnglesOfAnyRotationRebuildTheSameRotation) {
    // Includes angles past 90 on x and the straight up/down cases.
    const Vector3 inputs[] = {{100, 30, 10}, {90, 20, 40}, {-90, 10, 5}, {270, 0, 45}, {135, 225, 315}};
    // Past 90 on x another triple may come back: (100,30,10) is the same rotation as (80,210,190).
    // Straight up or down, y and z turn about the same line and cannot be told apart. That is why
    // the rotations are compared and not the angles.
    for (const auto& in : inputs) {
        Quaternion q = Quaternion::Euler(in);
        Quaternion back = Quaternion::Euler(q.eulerAngles());
        EXPECT_LT(Quaternion::Angle(q, back), 0.05f) << in;
    }
}

TEST(Quaternion, InverseAndComposition) {
    Quaternion a = Quaternion::Euler(12, 34, 56);
    Quaternion b = Quaternion::Euler(-40, 5, 100);
    Vector3 v(1, 2, 3);
    // A product applies its right factor first, just like two separate turns.
    ExpectVec((a * b) * v, a * (b * v));
    ExpectVec(Quaternion::Inverse(a) * (a * v), v);
    EXPECT_TRUE(a * Quaternion::Inverse(a) == Quaternion::identity);
}

TEST(Quaternion, AngleAxisAndToAngleAxis) {
    // The axis is given with length sqrt(2); it comes back at unit length while the angle stays
    // 120.
    Quaternion q = Quaternion::AngleAxis(120, Vector3(1, 1, 0));
    float angle;
    Vector3 axis;
    q.ToAngleAxis(angle, axis);
    EXPECT_NEAR(angle, 120.0f, 1e-3f);
    ExpectVec(axis, Vector3(1, 1, 0).normalized());
    // Without an axis there is nothing to turn about, so the result is no rotation.
    EXPECT_TRUE(Quaternion::AngleAxis(30, Vector3::zero) == Quaternion::identity);
}

TEST(Quaternion, LookRotationPointsForwardAlongDirection) {
    Vector3 dir = Vector3(1, 2, -3).normalized();
    Quaternion q = Quaternion::LookRotation(dir);
    ExpectVec(q * Vector3::forward, dir);
    // The up vector stays in the plane of dir and world up.
    EXPECT_NEAR(Vector3::Dot(q * Vector3::right, Vector3::up), 0.0f, 1e-5f);
    ExpectVec(Quaternion::LookRotation(Vector3::right) * Vector3::forward, Vector3::right);
    // Parallel to up: still looks along the direction.
    ExpectVec(Quaternion::LookRotation(Vector3::up) * Vector3::forward, Vector3::up);
    // A zero direction gives the identity rather than NaN.
    EXPECT_TRUE(Quaternion::LookRotation(Vector3::zero) == Quaternion::identity);
}

TEST(Quaternion, FromToRotationIncludingOpposite) {
    ExpectVec(Quaternion::FromToRotation(Vector3::up, Vector3::right) * Vector3::up, Vector3::right);
    // For opposite vectors the cross product is zero and gives no axis, so a perpendicular one has
    // to be picked separately.
    ExpectVec(Quaternion::FromToRotation(Vector3::forward, Vector3::back) * Vector3::forward, Vector3::back);
}

TEST(Quaternion, SlerpHalfwayAndAngle) {
    Quaternion a = Quaternion::identity;
    Quaternion b = Quaternion::Euler(0, 90, 0);
    Quaternion mid = Quaternion::Slerp(a, b, 0.5f);
    EXPECT_NEAR(Quaternion::Angle(a, mid), 45.0f, 1e-3f);
    EXPECT_NEAR(Quaternion::Angle(a, b), 90.0f, 1e-3f);
    EXPECT_TRUE(Quaternion::Slerp(a, b, 2.0f) == b);  // clamped
    // The last argument is the largest step in degrees: 10 of the 90 are covered.
    EXPECT_NEAR(Quaternion::Angle(a, Quaternion::RotateTowards(a, b, 10)), 10.0f, 1e-3f);
}
