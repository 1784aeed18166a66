/*
 * Checks how a node's spline table becomes a path that other code can query. Control points are
 * turned into a list of samples, and positions, lengths and rotations are read off those samples.
 * An index from 0 to 1 is spread over the number of samples, not pieces, so the share of the last
 * sample is a flat stretch where the point no longer moves. Queries and their results are in world
 * space, while points and length stay in the spline's own space.
 */
#include "player/components/SplineComponent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/core/Transform.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "tests/player/components/PageComponentFixture.h"

using namespace pagetest;
using Engine::Vector3;
using ZozuVeradi::Components::SplineComponent;

namespace {

constexpr float kEps = 1e-4f;

Value Points(std::vector<Vector3> v) { return Value::TypedArray(std::move(v)); }

::testing::AssertionResult Near(const Vector3& a, const Vector3& b) {
    // Comparisons with NaN are false, so a NaN coordinate is reported as a mismatch.
    if (std::fabs(a.x - b.x) <= kEps && std::fabs(a.y - b.y) <= kEps && std::fabs(a.z - b.z) <= kEps)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a << " is not " << b;
}

#define EXPECT_VEC_NEAR(a, b) EXPECT_TRUE(Near((a), (b)))

class SplineComponentTest : public PageComponentTest {
protected:
    // A page with one node (id 10) at `position` carrying the spline `table`.
    SplineComponent* Make(const Value& table, Vector3 position = Vector3(0, 0, 0)) {
        Build({SceneTable(1, "scene2d", {NodeTable(10, Table({"spline", table}), {"position", position})})});
        Scene* s = project ? project->GetScene(1) : nullptr;
        if (!s) return nullptr;
        Show(s);
        Node* n = project->GetNode(10);
        return n ? n->Get<SplineComponent>() : nullptr;
    }

    static Value Line() { return Table({"points", Points({Vector3(0, 0, 0), Vector3(10, 0, 0)})}); }
};

// The sample count is control points x smooth + 1, here 2 x 1 + 1 = 3. That cuts the 10 units into
// two pieces of 5, and the last entry of length is 0 because no piece starts there.
TEST_F(SplineComponentTest, TwoPointsMakeThreeSamplesAndTheEndCoversTheLastThird) {
    SplineComponent* s = Make(Line());
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->points.size(), 3u);
    EXPECT_VEC_NEAR(s->points[0], Vector3(0, 0, 0));
    EXPECT_VEC_NEAR(s->points[1], Vector3(5, 0, 0));
    EXPECT_VEC_NEAR(s->points[2], Vector3(10, 0, 0));
    ASSERT_EQ(s->length.size(), 3u);
    EXPECT_NEAR(s->length[0], 5.0f, kEps);
    EXPECT_NEAR(s->length[1], 5.0f, kEps);
    EXPECT_EQ(s->length[2], 0.0f);
    EXPECT_NEAR(s->totalLength, 10.0f, kEps);
    EXPECT_FALSE(s->closed);

    struct At {
        float index;
        float x;
    };
    // p = index x 3: 0.5 is halfway along the second piece; from 2/3 on it is the last sample.
    for (At c : {At{0.0f, 0.0f}, At{0.5f, 7.5f}, At{1.0f / 6.0f, 2.5f}, At{0.7f, 10.0f}, At{0.9f, 10.0f},
                 At{1.0f, 10.0f}, At{-3.0f, 0.0f}, At{7.0f, 10.0f}})
        EXPECT_VEC_NEAR(s->GetPointAt(c.index), Vector3(c.x, 0, 0)) << c.index;

    struct Len {
        float len;
        float index;
    };
    // A length of 2.5 is half of the first piece, so 0.5 / 3 = 1/6. The exact total of 10 gives
    // 2/3, where the last sample begins; a longer length gives 1.
    for (Len c : {Len{0.0f, 0.0f}, Len{2.5f, 1.0f / 6.0f}, Len{5.0f, 1.0f / 3.0f}, Len{10.0f, 2.0f / 3.0f},
                  Len{12.0f, 1.0f}, Len{-4.0f, 0.0f}})
        EXPECT_NEAR(s->LengthToIndex(c.len), c.index, kEps) << c.len;

