#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "tests/flipbook/CoverTestSupport.h"

using Engine::Vector2;
using Engine::Vector3;
using FlipBook::Cover;
using FlipBookTest::CoverFixture;
using FlipBookTest::Near;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

struct VertexCase {
    float progress;
    int index;
    Vector3 position;
};

// Boards: at 0 nothing turns; at 1 the left board's two quarter turns about the hinges map
// (x, z) to (-x, -0.56 - z); at -1 the right board's map the same way.
const VertexCase kBoardCases[] = {
    // Outside left face (t = 0): rim corners, then the inset panel on z = 0.
    {0.0f, 0, {-0.25f, -2.3625f, -0.015f}},
    {0.0f, 1, {-3.4f, -2.3625f, -0.015f}},
    {0.0f, 2, {-3.4f, 2.3625f, -0.015f}},
    {0.0f, 3, {-0.25f, 2.3625f, -0.015f}},
    {0.0f, 4, {-0.2815f, -2.331f, 0.0f}},
    {0.0f, 5, {-3.3685f, -2.331f, 0.0f}},
    {0.0f, 6, {-3.3685f, 2.331f, 0.0f}},
    {0.0f, 7, {-0.2815f, 2.331f, 0.0f}},
    // Outside right (t = 8), inside left (t = 16), inside right (t = 24).
    {0.0f, 8, {3.4f, -2.3625f, -0.015f}},
    {0.0f, 12, {3.3685f, -2.331f, 0.0f}},
    {0.0f, 16, {-0.25f, 2.3625f, -0.015f}},
    {0.0f, 20, {-0.2815f, 2.331f, -0.03f}},
    {0.0f, 24, {3.4f, 2.3625f, -0.015f}},
    {0.0f, 29, {0.2815f, 2.331f, -0.03f}},
    // Closed over the right half: the left board lies 0.5 above the right one.
    {1.0f, 0, {0.25f, -2.3625f, -0.545f}},
    {1.0f, 1, {3.4f, -2.3625f, -0.545f}},
    {1.0f, 4, {0.2815f, -2.331f, -0.56f}},
    {1.0f, 16, {0.25f, 2.3625f, -0.545f}},
    {1.0f, 20, {0.2815f, 2.331f, -0.53f}},
    {1.0f, 8, {3.4f, -2.3625f, -0.015f}},
    {1.0f, 24, {3.4f, 2.3625f, -0.015f}},
    // Closed over the left half.
    {-1.0f, 8, {-3.4f, -2.3625f, -0.545f}},
    {-1.0f, 12, {-3.3685f, -2.331f, -0.56f}},
    {-1.0f, 28, {-3.3685f, 2.331f, -0.53f}},
    {-1.0f, 0, {-0.25f, -2.3625f, -0.015f}},
    // Out of range: clamped to the closed book.
    {1.5f, 1, {3.4f, -2.3625f, -0.545f}},
    {-7.0f, 8, {-3.4f, -2.3625f, -0.545f}},
};

}  // namespace

TEST_F(CoverFixture, BoardVerticesFollowTheTwoHingeRotations) {
    for (const auto& c : kBoardCases) {
        cover->progress = c.progress;
        cover->Rebuild();
        ASSERT_EQ(cover->mesh->vertexCount(), 80);
        EXPECT_TRUE(Near(cover->mesh->vertices()[c.index], c.position))
            << "progress " << c.progress << " vertex " << c.index;
    }
}

TEST_F(CoverFixture, ProgressIsClampedAndWrittenBack) {
    const struct {
        float in, out;
    } cases[] = {{1.5f, 1.0f}, {-3.0f, -1.0f}, {0.25f, 0.25f}, {1.0f, 1.0f}};
    for (const auto& c : cases) {
        cover->progress = c.in;
        cover->Rebuild();
        EXPECT_EQ(cover->progress, c.out) << c.in;
        EXPECT_EQ(cover->prevProgress, c.out) << c.in;
    }
}

