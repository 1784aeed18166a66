/*
 * Checks the scalar helpers and the small value types built on them, with inputs picked at the
 * edges: out-of-range factors, empty ranges, zero vectors, exact halves and touching borders. Each
 * expectation is worked out by hand, so a failure points at a changed rule and not at another
 * piece of engine code.
 */
#include <gtest/gtest.h>

#include "engine/math/Bounds.h"
#include "engine/math/Color.h"
#include "engine/math/Color32.h"
#include "engine/math/Mathf.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"

using namespace Engine;

TEST(Mathf, ClampLerpAndInverse) {
    EXPECT_EQ(Mathf::Clamp01(1.5f), 1.0f);
    EXPECT_EQ(Mathf::Clamp01(-0.5f), 0.0f);
    EXPECT_EQ(Mathf::Clamp(7, 0, 5), 5);
    EXPECT_FLOAT_EQ(Mathf::Lerp(2, 4, 0.25f), 2.5f);
    // The factor 3 is clamped to 1 and gives the end value; unclamped it runs on to 2 + 2 * 3 = 8.
    EXPECT_FLOAT_EQ(Mathf::Lerp(2, 4, 3.0f), 4.0f);
    EXPECT_FLOAT_EQ(Mathf::LerpUnclamped(2, 4, 3.0f), 8.0f);
    EXPECT_FLOAT_EQ(Mathf::InverseLerp(2, 4, 3), 0.5f);
    // An empty range gives 0 instead of dividing by zero.
    EXPECT_FLOAT_EQ(Mathf::InverseLerp(2, 2, 3), 0.0f);
}

TEST(Mathf, RepeatPingPongAndAngles) {
    struct Case { float v, len, repeat, pingpong; };
    // Repeat wraps into the range and PingPong reflects at its ends. For 2.5 and length 2 that is
    // 0.5 against 2 - 0.5 = 1.5. For -0.5 Repeat comes in from the top at 1.5, while PingPong
    // mirrors to 0.5.
    const Case cases[] = {{0.5f, 2, 0.5f, 0.5f}, {2.5f, 2, 0.5f, 1.5f}, {-0.5f, 2, 1.5f, 0.5f}, {5, 2, 1, 1}};
    for (const auto& c : cases) {
        EXPECT_NEAR(Mathf::Repeat(c.v, c.len), c.repeat, 1e-5f) << c.v;
        EXPECT_NEAR(Mathf::PingPong(c.v, c.len), c.pingpong, 1e-5f) << c.v;
    }
    // The shorter way crosses 0: 20 degrees forward, not 340 back.
    EXPECT_FLOAT_EQ(Mathf::DeltaAngle(350, 10), 20.0f);
    EXPECT_FLOAT_EQ(Mathf::DeltaAngle(10, 350), -20.0f);
    // The result is not wrapped: 350 + 20 * 0.5 stays 360.
    EXPECT_FLOAT_EQ(Mathf::LerpAngle(350, 10, 0.5f), 360.0f);
    EXPECT_FLOAT_EQ(Mathf::MoveTowards(0, 10, 3), 3.0f);
    // A step of 3 would overshoot, so it stops at the target.
    EXPECT_FLOAT_EQ(Mathf::MoveTowards(9, 10, 3), 10.0f);
    EXPECT_FLOAT_EQ(Mathf::MoveTowardsAngle(350, 10, 5), 355.0f);
}

TEST(Mathf, RoundingAndPowers) {
    // Halves go to the even neighbour: 2.5 down to 2, 3.5 up to 4.
    EXPECT_EQ(Mathf::RoundToInt(2.5f), 2);
    EXPECT_EQ(Mathf::RoundToInt(3.5f), 4);
    EXPECT_EQ(Mathf::RoundToInt(-2.5f), -2);
    // Floor goes towards minus infinity; a plain cast to int would give 0.
    EXPECT_EQ(Mathf::FloorToInt(-0.5f), -1);
    EXPECT_EQ(Mathf::NextPowerOfTwo(17), 32);
    EXPECT_EQ(Mathf::NextPowerOfTwo(16), 16);
    // 23 is 7 away from 16 and 9 away from 32.
    EXPECT_EQ(Mathf::ClosestPowerOfTwo(23), 16);
    EXPECT_TRUE(Mathf::IsPowerOfTwo(64));
    EXPECT_FALSE(Mathf::IsPowerOfTwo(0));
    EXPECT_TRUE(Mathf::Approximately(1.0f, 1.0f + 1e-7f));
    EXPECT_FALSE(Mathf::Approximately(1.0f, 1.001f));
    EXPECT_TRUE(Mathf::Approximately(0.0f, 0.0f));
}