    // The way back is not one to one: 2/3, 1 and 5 all give the full 10. For 0.5, p is 1.5, so one
    // piece of 5 and half of the next make 7.5.
    for (Len c : {Len{0.0f, 0.0f}, Len{2.5f, 1.0f / 6.0f}, Len{7.5f, 0.5f}, Len{10.0f, 2.0f / 3.0f},
                  Len{10.0f, 1.0f}, Len{10.0f, 5.0f}})
        EXPECT_NEAR(s->IndexToLength(c.index), c.len, kEps) << c.index;
}

TEST_F(SplineComponentTest, TheNodesTransformCarriesThePath) {
    SplineComponent* s = Make(Line(), Vector3(100, 0, 0));
    ASSERT_NE(s, nullptr);
    EXPECT_VEC_NEAR(s->GetPointAt(0.0f), Vector3(100, 0, 0));
    EXPECT_VEC_NEAR(s->GetPointAt(0.5f), Vector3(107.5f, 0, 0));
    EXPECT_VEC_NEAR(s->GetPointAt(1.0f), Vector3(110, 0, 0));

    float index = -9, olength = -9, distance = -9;
    // The nearest point is 5 units along the path, exactly on sample 1, so the index is 1/3.
    EXPECT_VEC_NEAR(s->GetClosestPoint(Vector3(105, 3, 0), index, olength, distance), Vector3(105, 0, 0));
    EXPECT_NEAR(distance, 3.0f, kEps);
    EXPECT_NEAR(olength, 5.0f, kEps);
    EXPECT_NEAR(index, 1.0f / 3.0f, kEps);

    // Past the end: the end point, on the last real piece.
    EXPECT_VEC_NEAR(s->GetClosestPoint(Vector3(120, -1, 0), index, olength, distance), Vector3(110, 0, 0));
    EXPECT_NEAR(distance, std::sqrt(101.0f), kEps);
    EXPECT_NEAR(olength, 10.0f, kEps);
    EXPECT_NEAR(index, 2.0f / 3.0f, kEps);

    // Turned a quarter about z, the path runs up the screen.
    s->transform()->SetLocalEulerAngles(Vector3(0, 0, 90));
    EXPECT_VEC_NEAR(s->GetPointAt(0.5f), Vector3(100, 7.5f, 0));
    // 4 units along is 0.8 of the first piece, and that piece covers a third of the index range.
    EXPECT_VEC_NEAR(s->GetClosestPoint(Vector3(98, 4, 0), index, olength, distance), Vector3(100, 4, 0));
    EXPECT_NEAR(distance, 2.0f, kEps);
    EXPECT_NEAR(index, 0.8f / 3.0f, kEps);
}

TEST_F(SplineComponentTest, SmoothIsClampedToOneToFifty) {
    struct Case {
        Value smooth;
        std::size_t samples;
    };
    // Values are limited and fractions cut: 80 becomes 50 and gives 2 x 50 + 1 = 101 samples, 2.7
    // becomes 2 and gives 5. Text gives the same 3 samples as smooth 1.
    const std::vector<Case> cases = {Case{Value(0), 3u},   Case{Value(-5), 3u},  Case{Value(80), 101u},
                                     Case{Value(50), 101u}, Case{Value(4), 9u},   Case{Value(2.7f), 5u},
                                     Case{Value("many"), 3u}};
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const Case& c = cases[k];
        Value table = Line();
        table.AsMap()->Set("smooth", c.smooth);
        SplineComponent* s = Make(table);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->points.size(), c.samples) << "case " << k;
        EXPECT_NEAR(s->totalLength, 10.0f, 1e-3f);
        // Samples run from the first control point to the last, on the line.
        EXPECT_VEC_NEAR(s->points.front(), Vector3(0, 0, 0));
        EXPECT_VEC_NEAR(s->points.back(), Vector3(10, 0, 0));
    }
}

