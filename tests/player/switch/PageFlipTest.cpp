// The rolling page: its mesh layout, flat and bent vertices against the geometry of a sheet
// rolled round a cylinder, the shadow along the fold and the dirty marking.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/RectTransform.h"
#include "player/switch/PageFlip.h"

namespace {

using Engine::Vector3;
using ZozuVeradi::UI::PageFlip;

constexpr float kPi = std::numbers::pi_v<float>;

class PageFlipTest : public ::testing::Test {
 protected:
  // A page of the given size, pivot at its centre, with a shadow object beside it.
  PageFlip* MakePage(float width, float height) {
    auto* go = Engine::GameObject::Create<Engine::RectTransform>("Page");
    auto* rt = static_cast<Engine::RectTransform*>(go->transform());
    rt->SetPivot(Engine::Vector2(0.5f, 0.5f));
    rt->SetSizeDelta(Engine::Vector2(width, height));
    shadow_ = Engine::GameObject::Create("Shadow")->transform();
    auto* page = go->AddComponent<PageFlip>();
    page->shadowTransform = shadow_;
    return page;
  }
  static Vector3 Flat(float w, float h, int row, int col) {
    return Vector3(-0.5f * w + col * w / 19.0f, -0.5f * h + row * h / 19.0f, 0.0f);
  }