TEST_F(CoverFixture, BoardTextureCoordinatesAndTopology) {
    cover->Rebuild();
    const auto uv = cover->mesh->uv();
    ASSERT_EQ(uv.size(), 80u);
    // Outside faces run K = 0, L = 1 with a 0.01 inset; inside faces the other way round.
    EXPECT_TRUE(Near(uv[0], {0, 0}));
    EXPECT_TRUE(Near(uv[1], {1, 0}));
    EXPECT_TRUE(Near(uv[2], {1, 1}));
    EXPECT_TRUE(Near(uv[4], {0.01f, 0.01f}));
    EXPECT_TRUE(Near(uv[5], {0.99f, 0.01f}));
    EXPECT_TRUE(Near(uv[16], {1, 1}));
    EXPECT_TRUE(Near(uv[17], {0, 1}));
    EXPECT_TRUE(Near(uv[20], {0.99f, 0.99f}));
    EXPECT_TRUE(Near(uv[22], {0.01f, 0.01f}));
    // Spine ring 2: u1 = 0.2, u2 = 0.7.
    EXPECT_TRUE(Near(uv[48], {0.2f, 0}));
    EXPECT_TRUE(Near(uv[49], {0.7f, 0}));
    EXPECT_TRUE(Near(uv[51], {0.2f, 0.99f}));
    EXPECT_TRUE(Near(uv[54], {0.7f, 0.99f}));

    ASSERT_EQ(cover->mesh->subMeshCount(), 5);
    for (int s = 0; s < 4; ++s) EXPECT_EQ(cover->mesh->GetTriangles(s).size(), 30u) << s;
    EXPECT_EQ(cover->mesh->GetTriangles(4).size(), 180u);
    const auto outsideRight = cover->mesh->GetTriangles(1);
    EXPECT_EQ((std::vector<int>(outsideRight.begin(), outsideRight.begin() + 6)), (std::vector<int>{12, 15, 13, 15, 14, 13}));
    const auto spine = cover->mesh->GetTriangles(4);
    EXPECT_EQ((std::vector<int>(spine.begin(), spine.begin() + 6)), (std::vector<int>{32, 40, 34, 34, 40, 42}));
    // The last ring pair (b = 64).
    EXPECT_EQ((std::vector<int>(spine.end() - 3, spine.end())), (std::vector<int>{69, 77, 78}));
    EXPECT_FALSE(cover->firstTime);

    // Later passes keep the topology and move the vertices.
    const auto indexVersion = cover->mesh->indexVersion();
    cover->progress = 0.5f;
    cover->Rebuild();
    EXPECT_EQ(cover->mesh->indexVersion(), indexVersion);
    EXPECT_EQ(cover->mesh->GetTriangles(4).size(), 180u);
}

TEST_F(CoverFixture, SpineArcAtOpenAndClosed) {
    // Open flat: centre (0, 0, -5), radius to left2 = (-0.25, -0.015).
    cover->progress = 0.0f;
    cover->Rebuild();
    const auto& v = cover->mesh->vertices();
    const float radius = std::sqrt(0.25f * 0.25f + 4.985f * 4.985f);
    const Vector3 centre{0.0f, 0.0f, -5.0f};
    auto flatDistance = [&](const Vector3& p) { return std::hypot(p.x - centre.x, p.z - centre.z); };
    // Ring 0 starts at the smaller angle (right2), ring 5 ends at left2.
    EXPECT_TRUE(Near(v[32], {0.25f, -2.3625f, -0.015f}));
    EXPECT_TRUE(Near(v[36], {0.25f, 2.3625f, -0.015f}));
    EXPECT_TRUE(Near(v[72], {-0.25f, -2.3625f, -0.015f}));
    EXPECT_TRUE(Near(v[33], v[32]));
    for (int r = 0; r <= 5; ++r) {
        const float f = (r == 0 || r == 5) ? 0.0f : 0.015f;
        const int b = 32 + 8 * r;
        EXPECT_NEAR(flatDistance(v[b]), radius, 1e-4f) << r;
        EXPECT_NEAR(flatDistance(v[b + 2]), radius - f, 1e-4f) << r;
        EXPECT_NEAR(flatDistance(v[b + 6]), radius + f, 1e-4f) << r;
        EXPECT_NEAR(v[b + 2].y, -2.331f, 1e-6f);
        EXPECT_NEAR(v[b + 3].y, 2.331f, 1e-6f);
    }
    // Ring 2 sits two fifths of the way from right2's angle to left2's.
    const float phiR = std::atan2(4.985f, 0.25f), phiL = std::atan2(4.985f, -0.25f);
    const float phi2 = phiR + 2.0f * (phiL - phiR) / 5.0f;
    EXPECT_TRUE(Near(v[48], {radius * std::cos(phi2), -2.3625f, -5.0f + radius * std::sin(phi2)}));

    // Closed front cover: hinge midpoint M = (0.25, -0.28), centre 0.3 from it at (0.55, -0.28).
    cover->progress = 1.0f;
    cover->Rebuild();
    const Vector3 closedCentre{0.55f, 0.0f, -0.28f};
    const float closedRadius = std::hypot(0.3f, 0.265f);
    EXPECT_TRUE(Near(v[32], {0.25f, -2.3625f, -0.015f}));  // right2
    EXPECT_TRUE(Near(v[72], {0.25f, -2.3625f, -0.545f}));  // left2, turned over
    for (int r = 0; r <= 5; ++r)
        EXPECT_NEAR(std::hypot(v[32 + 8 * r].x - closedCentre.x, v[32 + 8 * r].z - closedCentre.z), closedRadius, 1e-4f);
    // The arc goes round the far side of the centre (angles past pi), not across it.
    EXPECT_LT(v[52].x, 0.25f);
}