TEST_F(SplineComponentTest, CurvePassesThroughItsControlPoints) {
    const std::vector<Vector3> controls = {Vector3(0, 0, 0), Vector3(4, 6, 0), Vector3(10, 2, 1), Vector3(12, 8, -2)};
    for (std::size_t i = 0; i < controls.size(); ++i) {
        // An open curve through n points has n - 1 spans, so point i sits at i / (n - 1). Closed,
        // one more span leads back to the start, so it sits at i / n: with 4 points, 1/3 against
        // 1/4.
        const float t = static_cast<float>(i) / static_cast<float>(controls.size() - 1);
        EXPECT_VEC_NEAR(SplineComponent::GetInterpolatedPoint(controls, t, false), controls[i]);
        const float tc = static_cast<float>(i) / static_cast<float>(controls.size());
        EXPECT_VEC_NEAR(SplineComponent::GetInterpolatedPoint(controls, tc, true), controls[i]);
    }
    EXPECT_VEC_NEAR(SplineComponent::GetInterpolatedPoint(controls, 1.0f, true), controls[0]);
    EXPECT_VEC_NEAR(SplineComponent::GetInterpolatedPoint({}, 0.5f, false), Vector3(0, 0, 0));
    // The Hermite formula: tangents (p2 - p0) / 2 and (p3 - p1) / 2.
    EXPECT_NEAR(SplineComponent::Interpolate(0, 0, 10, 10, 0.5f), 5.0f, kEps);
    // Both tangents are 5, so at 0.25 the sum is 5 x 0.140625 + 10 x 0.15625 - 5 x 0.046875 =
    // 2.03125.
    EXPECT_NEAR(SplineComponent::Interpolate(0, 0, 10, 10, 0.25f), 2.03125f, kEps);
    EXPECT_NEAR(SplineComponent::Interpolate(-2, 0, 2, 4, 0.5f), 1.0f, kEps);
}

TEST_F(SplineComponentTest, ClosedPathRunsBackToItsStart) {
    // A square of side 10: four control points, the curve runs round and back to the first.
    Value table = Table({"points", Points({Vector3(0, 0, 0), Vector3(10, 0, 0), Vector3(10, 10, 0), Vector3(0, 10, 0)}),
                         "closed", true, "smooth", 2});
    SplineComponent* s = Make(table);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->closed);
    // 4 x 2 + 1 = 9: two samples per side, with the corners at even places and the ninth sample
    // repeating the first.
    ASSERT_EQ(s->points.size(), 9u);
    EXPECT_VEC_NEAR(s->points.front(), s->points.back());
    EXPECT_VEC_NEAR(s->points[2], Vector3(10, 0, 0));
    EXPECT_VEC_NEAR(s->points[6], Vector3(0, 10, 0));
    EXPECT_EQ(s->length.back(), 0.0f);
    // With neighbours taken round the loop, the middle of the bottom side is (5, -1.25). Each of
    // the eight pieces is then about 5.15 long, about 41.2 together.
    float sum = 0.0f;
    for (float l : s->length) sum += l;
    EXPECT_NEAR(s->totalLength, sum, kEps);
    // The curve bulges out of the square between the corners: longer than 40.
    EXPECT_GT(s->totalLength, 40.0f);

    // Just outside the seam the nearest point lies on the way back into the start.
    float index = 0, olength = 0, distance = 0;
    // The last piece runs from sample 7 to sample 8, that is from index 7/9 = 0.78 to 8/9 = 0.89,
    // inside the bounds checked below.
    const Vector3 home = s->GetClosestPoint(Vector3(-0.5f, 0.2f, 0), index, olength, distance);
    EXPECT_LT(distance, 1.0f);
    EXPECT_GT(index, 0.7f);
    EXPECT_LT(index, 1.0f);
    EXPECT_LT(Vector3::Distance(home, Vector3(-0.5f, 0.2f, 0)), 1.0f);

    // Open, the same points stop at the fourth corner.
    table.AsMap()->Set("closed", false);
    SplineComponent* open = Make(table);
    ASSERT_NE(open, nullptr);
    ASSERT_EQ(open->points.size(), 9u);
    EXPECT_VEC_NEAR(open->points.back(), Vector3(0, 10, 0));
}

