#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "engine/math/Quaternion.h"
#include "engine/render/MeshRenderer.h"
#include "tests/flipbook/CoverTestSupport.h"

using Engine::Quaternion;
using Engine::Vector2;
using Engine::Vector3;
using FlipBook::Cover;
using FlipBookTest::CoverFixture;
using FlipBookTest::Near;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kDeg = 180.0f / kPi;

using Curve = std::array<Vector3, 21>;

Vector3 GridPoint(const Curve& points, int w, int h) { return {points[w].x, h * 0.225f - 2.25f, points[w].z}; }

Vector3 Sheet(const Cover& cover, int w, int h) { return cover.flippingPageMesh->vertices()[21 * w + h]; }

// The fold of a turn, worked out by hand: with n = (cos a, -sin a) the sheet point at signed
// distance d rides a cylinder of radius r touching the page at the fold line, so after a wrap
// of theta = d / r radians it is r sin(theta) beyond the fold line and r (1 - cos(theta))
// above the page; past half a turn it lies flat 2r above, folded back toward the spine.
struct Fold {
    float aDeg, x0, r;
    bool forward;

    float Distance(const Vector3& p) const {
        const float a = aDeg / kDeg;
        return std::sin(a) * (p.y + 2.25f) - std::cos(a) * (p.x - x0);
    }
    bool Curls(const Vector3& p) const { return forward ? Distance(p) >= 0.0f : Distance(p) <= 0.0f; }
    Vector3 Curl(const Vector3& p) const {
        const float a = aDeg / kDeg;
        const Vector3 n{std::cos(a), -std::sin(a), 0.0f};
        const float d = Distance(p);
        const float theta = d / r;
        if (std::fabs(theta) < kPi) return p + n * (d - r * std::sin(theta)) + Vector3(0, 0, r * std::cos(theta) - r);
        const float folded = forward ? 2.0f * d - kPi * r : 2.0f * d + kPi * r;
        return p + n * folded + Vector3(0, 0, -2.0f * r);
    }
};

}  // namespace

TEST(PageCurlConvention, AxisAngleTurnsByTheRightHandRule) {
    // The curl rotates (0, 0, -1) about an axis in the page plane; the sheet only climbs the
    // outer side of its cylinder when AngleAxis follows v cos + (axis x v) sin.
    EXPECT_TRUE(Near(Quaternion::AngleAxis(90.0f, {1, 0, 0}) * Vector3(0, 0, -1), {0, 1, 0}, 1e-6f));
    EXPECT_TRUE(Near(Quaternion::AngleAxis(90.0f, {0, 1, 0}) * Vector3(0, 0, 1), {1, 0, 0}, 1e-6f));
    EXPECT_TRUE(Near(Quaternion::AngleAxis(90.0f, {0, 0, 1}) * Vector3(1, 0, 0), {0, 1, 0}, 1e-6f));
    // A vertical forward fold (a = 180, axis (0, -1, 0)) a quarter turn in: (-180 - 90) degrees
    // takes the cylinder's radius to +x, away from the spine.
    EXPECT_TRUE(Near(Quaternion::AngleAxis(-270.0f, {0, -1, 0}) * Vector3(0, 0, -1), {1, 0, 0}, 1e-6f));
    // Half a turn brings it back to -z: the top of the cylinder.
    EXPECT_TRUE(Near(Quaternion::AngleAxis(-360.0f, {0, -1, 0}) * Vector3(0, 0, -1), {0, 0, -1}, 1e-6f));
}

TEST_F(CoverFixture, FirstRebuildLaysTheSheetFlatOnTheLeftPage) {
    cover->bookProgress = 0.5f;
    cover->Rebuild();
    const auto& m = *cover->flippingPageMesh;
    ASSERT_EQ(m.vertexCount(), 882);
    for (int w = 0; w <= 20; ++w)
        for (int h = 0; h <= 20; ++h) {
            const Vector3 p = GridPoint(cover->leftPagePoints, w, h);
            EXPECT_TRUE(Near(m.vertices()[21 * w + h], p)) << w << "," << h;
            EXPECT_TRUE(Near(m.vertices()[441 + 21 * w + h], p)) << w << "," << h;
        }
    // Not in flight: neither the sheet nor its shadow is drawn.
    EXPECT_FALSE(cover->flippingPageRenderer->enabled());
    EXPECT_FALSE(cover->shadowRenderer->enabled());

    // Texture coordinates: F(w, h) = (w/20, h/20), B(w, h) = (1 - w/20, h/20).
    const auto uv = m.uv();
    EXPECT_TRUE(Near(uv[21 * 3 + 5], {0.15f, 0.25f}));
    EXPECT_TRUE(Near(uv[441 + 21 * 3 + 5], {0.85f, 0.25f}));
    EXPECT_TRUE(Near(uv[21 * 20 + 20], {1.0f, 1.0f}));
    // Two faces: submesh 0 the B face (wound like a left page), submesh 1 the F face.
    ASSERT_EQ(m.subMeshCount(), 2);
    const auto back = m.GetTriangles(0), front = m.GetTriangles(1);
    ASSERT_EQ(back.size(), 2400u);
    ASSERT_EQ(front.size(), 2400u);
    EXPECT_EQ((std::vector<int>(back.begin(), back.begin() + 6)), (std::vector<int>{441, 463, 442, 441, 462, 463}));
    EXPECT_EQ((std::vector<int>(front.begin(), front.begin() + 6)), (std::vector<int>{0, 1, 22, 0, 22, 21}));
    EXPECT_EQ((std::vector<int>(front.end() - 3, front.end())), (std::vector<int>{418, 440, 439}));

    // First-time buffers are released.
    EXPECT_TRUE(cover->fuvs.empty());
    EXPECT_TRUE(cover->submeshes.empty());
    EXPECT_FALSE(cover->pagesFirstTime);
}