TEST_F(CoverFixture, AnchorsTurnWithTheirBoard) {
    const struct {
        float progress;
        Vector3 l0, l1, l2, r0, r1, r2;
    } cases[] = {
        {0.0f, {-3.25f, 0, -0.03f}, {-0.25f, 0, -0.03f}, {-0.25f, 0, -0.015f}, {3.25f, 0, -0.03f}, {0.25f, 0, -0.03f},
         {0.25f, 0, -0.015f}},
        {1.0f, {3.25f, 0, -0.53f}, {0.25f, 0, -0.53f}, {0.25f, 0, -0.545f}, {3.25f, 0, -0.03f}, {0.25f, 0, -0.03f},
         {0.25f, 0, -0.015f}},
        {-1.0f, {-3.25f, 0, -0.03f}, {-0.25f, 0, -0.03f}, {-0.25f, 0, -0.015f}, {-3.25f, 0, -0.53f},
         {-0.25f, 0, -0.53f}, {-0.25f, 0, -0.545f}},
    };
    for (const auto& c : cases) {
        cover->progress = c.progress;
        cover->Rebuild();
        EXPECT_TRUE(Near(cover->left0, c.l0)) << c.progress;
        EXPECT_TRUE(Near(cover->left1, c.l1)) << c.progress;
        EXPECT_TRUE(Near(cover->left2, c.l2)) << c.progress;
        EXPECT_TRUE(Near(cover->right0, c.r0)) << c.progress;
        EXPECT_TRUE(Near(cover->right1, c.r1)) << c.progress;
        EXPECT_TRUE(Near(cover->right2, c.r2)) << c.progress;
    }
    // A half-open cover: one quarter turn in all (two eighths), left1 about (0.25, -0.03)
    // then about H2 = (0.25 - 0.5c, -0.5s - 0.03) with c = s = cos(pi/4).
    cover->progress = 0.5f;
    cover->Rebuild();
    const float c = std::cos(kPi / 4), s = std::sin(kPi / 4);
    auto rot = [&](Vector3 p, float cx, float cz) {
        const float dx = p.x - cx, dz = p.z - cz;
        return Vector3(cx + c * dx - s * dz, p.y, cz + s * dx + c * dz);
    };
    const Vector3 expected = rot(rot({-3.25f, 0, -0.03f}, 0.25f, -0.03f), 0.25f - 0.5f * c, -0.5f * s - 0.03f);
    EXPECT_TRUE(Near(cover->left0, expected));
}

TEST_F(CoverFixture, CoverShadowFollowsTheTurningBoard) {
    const struct {
        float progress, scaleX, posX;
    } cases[] = {
        {0.0f, 1.0f, 0.0f},
        // sigma = 1.09 sin(pi/4) = 0.770746
        {0.5f, 1.0f - 0.5f * 0.770746f, 1.75f * 0.770746f},
        {-0.5f, 1.0f - 0.5f * 0.770746f, -1.75f * 0.770746f},
        // 1.09 clamps to 1
        {1.0f, 0.5f, 1.75f},
        {-1.0f, 0.5f, -1.75f},
    };
    for (const auto& c : cases) {
        cover->progress = c.progress;
        cover->Rebuild();
        EXPECT_TRUE(Near(cover->coverShadow->localScale(), {c.scaleX, 0.73f, 1.0f})) << c.progress;
        EXPECT_TRUE(Near(cover->coverShadow->localPosition(), {c.posX, 0.0f, 0.02f})) << c.progress;
    }
}