TEST_F(SplineComponentTest, RotationFollowsThePiecesDirection) {
    SplineComponent* s = Make(Line());
    ASSERT_NE(s, nullptr);
    for (float at : {0.0f, 0.3f, 0.5f, 2.0f / 3.0f, 0.9f, 1.0f}) {
        // The second argument is the direction to be turned onto the path. It already points along
        // +x, so no turn is left. From 2/3 on the last sample is reached, which starts no piece
        // and uses the one before.
        const Engine::Quaternion q = s->GetRotationAt(at, Vector3(1, 0, 0));
        EXPECT_LT(Engine::Quaternion::Angle(q, Engine::Quaternion::identity), 0.01f) << at;
    }
    // Up turned onto the path's right: a quarter turn clockwise about z.
    EXPECT_NEAR(s->GetRotationAt(0.5f, Vector3(0, 1, 0)).eulerAngles().z, 270.0f, 0.01f);
    EXPECT_NEAR(s->GetRotationAt(1.0f, Vector3(0, -1, 0)).eulerAngles().z, 90.0f, 0.01f);

    // An L: along x, then up y; the last sample keeps the direction of the last piece.
    SplineComponent* l = Make(Table({"points", Points({Vector3(0, 0, 0), Vector3(10, 0, 0), Vector3(10, 10, 0)})}));
    ASSERT_NE(l, nullptr);
    const Vector3 last = l->points.back() - l->points[l->points.size() - 2];
    const Vector3 turned = l->GetRotationAt(1.0f, Vector3(1, 0, 0)) * Vector3(1, 0, 0);
    EXPECT_VEC_NEAR(turned, last.normalized());
}

TEST_F(SplineComponentTest, OneControlPointStaysThere) {
    SplineComponent* s = Make(Table({"points", Points({Vector3(3, 4, 5)}), "smooth", 3}), Vector3(1, 1, 1));
    ASSERT_NE(s, nullptr);
    // 1 x 3 + 1 = 4 samples on one spot. The pieces have no length and no direction, so positions
    // stay finite and the rotation falls back to identity.
    ASSERT_EQ(s->points.size(), 4u);
    for (float l : s->length) EXPECT_EQ(l, 0.0f);
    EXPECT_EQ(s->totalLength, 0.0f);
    for (float at : {0.0f, 0.4f, 1.0f}) EXPECT_VEC_NEAR(s->GetPointAt(at), Vector3(4, 5, 6)) << at;
    EXPECT_LT(Engine::Quaternion::Angle(s->GetRotationAt(0.5f, Vector3(0, 1, 0)), Engine::Quaternion::identity),
              0.01f);
    float index = 0, olength = 9, distance = 0;
    EXPECT_VEC_NEAR(s->GetClosestPoint(Vector3(4, 5, 10), index, olength, distance), Vector3(4, 5, 6));
    EXPECT_NEAR(distance, 4.0f, kEps);
    EXPECT_EQ(olength, 0.0f);
    EXPECT_EQ(index, 0.0f);
    EXPECT_NEAR(s->LengthToIndex(0.0f), 0.0f, kEps);
    EXPECT_EQ(s->LengthToIndex(1.0f), 1.0f);
}

TEST_F(SplineComponentTest, WithoutControlPointsThePathIsEmpty) {
    // Points of another kind are not control points.
    for (const Value& table : {Table({}), Table({"points", "none"}), Table({"points", Value::List({1, 2})})}) {
        SplineComponent* s = Make(table, Vector3(7, 0, 0));
        ASSERT_NE(s, nullptr);
        EXPECT_TRUE(s->points.empty());
        EXPECT_EQ(s->totalLength, 0.0f);
        // Without samples this is the world origin, not the node's position. GetClosestPoint below
        // falls back to the node's position, (7, 0, 0), instead.
        EXPECT_VEC_NEAR(s->GetPointAt(0.5f), Vector3(0, 0, 0));
        EXPECT_LT(Engine::Quaternion::Angle(s->GetRotationAt(0.5f, Vector3(0, 1, 0)), Engine::Quaternion::identity),
                  0.01f);
        EXPECT_EQ(s->LengthToIndex(3.0f), 1.0f);
        EXPECT_EQ(s->IndexToLength(0.5f), 0.0f);
        float index = 0, olength = 5, distance = 0;
        EXPECT_VEC_NEAR(s->GetClosestPoint(Vector3(1, 2, 3), index, olength, distance), Vector3(7, 0, 0));
        // The negative index and the largest float as distance mark that nothing was found; a real
        // index starts at 0.
        EXPECT_LT(index, 0.0f);
        EXPECT_EQ(olength, 0.0f);
        EXPECT_EQ(distance, std::numeric_limits<float>::max());
    }
}

}  // namespace