  Engine::App app_;
  Engine::Transform* shadow_ = nullptr;
};

void ExpectNear(const Vector3& a, const Vector3& b, float eps, const char* what) {
  EXPECT_NEAR(a.x, b.x, eps) << what;
  EXPECT_NEAR(a.y, b.y, eps) << what;
  EXPECT_NEAR(a.z, b.z, eps) << what;
}

TEST_F(PageFlipTest, TheSheetHasTwoFacesOfEveryCellInRowsFromTheTop) {
  PageFlip* page = MakePage(190.0f, 380.0f);
  page->Rebuild();
  const Engine::VertexHelper& vh = page->populated();
  ASSERT_EQ(vh.currentVertCount(), 2888);
  ASSERT_EQ(vh.currentIndexCount(), 1444 * 3);
  // Every quad is two triangles (0, 1, 2) and (2, 3, 0) of its own four vertices.
  for (int q = 0; q < 722; ++q) {
    const int b = q * 4;
    const std::vector<int> want = {b, b + 1, b + 2, b + 2, b + 3, b};
    for (int k = 0; k < 6; ++k) ASSERT_EQ(vh.indices()[static_cast<std::size_t>(q * 6 + k)], want[k]) << "quad " << q;
  }
  // Quad pair p covers cell (row 18 - p / 19, column p % 19): front corners (r,c) (r+1,c)
  // (r+1,c+1) (r,c+1), back corners in the opposite turn.
  struct Cell {
    int pair;
    int row;
    int col;
  };
  for (const Cell cell : {Cell{0, 18, 0}, Cell{20, 17, 1}, Cell{360, 0, 18}}) {
    const int r = cell.row, c = cell.col;
    const int frontGrid[4][2] = {{r, c}, {r + 1, c}, {r + 1, c + 1}, {r, c + 1}};
    const int backGrid[4][2] = {{r, c}, {r, c + 1}, {r + 1, c + 1}, {r + 1, c}};
    for (int face = 0; face < 2; ++face) {
      const auto& grid = face == 0 ? frontGrid : backGrid;
      for (int k = 0; k < 4; ++k) {
        const Engine::UIVertex v = vh.PopulateUIVertex(cell.pair * 8 + face * 4 + k);
        const Vector3 flat = Flat(190.0f, 380.0f, grid[k][0], grid[k][1]);
        ExpectNear(v.position, flat, 1e-3f, "position");
        EXPECT_NEAR(v.uv0.x, grid[k][1] / 19.0f, 1e-6f);
        EXPECT_NEAR(v.uv0.y, grid[k][0] / 19.0f, 1e-6f);
        EXPECT_NEAR(v.uv1.x, flat.x, 1e-3f);
        EXPECT_NEAR(v.uv1.y, flat.y, 1e-3f);
        EXPECT_EQ(v.uv1.z, 0.0f);
        EXPECT_EQ(v.uv1.w, 0.0f);
        EXPECT_EQ(v.normal.z, face == 0 ? -1.0f : 1.0f);
        const Engine::Color32 want = face == 0 ? Engine::Color32(255, 255, 0, 255) : Engine::Color32(255, 255, 204, 51);
        EXPECT_EQ(v.color.r, want.r);
        EXPECT_EQ(v.color.g, want.g);
        EXPECT_EQ(v.color.b, want.b);
        EXPECT_EQ(v.color.a, want.a);
        EXPECT_EQ(v.tangent.x, Engine::UIVertex::simpleVert.tangent.x);
        EXPECT_EQ(v.tangent.w, Engine::UIVertex::simpleVert.tangent.w);
      }
    }
  }
}

TEST_F(PageFlipTest, FlatAtTheStartWithTheShadowBelowThePage) {
  PageFlip* page = MakePage(600.0f, 100.0f);  // six times as wide as high: the fold misses it
  page->Rebuild();
  ASSERT_EQ(page->bentVertices().size(), 400u);
  for (int row = 0; row < 20; ++row)
    for (int col = 0; col < 20; ++col) {
      const std::size_t k = static_cast<std::size_t>(row * 20 + col);
      ExpectNear(page->bentVertices()[k], Flat(600.0f, 100.0f, row, col), 1e-3f, "flat vertex");
      ExpectNear(page->bentNormals()[k], Vector3(0.0f, 0.0f, -1.0f), 0.0f, "flat normal");
    }
  ExpectNear(shadow_->localPosition(), Vector3(6.64f, -199.89f, 1.0f), 0.01f, "shadow");
  // -455.1 degrees, read back in [0, 360).
  EXPECT_NEAR(shadow_->localEulerAngles().z, 360.0f * 2.0f - 455.1f, 0.05f);
}

TEST_F(PageFlipTest, TimeIsClampedAndOnlyAChangeRebuilds) {
  PageFlip* page = MakePage(200.0f, 200.0f);
  page->Rebuild();
  ASSERT_FALSE(page->verticesDirty());
  page->SetTime(0.0f);
  EXPECT_FALSE(page->verticesDirty()) << "writing the current value rebuilds";
  page->SetTime(1.7f);
  EXPECT_EQ(page->Time(), 1.0f);
  EXPECT_TRUE(page->verticesDirty());
  page->Rebuild();
  page->SetTime(1.0f);
  EXPECT_FALSE(page->verticesDirty());
  page->SetTime(-0.3f);
  EXPECT_EQ(page->Time(), 0.0f);
  EXPECT_TRUE(page->verticesDirty());
}

TEST_F(PageFlipTest, ATimeWritePutsTheShadowOnItsPath) {
  PageFlip* page = MakePage(200.0f, 200.0f);
  page->Rebuild();
  page->SetTime(0.5f);  // before the rebuild moves it again
  ExpectNear(shadow_->localPosition(), Vector3(-350.0f, -50.0f, 1.0f), 1e-3f, "shadow");
  // lerp(-6.25, -4.5, 0.5) rad = -307.97 degrees, less 95: -402.97, i.e. 317.03.
  EXPECT_NEAR(shadow_->localEulerAngles().z, -402.97f + 720.0f, 0.05f);
}

// The page of a sheet as wide as high, rolled all the way: its lower right corner lies far past
// half a turn of the roll.
TEST_F(PageFlipTest, PastHalfATurnTheSheetLiesFlatOnTheFarSideFacingTheViewer) {
  const float W = 1000.0f, H = 1000.0f, t = 1.0f;
  PageFlip* page = MakePage(W, H);
  page->SetTime(t);
  page->Rebuild();
  const float theta = -4.5f;
  const float ux = std::cos(theta), uy = std::sin(theta);
  const float ox = -500.0f - 0.6f * W, oy = -0.75f * H;
  const Vector3 v = Flat(W, H, 0, 19);
  // The foot of the corner on the fold line, and the roll's radius there.
  const float s = ux * (v.x - ox) + uy * (v.y - oy);
  const float px = ox + s * ux, py = oy + s * uy;
  const float R = std::abs(s) / 10.0f + 10.0f;
  const float dist = std::hypot(px - v.x, py - v.y);
  ASSERT_GT(dist, kPi * R);
  ASSERT_LT(px - v.x, 0.0f);
  const Vector3 got = page->bentVertices()[19];
  EXPECT_NEAR(got.z, -2.0f * R, 1e-3f);
  // Undo the enlargement, then it lies across the line at dist - pi R from the foot.
  const float scale = 1.0f + 2.0f * R / 3000.0f;
  const float gx = got.x / scale, gy = got.y / scale;
  const float rest = dist - kPi * R;
  EXPECT_NEAR(gx, px + (px - v.x) / dist * rest, 0.05f);
  EXPECT_NEAR(gy, py + (py - v.y) / dist * rest, 0.05f);
  ExpectNear(page->bentNormals()[19], Vector3(0.0f, 0.0f, 1.0f), 1e-4f, "normal towards the viewer");
  // The drawn quads carry it: the front of cell (0, 18) at its fourth corner, the back negated.
  const Engine::VertexHelper& vh = page->populated();
  const int pair = (18 - 0) * 19 + 18;
  ExpectNear(vh.PopulateUIVertex(pair * 8 + 3).position, got, 1e-4f, "front corner");
  ExpectNear(vh.PopulateUIVertex(pair * 8 + 4 + 2).normal, Vector3(0.0f, 0.0f, -1.0f), 1e-4f, "back normal");
  // Rolled away: the line has passed the whole sheet, every vertex has left the page's plane.
  for (const Vector3& bent : page->bentVertices()) EXPECT_LT(bent.z, 0.0f);
}

// A wide sheet at the start: its lower right corner has just gone over the fold line and lies on
// the roll, the arc from the line as long as its distance from the line was.
TEST_F(PageFlipTest, OnTheRollTheArcKeepsTheDistanceFromTheLine) {
  const float W = 1900.0f, H = 190.0f;
  PageFlip* page = MakePage(W, H);
  page->Rebuild();
  const float theta = -6.25f;
  const float ux = std::cos(theta), uy = std::sin(theta);
  const float ox = -0.6f * W, oy = -0.75f * H;
  const Vector3 v = Flat(W, H, 0, 19);
  const float s = ux * (v.x - ox) + uy * (v.y - oy);
  const float px = ox + s * ux, py = oy + s * uy;
  const float R = s / 10.0f + 10.0f;
  const float dist = std::hypot(px - v.x, py - v.y);
  ASSERT_LT(dist, kPi * R);
  const float angle = dist / R;  // the turn of the roll under the vertex
  const float nx = (px - v.x) / dist, ny = (py - v.y) / dist;
  const float lift = R * (1.0f - std::cos(angle));
  const float across = R * std::sin(angle);  // in-plane distance from the line, on the vertex side
  const float scale = 1.0f + lift / 3000.0f;
  const Vector3 got = page->bentVertices()[19];
  EXPECT_NEAR(got.z, -lift, 1e-3f);
  EXPECT_NEAR(got.x, (px - nx * across) * scale, 1e-2f);
  EXPECT_NEAR(got.y, (py - ny * across) * scale, 1e-2f);
  // The normal leans away from the line as the sheet turns up.
  const Vector3 normal = page->bentNormals()[19];
  EXPECT_NEAR(normal.z, -std::cos(angle), 1e-4f);
  EXPECT_NEAR(normal.x, nx * std::sin(angle), 1e-4f);
  // Vertices above the line, such as the top row, stay flat.
  ExpectNear(page->bentVertices()[19 * 20 + 19], Flat(W, H, 19, 19), 1e-3f, "top row");
}

TEST_F(PageFlipTest, TextureAndNativeSize) {
  PageFlip* page = MakePage(10.0f, 10.0f);
  EXPECT_EQ(page->mainTexture(), Engine::Texture2D::whiteTexture());
  auto texture = Engine::Texture2D::Create(64, 30);
  page->Rebuild();
  page->SetTexture(texture);
  EXPECT_TRUE(page->verticesDirty());
  EXPECT_EQ(page->mainTexture(), texture);
  page->SetUvRect(Engine::Rect(0.0f, 0.0f, 0.5f, 0.25f));
  EXPECT_EQ(page->uvRect().height, 0.25f);
  page->SetNativeSize();
  auto* rt = page->rectTransform();
  EXPECT_EQ(rt->sizeDelta().x, 32.0f);
  EXPECT_EQ(rt->sizeDelta().y, 8.0f);  // 7.5 rounded
  EXPECT_EQ(rt->anchorMax().x, rt->anchorMin().x);
}

}  // namespace