TEST(PageCurlLanding, AtTheEndEveryPointIsOnTheDestination) {
    // A first rebuild at pagesProgress 1 is the only way to run the curl at L = 0.
    Engine::App app;
    Engine::Shader::AddSearchPath(PB_SOURCE_DIR "/resources/shaders");
    const struct {
        Cover::FlipSide side;
        bool landsLeft;
    } cases[] = {{Cover::FlipSide::left2right, false}, {Cover::FlipSide::right2left, true}};
    for (const auto& c : cases) {
        Cover* cover = FlipBook::CreateCover();
        cover->bookProgress = 0.3f;
        cover->flipSide = c.side;
        cover->pagesProgress = 1.0f;
        cover->Rebuild();
        const Curve& dst = c.landsLeft ? cover->leftPagePoints : cover->rightPagePoints;
        for (int w = 0; w <= 20; ++w)
            for (int h = 0; h <= 20; ++h)
                EXPECT_TRUE(Near(Sheet(*cover, w, h), GridPoint(dst, w, h))) << static_cast<int>(c.side) << " " << w << "," << h;
    }
}

TEST_F(CoverFixture, ForwardTurnStartsFlatBeyondTheOuterEdge) {
    cover->flipSide = Cover::FlipSide::right2left;
    cover->pagesProgress = 0.01f;
    cover->Rebuild();
    // L = 0.99: a = 180 + 30 * 0.69 = 200.7, x0 = -3 + 6.5 * 0.99 = 3.435.
    const Fold fold{200.7f, 3.435f, 1.0f, true};
    for (int w = 0; w <= 20; ++w)
        for (int h = 0; h <= 20; ++h) {
            const Vector3 p = GridPoint(cover->rightPagePoints, w, h);
            ASSERT_LT(fold.Distance(p), 0.0f) << w << "," << h;
            EXPECT_TRUE(Near(Sheet(*cover, w, h), p)) << w << "," << h;
        }
    EXPECT_TRUE(cover->flippingPageRenderer->enabled());
    EXPECT_TRUE(cover->shadowRenderer->enabled());
    EXPECT_TRUE(Near(cover->flipPageCornerCenter, GridPoint(cover->rightPagePoints, 20, 10)));
    // The flat outer edge runs straight up: atan2(-4.5, 0) + 90 degrees.
    EXPECT_NEAR(cover->flipPageAngle, 0.0f, 1e-3f);
}

TEST_F(CoverFixture, CurlRollsOverTheCylinderBeyondTheFold) {
    cover->bookProgress = 0.5f;
    cover->flipAngle = 180.0f;
    cover->flipSide = Cover::FlipSide::right2left;
    cover->pagesProgress = 0.5f;
    cover->Rebuild();
    // L = 0.5: x0 = 0.25, a = 180 (vertical fold), r between the two outer corners.
    const float r = 0.5f * (1.0f - cover->leftPagePoints[20].z) + 0.5f * (1.0f - cover->rightPagePoints[20].z);
    const Fold fold{180.0f, 0.25f, r, true};
    int flat = 0, rolled = 0, pastQuarter = 0;
    for (int w = 0; w <= 20; ++w)
        for (int h = 0; h <= 20; ++h) {
            const Vector3 p = GridPoint(cover->rightPagePoints, w, h);
            const Vector3 s = Sheet(*cover, w, h);
            if (!fold.Curls(p)) {
                ++flat;
                EXPECT_TRUE(Near(s, p)) << w << "," << h;
                continue;
            }
            ++rolled;
            EXPECT_TRUE(Near(s, fold.Curl(p))) << w << "," << h;
            // On the cylinder: r from its axis, which runs r above the fold line.
            EXPECT_NEAR(std::hypot(s.x - 0.25f, s.z - (p.z - r)), r, 1e-4f) << w << "," << h;
            EXPECT_NEAR(s.y, p.y, 1e-4f);
            if (fold.Distance(p) > r * kPi / 2) {
                ++pastQuarter;
                // Past a quarter turn the sheet leans back toward the spine.
                EXPECT_LT(s.x, 0.25f + r);
                EXPECT_LT(s.z, p.z - r);
            }
        }
    EXPECT_GT(flat, 0);
    EXPECT_GT(rolled, 0);
    EXPECT_GT(pastQuarter, 0);
    // The bounds used for culling follow the raised sheet.
    float minZ = 0.0f;
    for (const auto& v : cover->flippingPageMesh->vertices()) minZ = std::min(minZ, v.z);
    EXPECT_LT(minZ, -1.0f);
    EXPECT_NEAR(cover->flippingPageMesh->bounds().min().z, minZ, 1e-4f);
}

