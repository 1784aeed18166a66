#include <gtest/gtest.h>

#include "player/tree/Math.h"

using Engine::Vector3;
using ZozuVeradi::Misc::Math;

namespace {

struct ClosestCase {
    Vector3 start, end, point, expected;
};

class ClosestPointTest : public ::testing::TestWithParam<ClosestCase> {};

TEST_P(ClosestPointTest, ProjectsOntoTheSegment) {
    const ClosestCase& c = GetParam();
    const Vector3 r = Math::FindClosestPointToLine(c.start, c.end, c.point);
    EXPECT_NEAR(r.x, c.expected.x, 1e-5f);
    EXPECT_NEAR(r.y, c.expected.y, 1e-5f);
    EXPECT_NEAR(r.z, c.expected.z, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClosestPointTest,
    ::testing::Values(
        // Beside the middle: the foot of the perpendicular.
        ClosestCase{{0, 0, 0}, {10, 0, 0}, {4, 3, 0}, {4, 0, 0}},
        // Before the start and beyond the end: the nearer end point.
        ClosestCase{{0, 0, 0}, {10, 0, 0}, {-5, 2, 0}, {0, 0, 0}},
        ClosestCase{{0, 0, 0}, {10, 0, 0}, {15, -2, 1}, {10, 0, 0}},
        // An empty segment gives its start.
        ClosestCase{{2, 3, 4}, {2, 3, 4}, {9, 9, 9}, {2, 3, 4}},
        // A slanted segment in 3D, not starting at the origin.
        ClosestCase{{1, 1, 1}, {3, 3, 1}, {3, 1, 5}, {2, 2, 1}}));

}  // namespace