TEST_F(CoverFixture, PageCurvesWalkTowardTheirTargets) {
    cover->bookProgress = 0.0f;
    cover->Rebuild();
    // Curve B at bookProgress 0: from left1 with direction -0.9 pi; the second step turns
    // 40 % of the way toward left0 (hand-computed).
    const auto& B = cover->leftPagePoints;
    EXPECT_TRUE(Near(B[0], {-0.25f, 0, -0.03f}));
    EXPECT_TRUE(Near(B[1], {-0.392658f, 0, -0.076353f}));
    EXPECT_TRUE(Near(B[2], {-0.540181f, 0, -0.103503f}));
    for (int k = 0; k < 20; ++k) EXPECT_NEAR(Vector3::Distance(B[k], B[k + 1]), 0.15f, 1e-5f) << k;
    // Curve D starts at the same point with direction lerp(max(-pi, -0.3 pi), -0.1 pi, 0).
    const auto& D = cover->rightPagePoints;
    EXPECT_TRUE(Near(D[0], {-0.25f, 0, -0.03f}));
    EXPECT_TRUE(Near(D[1], {-0.25f + 0.15f * std::cos(-0.3f * kPi), 0, -0.03f + 0.15f * std::sin(-0.3f * kPi)}));
}

TEST_F(CoverFixture, BookProgressSplitsTheBlocks) {
    const auto& v = cover->vertices;
    // 0: curve B coincides with curve A (left block without thickness).
    cover->bookProgress = 0.0f;
    cover->Rebuild();
    for (int i = 0; i < 44; ++i) EXPECT_TRUE(Near(v[44 + i], v[i])) << i;
    float rightThickness = 0.0f;
    for (int i = 0; i < 44; ++i) rightThickness = std::max(rightThickness, Vector3::Distance(v[132 + i], v[88 + i]));
    EXPECT_GT(rightThickness, 0.1f);
    EXPECT_TRUE(Near(cover->leftPagePoints[0], cover->left1));

    // 1: curve D coincides with curve C (right block without thickness).
    cover->bookProgress = 1.0f;
    cover->Rebuild();
    for (int i = 0; i < 44; ++i) EXPECT_TRUE(Near(v[132 + i], v[88 + i])) << i;
    EXPECT_TRUE(Near(cover->rightPagePoints[0], cover->right1));
    float leftThickness = 0.0f;
    for (int i = 0; i < 44; ++i) leftThickness = std::max(leftThickness, Vector3::Distance(v[44 + i], v[i]));
    EXPECT_GT(leftThickness, 0.1f);

    // Values outside 0..1 act as the nearest end.
    cover->bookProgress = 2.0f;
    cover->Rebuild();
    EXPECT_TRUE(Near(cover->rightPagePoints[0], cover->right1));
}