TEST_F(CoverFixture, CurlPastHalfATurnLiesFlatAboveAndTheSpineStaysFixed) {
    cover->bookProgress = 0.5f;
    cover->flipAngle = 180.0f;
    cover->flipSide = Cover::FlipSide::right2left;
    cover->pagesProgress = 0.7f;
    cover->Rebuild();
    // L = 0.3 (no landing blend yet): x0 = -3 + 6.5 * 0.3 = -1.05, so every point, the spine
    // point included, is curled and each row is shifted back onto its spine point.
    const float r = Engine::Mathf::Lerp(1.0f - cover->leftPagePoints[20].z, 1.0f - cover->rightPagePoints[20].z, 0.3f);
    const Fold fold{180.0f, -1.05f, r, true};
    int past = 0;
    for (int h = 0; h <= 20; ++h) {
        const Vector3 spine = GridPoint(cover->rightPagePoints, 0, h);
        ASSERT_TRUE(fold.Curls(spine));
        const Vector3 offset = spine - fold.Curl(spine);
        EXPECT_TRUE(Near(Sheet(*cover, 0, h), spine)) << h;
        for (int w = 1; w <= 20; ++w) {
            const Vector3 p = GridPoint(cover->rightPagePoints, w, h);
            EXPECT_TRUE(Near(Sheet(*cover, w, h), fold.Curl(p) + offset)) << w << "," << h;
            if (fold.Distance(p) >= kPi * r) {
                ++past;
                EXPECT_NEAR(Sheet(*cover, w, h).z, p.z - 2.0f * r + offset.z, 1e-4f) << w << "," << h;
            }
        }
    }
    EXPECT_GT(past, 0);
}

TEST_F(CoverFixture, LastQuarterBlendsOntoTheDestination) {
    cover->bookProgress = 0.5f;
    cover->flipAngle = 180.0f;
    cover->flipSide = Cover::FlipSide::right2left;
    cover->pagesProgress = 0.9f;
    cover->Rebuild();
    // L = 0.1: x0 = -2.35, blend factor 4L = 0.4 toward the left page grid.
    const float r = Engine::Mathf::Lerp(1.0f - cover->leftPagePoints[20].z, 1.0f - cover->rightPagePoints[20].z, 0.1f);
    const Fold fold{180.0f, -2.35f, r, true};
    for (int h = 0; h <= 20; ++h) {
        const Vector3 spine = GridPoint(cover->rightPagePoints, 0, h);
        const Vector3 offset = spine - fold.Curl(spine);
        for (int w = 0; w <= 20; ++w) {
            const Vector3 p = GridPoint(cover->rightPagePoints, w, h);
            const Vector3 curled = w == 0 ? spine : fold.Curl(p) + offset;
            const Vector3 dst = GridPoint(cover->leftPagePoints, w, h);
            EXPECT_TRUE(Near(Sheet(*cover, w, h), dst + (curled - dst) * 0.4f)) << w << "," << h;
        }
    }
    // Almost at the end the sheet is within a hair of the left page.
    cover->pagesProgress = 0.99999f;
    cover->Rebuild();
    for (int w = 0; w <= 20; ++w)
        EXPECT_TRUE(Near(Sheet(*cover, w, 7), GridPoint(cover->leftPagePoints, w, 7), 1e-3f)) << w;
}