TEST(Vector, ProductsLengthsAndAngles) {
    Vector3 a(1, 0, 0), b(0, 1, 0);
    EXPECT_EQ(Vector3::Cross(a, b), Vector3(0, 0, 1));
    EXPECT_FLOAT_EQ(Vector3::Dot(Vector3(1, 2, 3), Vector3(4, 5, 6)), 32.0f);
    EXPECT_FLOAT_EQ(Vector3(3, 4, 0).magnitude(), 5.0f);
    // A zero vector has no direction and stays zero instead of turning into NaN.
    EXPECT_EQ(Vector3(0, 0, 0).normalized(), Vector3::zero);
    EXPECT_FLOAT_EQ(Vector3::Angle(a, b), 90.0f);
    // The sign depends on the axis and on the order of the arguments.
    EXPECT_FLOAT_EQ(Vector3::SignedAngle(a, b, Vector3::forward), 90.0f);
    EXPECT_FLOAT_EQ(Vector3::SignedAngle(b, a, Vector3::forward), -90.0f);
    EXPECT_FLOAT_EQ(Vector3::Distance(a, b), std::sqrt(2.0f));
    EXPECT_EQ(Vector3::MoveTowards({0, 0, 0}, {10, 0, 0}, 4), Vector3(4, 0, 0));
    EXPECT_EQ(Vector3::Lerp({0, 0, 0}, {10, 0, 0}, 2), Vector3(10, 0, 0));
    // The length of the vector projected onto does not matter: 6 / 4 * 2 = 3.
    EXPECT_EQ(Vector3::Project({3, 4, 0}, {2, 0, 0}), Vector3(3, 0, 0));
    // Length is interpolated along with direction: halfway between 1 and 2 is 1.5.
    Vector3 s = Vector3::Slerp({1, 0, 0}, {0, 0, 2}, 0.5f);
    EXPECT_NEAR(s.magnitude(), 1.5f, 1e-4f);
    EXPECT_NEAR(Vector3::Angle(s, {1, 0, 0}), 45.0f, 1e-3f);
    EXPECT_FLOAT_EQ(Vector2::SignedAngle({1, 0}, {0, 1}), 90.0f);
    // Converts implicitly by dropping z; the way back fills z with 0.
    Vector2 v2 = Vector3(1, 2, 3);
    EXPECT_EQ(v2, Vector2(1, 2));
    EXPECT_EQ(Vector3(Vector2(1, 2)), Vector3(1, 2, 0));
    EXPECT_EQ(Vector4(Vector3(1, 2, 3), 1).w, 1.0f);
}

TEST(Color, ConversionsBetweenFloatAndByte) {
    // 0.5 * 255 = 127.5 rounds up to 128, and the alpha of 2 is clamped to 255.
    Color32 c = Color(1.0f, 0.5f, 0.0f, 2.0f);
    EXPECT_EQ(c, Color32(255, 128, 0, 255));
    Color back = Color32(255, 0, 51, 102);
    EXPECT_EQ(back, Color(1.0f, 0.0f, 0.2f, 0.4f));
    EXPECT_EQ(Color::Lerp(Color::black, Color::white, 0.5f), Color(0.5f, 0.5f, 0.5f, 1.0f));
    // Unlike the conversion above, the byte version cuts off the fraction: alpha 127.5 becomes
    // 127.
    EXPECT_EQ(Color32::Lerp({0, 0, 0, 0}, {200, 100, 50, 255}, 0.5f), Color32(100, 50, 25, 127));
    // Scaling a colour includes its alpha.
    EXPECT_EQ(Color::white * 0.5f, Color(0.5f, 0.5f, 0.5f, 0.5f));
}

TEST(Rect, EdgesAndContainment) {
    Rect r(10, 20, 30, 40);
    EXPECT_EQ(r.xMax(), 40.0f);
    EXPECT_EQ(r.center(), Vector2(25, 40));
    EXPECT_TRUE(r.Contains({10, 20}));
    EXPECT_FALSE(r.Contains({40, 20}));  // max edge excluded
    // r ends at (40, 60), so this one reaches in by a single unit; the next one merely touches the
    // edge and does not count.
    EXPECT_TRUE(r.Overlaps(Rect(39, 59, 5, 5)));
    EXPECT_FALSE(r.Overlaps(Rect(40, 20, 5, 5)));
    // Moves the left edge and keeps the right one at 40, so the width grows from 30 to 40.
    r.SetXMin(0);
    EXPECT_EQ(r.width, 40.0f);
    EXPECT_EQ(r.xMax(), 40.0f);
    EXPECT_EQ(Rect::MinMaxRect(1, 2, 4, 6), Rect(1, 2, 3, 4));
}

TEST(Bounds, EncapsulateContainsAndRay) {
    // The second argument is the full size, so the box spans -1 to 1 on each axis.
    Bounds b({0, 0, 0}, {2, 2, 2});
    b.Encapsulate(Vector3(3, 0, 0));
    EXPECT_EQ(b.min(), Vector3(-1, -1, -1));
    EXPECT_EQ(b.max(), Vector3(3, 1, 1));
    // The maximum faces belong to the box, unlike those of a Rect.
    EXPECT_TRUE(b.Contains({3, 1, 1}));
    EXPECT_FALSE(b.Contains({3.1f, 0, 0}));
    // This box starts at x = 4 - 1.05 = 2.95, just inside the face at 3.
    EXPECT_TRUE(b.Intersects(Bounds({4, 0, 0}, {2.1f, 1, 1})));
    // From x = -5 the ray meets the face at x = -1 after 4 units. A negative result means a miss,
    // and 0 means the start lies inside.
    EXPECT_NEAR(b.IntersectRayDistance({-5, 0, 0}, {1, 0, 0}), 4.0f, 1e-5f);
    EXPECT_LT(b.IntersectRayDistance({-5, 0, 0}, {-1, 0, 0}), 0.0f);
    EXPECT_EQ(b.IntersectRayDistance({0, 0, 0}, {0, 1, 0}), 0.0f);
    // The nearest point is at x = 3, so the squared distance is 2 * 2.
    EXPECT_FLOAT_EQ(b.SqrDistance({5, 0, 0}), 4.0f);
}