TEST_F(CoverFixture, PagesMeshLayout) {
    cover->bookProgress = 0.5f;
    cover->Rebuild();
    const auto& m = *cover->pagesMesh;
    ASSERT_EQ(m.vertexCount(), 1058);
    const auto& v = m.vertices();
    const auto uv = m.uv();
    // Curve B (base 44), point k = 3: upper and lower vertex, u = 1 - 3/20, v = 1 - b.
    const Vector3 b3 = cover->leftPagePoints[3];
    EXPECT_TRUE(Near(v[44 + 6], {b3.x, 2.25f, b3.z}));
    EXPECT_TRUE(Near(v[44 + 7], {b3.x, -2.25f, b3.z}));
    EXPECT_TRUE(Near(uv[44 + 6], {0.85f, 0.5f}));
    // Curve C's end (base 88): four vertices at its last point, the last one with u = 1.
    EXPECT_TRUE(Near(uv[88 + 40], {0.0f, 0.0f}));
    EXPECT_TRUE(Near(uv[88 + 43], {1.0f, 0.0f}));
    EXPECT_TRUE(Near(v[88 + 42], v[88 + 40]));
    EXPECT_NEAR(v[88 + 43].y, -2.25f, 1e-6f);
    // Grids: L(w, h) = 176 + 21w + h, R(w, h) = 617 + 21w + h.
    const Vector3 b7 = cover->leftPagePoints[7], d7 = cover->rightPagePoints[7];
    EXPECT_TRUE(Near(v[176 + 21 * 7 + 4], {b7.x, 4 * 0.225f - 2.25f, b7.z}));
    EXPECT_TRUE(Near(uv[176 + 21 * 7 + 4], {1.0f - 7 / 20.0f, 4 / 20.0f}));
    EXPECT_TRUE(Near(v[617 + 21 * 7 + 20], {d7.x, 2.25f, d7.z}));
    EXPECT_TRUE(Near(uv[617 + 21 * 7 + 20], {7 / 20.0f, 1.0f}));
    EXPECT_TRUE(Near(cover->leftXY[7][4], v[176 + 21 * 7 + 4]));
    EXPECT_TRUE(Near(cover->rightXY[7][20], v[617 + 21 * 7 + 20]));

    ASSERT_EQ(m.subMeshCount(), 3);
    const auto sides = m.GetTriangles(0), left = m.GetTriangles(1), right = m.GetTriangles(2);
    ASSERT_EQ(sides.size(), 492u);
    EXPECT_EQ(left.size(), 2400u);
    EXPECT_EQ(right.size(), 2400u);
    EXPECT_EQ((std::vector<int>(sides.begin(), sides.begin() + 24)),
              (std::vector<int>{0, 44, 2, 2, 44, 46, 1, 3, 45, 3, 47, 45, 88, 90, 132, 90, 134, 132, 89, 133, 91, 91, 133, 135}));
    EXPECT_EQ((std::vector<int>(sides.end() - 12, sides.end())),
              (std::vector<int>{42, 86, 43, 86, 87, 43, 130, 131, 174, 174, 131, 175}));
    EXPECT_EQ((std::vector<int>(left.begin(), left.begin() + 6)), (std::vector<int>{176, 198, 177, 176, 197, 198}));
    EXPECT_EQ((std::vector<int>(right.begin(), right.begin() + 6)), (std::vector<int>{617, 618, 639, 617, 639, 638}));
    // Second grid cell of the right page (w = 0, h = 1).
    EXPECT_EQ((std::vector<int>(right.begin() + 6, right.begin() + 9)), (std::vector<int>{618, 619, 640}));
}

TEST_F(CoverFixture, BookCentreIsTheMeanOfThePageCorners) {
    cover->bookProgress = 0.5f;
    cover->Rebuild();
    const Vector3 expected =
        (cover->leftPagePoints[0] + cover->leftPagePoints[20] + cover->rightPagePoints[0] + cover->rightPagePoints[20]) * 0.25f;
    EXPECT_TRUE(Near(cover->bookCenter, expected));
    // The open book at half way is symmetric about the spine.
    EXPECT_NEAR(cover->bookCenter.x, 0.0f, 1e-4f);
    EXPECT_LT(cover->bookCenter.z, -0.03f);
}

TEST_F(CoverFixture, NothingIsRebuiltWhenNothingChanged) {
    cover->Rebuild();
    EXPECT_FALSE(cover->changed);
    const auto coverVersion = cover->mesh->vertexVersion();
    const auto pagesVersion = cover->pagesMesh->vertexVersion();
    const auto sheetVersion = cover->flippingPageMesh->vertexVersion();
    const auto leftVersion = cover->leftPageMesh->vertexVersion();
    cover->flippingPageGo->SetActive(false);
    cover->activateFlippingPages = true;

    cover->Rebuild();
    EXPECT_EQ(cover->mesh->vertexVersion(), coverVersion);
    EXPECT_EQ(cover->pagesMesh->vertexVersion(), pagesVersion);
    EXPECT_EQ(cover->flippingPageMesh->vertexVersion(), sheetVersion);
    EXPECT_EQ(cover->leftPageMesh->vertexVersion(), leftVersion);
    EXPECT_TRUE(cover->activateFlippingPages);
    EXPECT_FALSE(cover->flippingPageGo->activeSelf());

    // A change of the book progress alone rebuilds the pages, not the cover.
    cover->bookProgress = 0.3f;
    cover->Rebuild();
    EXPECT_EQ(cover->mesh->vertexVersion(), coverVersion);
    EXPECT_NE(cover->pagesMesh->vertexVersion(), pagesVersion);
    EXPECT_FALSE(cover->activateFlippingPages);
    EXPECT_TRUE(cover->flippingPageGo->activeSelf());
    EXPECT_TRUE(cover->shadow->gameObject()->activeSelf());

    // The frame loop runs the same rebuild.
    cover->progress = 0.2f;
    app.Step(1.0f / 60.0f);
    EXPECT_NE(cover->mesh->vertexVersion(), coverVersion);
    EXPECT_EQ(cover->prevProgress, 0.2f);
}