TEST_F(CoverFixture, BackwardTurnMirrorsTheForwardTurn) {
    // With the book open flat and read half way the two page surfaces mirror each other about
    // the spine, so a backward turn is the forward turn mirrored in x (the tilted fold too).
    cover->bookProgress = 0.5f;
    for (float c : {0.2f, 0.45f, 0.8f}) {
        cover->flipSide = Cover::FlipSide::right2left;
        cover->pagesProgress = c;
        cover->Rebuild();
        const std::vector<Vector3> forward = cover->flippingPageMesh->vertices();
        cover->flipSide = Cover::FlipSide::left2right;
        cover->pagesProgress = 0.5f * c;  // a different value, so the next one rebuilds
        cover->Rebuild();
        cover->pagesProgress = c;
        cover->Rebuild();
        const auto& backward = cover->flippingPageMesh->vertices();
        int moved = 0;
        for (int i = 0; i < 441; ++i) {
            const Vector3 mirrored{-backward[i].x, backward[i].y, backward[i].z};
            EXPECT_TRUE(Near(mirrored, forward[i], 2e-4f)) << c << " " << i;
            if (forward[i].z < -0.3f) ++moved;
        }
        EXPECT_GT(moved, 0) << c;
    }
}

TEST_F(CoverFixture, CornerAngleAndShadowFollowTheSheet) {
    const struct {
        Cover::FlipSide side;
        float c, k, q, y;
    } cases[] = {
        // k = (1 - |2c - 1|) 0.5 c + 1, q = clamp((1 - 2|c - 0.5|) / 0.1, 0.75, 1),
        // y = lerp(0, -0.03, 2 (s - 0.3)) with s = c forward, 1 - c backward.
        {Cover::FlipSide::right2left, 0.5f, 1.25f, 1.0f, -0.012f},
        {Cover::FlipSide::right2left, 0.2f, 1.04f, 1.0f, 0.0f},
        {Cover::FlipSide::right2left, 0.97f, 1.0291f, 0.75f, -0.03f},
        {Cover::FlipSide::left2right, 0.5f, 1.25f, 1.0f, -0.012f},
        {Cover::FlipSide::left2right, 0.2f, 1.04f, 1.0f, -0.03f},
    };
    cover->bookProgress = 0.4f;
    const float z = cover->shadow->localPosition().z;
    for (const auto& c : cases) {
        cover->flipSide = c.side;
        cover->pagesProgress = 0.0f;
        cover->Rebuild();
        cover->pagesProgress = c.c;
        cover->Rebuild();
        const auto& v = cover->flippingPageMesh->vertices();
        EXPECT_TRUE(Near(cover->flipPageCornerCenter, v[21 * 20 + 10]));
        const float angle = std::atan2(v[420].y - v[440].y, v[420].x - v[440].x) * kDeg + 90.0f;
        EXPECT_NEAR(cover->flipPageAngle, angle, 1e-3f);
        float xmin = v[21 * 2 + 10].x, xmax = v[21 * 20 + 10].x;
        for (int w = 2; w <= 20; ++w) {
            xmin = std::min(xmin, v[21 * w + 20].x);
            xmax = std::max(xmax, v[21 * w + 20].x);
        }
        const float width = std::clamp((xmax - xmin) * c.k / 3.0f, 0.0f, 1.0f);
        EXPECT_TRUE(Near(cover->shadow->localScale(), {c.q * width * 0.4305f, 0.57f, 1.0f})) << c.c;
        EXPECT_TRUE(Near(cover->shadow->localPosition(), {(xmin + xmax) * c.q * 0.99f * c.k * 0.5f, c.y, z})) << c.c;
    }
    // A tilted fold tilts the outer edge once it curls.
    cover->flipSide = Cover::FlipSide::right2left;
    cover->pagesProgress = 0.3f;
    cover->Rebuild();
    EXPECT_GT(std::fabs(cover->flipPageAngle), 1.0f);
}

TEST_F(CoverFixture, LandedSheetIsHiddenAndNotRecomputed) {
    cover->Rebuild();
    cover->flipSide = Cover::FlipSide::right2left;
    cover->pagesProgress = 0.5f;
    cover->Rebuild();
    EXPECT_TRUE(cover->flippingPageRenderer->enabled());
    const auto version = cover->flippingPageMesh->vertexVersion();
    const auto indexVersion = cover->flippingPageMesh->indexVersion();
    cover->pagesProgress = 1.0f;
    cover->Rebuild();
    EXPECT_FALSE(cover->flippingPageRenderer->enabled());
    EXPECT_FALSE(cover->shadowRenderer->enabled());
    EXPECT_EQ(cover->flippingPageMesh->vertexVersion(), version);
    // Mid-turn passes after the first keep the topology.
    cover->pagesProgress = 0.25f;
    cover->Rebuild();
    EXPECT_NE(cover->flippingPageMesh->vertexVersion(), version);
    EXPECT_EQ(cover->flippingPageMesh->indexVersion(), indexVersion);
}