TEST_F(CoverFixture, CollisionMeshesFollowOnlyWhileNoPageIsInFlight) {
    cover->bookProgress = 0.5f;
    cover->Rebuild();
    auto& left = *cover->leftPageMesh;
    auto& right = *cover->rightPageMesh;
    ASSERT_EQ(left.vertexCount(), 42);
    EXPECT_TRUE(Near(left.vertices()[6], cover->leftPagePoints[3] + Vector3(0, 2.25f, 0)));
    EXPECT_TRUE(Near(left.vertices()[7], cover->leftPagePoints[3] - Vector3(0, 2.25f, 0)));
    EXPECT_TRUE(Near(right.vertices()[40], cover->rightPagePoints[20] + Vector3(0, 2.25f, 0)));
    const auto lt = left.GetTriangles(0), rt = right.GetTriangles(0);
    ASSERT_EQ(lt.size(), 120u);
    EXPECT_EQ((std::vector<int>(lt.begin(), lt.begin() + 12)), (std::vector<int>{0, 1, 2, 2, 1, 3, 2, 3, 4, 4, 3, 5}));
    EXPECT_EQ((std::vector<int>(rt.begin(), rt.begin() + 6)), (std::vector<int>{0, 2, 1, 2, 3, 1}));
    // The colliders hit-test what they were given.
    EXPECT_EQ(cover->leftColliderMesh->vertices(), left.vertices());
    EXPECT_EQ(cover->leftPageCollider->sharedMesh(), cover->leftColliderMesh);
    EXPECT_TRUE(cover->leftPageCollider->convex());
    EXPECT_TRUE(cover->leftPageCollider->isTrigger());
    EXPECT_TRUE(cover->rightPageCollider->convex());
    EXPECT_TRUE(cover->rightPageCollider->isTrigger());

    // In flight: the page curves move, the collision meshes do not.
    const auto version = left.vertexVersion();
    cover->pagesProgress = 0.5f;
    cover->bookProgress = 0.7f;
    cover->Rebuild();
    EXPECT_EQ(left.vertexVersion(), version);
    EXPECT_FALSE(Near(left.vertices()[40], cover->leftPagePoints[20] + Vector3(0, 2.25f, 0)));

    // Landed: they follow again.
    cover->pagesProgress = 1.0f;
    cover->Rebuild();
    EXPECT_TRUE(Near(left.vertices()[40], cover->leftPagePoints[20] + Vector3(0, 2.25f, 0)));
    EXPECT_EQ(cover->leftColliderMesh->vertices(), left.vertices());
    EXPECT_EQ(cover->rightColliderMesh->vertices(), right.vertices());

    // With the cover far from open the meshes follow but the colliders keep the old shape...
    const auto colliderBefore = cover->leftColliderMesh->vertices();
    cover->progress = 0.6f;
    cover->Rebuild();
    EXPECT_TRUE(Near(left.vertices()[40], cover->leftPagePoints[20] + Vector3(0, 2.25f, 0)));
    EXPECT_EQ(cover->leftColliderMesh->vertices(), colliderBefore);
    EXPECT_NE(cover->leftColliderMesh->vertices(), left.vertices());
    // ...until the controller asks for the current mesh.
    cover->UpdateLeftPageCollider();
    EXPECT_EQ(cover->leftColliderMesh->vertices(), left.vertices());
    EXPECT_NE(cover->rightColliderMesh->vertices(), right.vertices());
    cover->UpdateRightPageCollider();
    EXPECT_EQ(cover->rightColliderMesh->vertices(), right.vertices());

    // Just under 0.6 they take it at once.
    cover->progress = 0.59f;
    cover->Rebuild();
    EXPECT_EQ(cover->leftColliderMesh->vertices(), left.vertices());
}

TEST_F(CoverFixture, ColliderTopologyIsSetEvenWhenTheFirstFrameIsInFlight) {
    // A fresh cover whose first rebuild happens mid-turn still gets hit-testable pages later.
    cover->pagesProgress = 0.5f;
    cover->Rebuild();
    EXPECT_EQ(cover->leftPageMesh->vertexCount(), 0);
    cover->pagesProgress = 0.0f;
    cover->Rebuild();
    EXPECT_EQ(cover->leftPageMesh->GetTriangles(0).size(), 120u);
    EXPECT_EQ(cover->rightPageMesh->GetTriangles(0).size(), 120u);
}

TEST_F(CoverFixture, InstanceMaterialsAreOwnCopiesOfTheTemplates) {
    for (int i = 0; i < Cover::kCoverSlots; ++i) {
        ASSERT_NE(cover->coverMaterialsInstance[i], nullptr) << i;
        EXPECT_NE(cover->coverMaterialsInstance[i], cover->coverMaterials[i]) << i;
        EXPECT_EQ(cover->coverMaterialsInstance[i]->shader(), cover->coverMaterials[i]->shader()) << i;
        EXPECT_EQ(cover->coverRenderer->sharedMaterials()[i], cover->coverMaterialsInstance[i]) << i;
    }
    for (int i = 0; i < Cover::kPagesSlots; ++i) {
        ASSERT_NE(cover->pagesMaterialsInstance[i], nullptr) << i;
        EXPECT_NE(cover->pagesMaterialsInstance[i], cover->pagesMaterials[i]) << i;
        EXPECT_EQ(cover->pagesRenderer->sharedMaterials()[i], cover->pagesMaterialsInstance[i]) << i;
    }
    for (int i = 0; i < Cover::kFlippingSlots; ++i) {
        ASSERT_NE(cover->flippingPageMaterialsInstance[i], nullptr) << i;
        EXPECT_NE(cover->flippingPageMaterialsInstance[i], cover->flippingPageMaterials[i]) << i;
    }
    // Retexturing an instance leaves its template alone.
    const Engine::Color before = cover->coverMaterials[0]->color();
    cover->coverMaterialsInstance[0]->SetColor(Engine::Color(0.1f, 0.2f, 0.3f, 1.0f));
    EXPECT_EQ(cover->coverMaterials[0]->color(), before);
    EXPECT_NE(cover->coverMaterialsInstance[0]->color(), before);

    ASSERT_TRUE(cover->shadowRenderer);
    EXPECT_EQ(cover->shadowRenderer->sharedMaterial()->renderQueue(), 2800);
    EXPECT_TRUE(cover->mesh->isDynamic());
    EXPECT_TRUE(cover->pagesMesh->isDynamic());
    EXPECT_TRUE(cover->flippingPageMesh->isDynamic());
    // The factory's shaders were found.
    EXPECT_NE(cover->coverMaterials[0]->shader(), nullptr);
    EXPECT_NE(cover->pagesMaterials[1]->shader(), nullptr);
    EXPECT_NE(cover->shadowRenderer->sharedMaterial()->shader(), nullptr);
}

TEST_F(CoverFixture, ReplacedMaterialsReachTheRenderersAndAreNeverOwned) {
    cover->Rebuild();
    auto sceneMaterial = std::make_shared<Engine::Material>(Engine::Shader::Find("FlipBook/Page"));
    sceneMaterial->SetColor(Engine::Color(0.5f, 0.6f, 0.7f, 1.0f));
    auto sheetMaterial = std::make_shared<Engine::Material>(Engine::Shader::Find("FlipBook/Page"));
    cover->pagesMaterialsInstance[1] = sceneMaterial;
    cover->flippingPageMaterialsInstance[0] = sheetMaterial;

    // Not yet applied: nothing marked it.
    cover->bookProgress = 0.4f;
    cover->Rebuild();
    EXPECT_NE(cover->pagesRenderer->sharedMaterials()[1], sceneMaterial);

    cover->materialsChanged = true;
    cover->Rebuild();
    EXPECT_FALSE(cover->materialsChanged);
    EXPECT_EQ(cover->pagesRenderer->sharedMaterials()[1], sceneMaterial);
    EXPECT_EQ(cover->flippingPageRenderer->sharedMaterials()[0], sheetMaterial);
    const auto version = sceneMaterial->version();

    // Destroying the book lets go of the scene's material without touching it.
    Engine::Object::DestroyImmediate(cover->gameObject());
    EXPECT_EQ(sceneMaterial.use_count(), 1);
    EXPECT_EQ(sheetMaterial.use_count(), 1);
    EXPECT_EQ(sceneMaterial->version(), version);
    EXPECT_NE(sceneMaterial->shader(), nullptr);
    EXPECT_EQ(sceneMaterial->color(), Engine::Color(0.5f, 0.6f, 0.7f, 1.0f));
}

TEST_F(CoverFixture, DestroyClearsTheInstanceArrays) {
    cover->Rebuild();
    auto sceneMaterial = std::make_shared<Engine::Material>(Engine::Shader::Find("FlipBook/Page"));
    cover->pagesMaterialsInstance[2] = sceneMaterial;
    cover->materialsChanged = true;
    cover->Rebuild();
    std::weak_ptr<Engine::Material> ownCopy = cover->coverMaterialsInstance[2];
    std::weak_ptr<Engine::Mesh> collision = cover->leftPageMesh;

    cover->OnDestroy();
    for (const auto& m : cover->coverMaterialsInstance) EXPECT_EQ(m, nullptr);
    for (const auto& m : cover->pagesMaterialsInstance) EXPECT_EQ(m, nullptr);
    for (const auto& m : cover->flippingPageMaterialsInstance) EXPECT_EQ(m, nullptr);
    EXPECT_TRUE(cover->pagesRenderer->sharedMaterials().empty());
    EXPECT_EQ(sceneMaterial.use_count(), 1);
    EXPECT_TRUE(ownCopy.expired());

    // The deferred destruction of the whole object ends the collision meshes too.
    Engine::Object::Destroy(cover->gameObject());
    app.Step(1.0f / 60.0f);
    EXPECT_TRUE(collision.expired());
    EXPECT_NE(sceneMaterial->shader(), nullptr);
}

TEST_F(CoverFixture, CopiesOfTheTemplateOwnTheirGeometry) {
    // The player copies the 3D book's template; the copy must not draw into the original's meshes.
    cover->Rebuild();
    cover->gameObject()->SetActive(false);
    const auto templateVersion = cover->pagesMesh->vertexVersion();
    Engine::GameObject* copyGo = Engine::Instantiate(cover->gameObject());
    copyGo->SetActive(true);
    auto* copy = copyGo->GetComponent<Cover>();
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(copy->isSetUp());
    EXPECT_EQ(copy->pagesGo->transform()->parent(), copyGo->transform());
    EXPECT_EQ(copy->leftPageGo->transform()->parent(), copyGo->transform());
    EXPECT_EQ(copy->shadow->parent(), copyGo->transform());
    EXPECT_EQ(copy->coverGo->transform()->parent(), copyGo->transform());
    EXPECT_NE(copy->pagesMesh, cover->pagesMesh);
    EXPECT_NE(copy->mesh, cover->mesh);
    EXPECT_NE(copy->flippingPageMesh, cover->flippingPageMesh);
    EXPECT_NE(copy->leftColliderMesh, cover->leftColliderMesh);
    EXPECT_EQ(copy->leftPageCollider->gameObject(), copy->leftPageGo.Get());
    EXPECT_NE(copy->pagesMaterialsInstance[1], cover->pagesMaterialsInstance[1]);
    EXPECT_EQ(copy->pagesRenderer->sharedMaterials()[1], copy->pagesMaterialsInstance[1]);
    EXPECT_TRUE(copy->changed);

    copy->bookProgress = 0.8f;
    copy->Rebuild();
    EXPECT_EQ(copy->pagesRenderer->gameObject()->GetComponent<Engine::MeshFilter>()->sharedMesh(), copy->pagesMesh);
    EXPECT_EQ(copy->pagesMesh->vertexCount(), 1058);
    EXPECT_EQ(cover->pagesMesh->vertexVersion(), templateVersion);
}
