/*
 * Renders frames on the null backend and checks what was drawn, in which order and in how many
 * draw calls. A test places cameras and renderers, steps the app once through Frame, then reads
 * the records and counters the render system kept for that frame. The records list single items,
 * while the draw call counter is taken after merging, so the two can differ. One test skips the
 * renderer and sorts a DrawList directly.
 */
#include <gtest/gtest.h>

#include <limits>

#include "engine/core/LogCapture.h"
#include "engine/render/DrawList.h"
#include "engine/render/NullDevice.h"
#include "tests/engine/render/RenderTestUtil.h"

using namespace Engine;
using namespace RenderTest;

namespace {

class DrawOrder : public RenderTest::RenderFixture {
 protected:
  void SetUp() override {
    // The 320 by 240 screen has aspect 4:3, so a camera of size 5 sees about 6.67 units to each
    // side and 5 up and down. Positions in the tests are chosen against these limits.
    StartRenderer(RenderBackend::Null, 320, 240);
    transparent = Material::Create("Engine/Unlit");
    opaque = Material::Create("Engine/UnlitOpaque");
  }
  void Frame() { app->Step(1.0f / 60.0f); }
  // Reads the records of the latest frame in drawing order; a draw without a game object shows up
  // as "?".
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (const DrawRecord& d : rs->frameDraws()) out.push_back(d.gameObject ? d.gameObject->name() : "?");
    return out;
  }

  std::shared_ptr<Material> transparent, opaque;
};

// A renderer like a canvas graphic: its own quad, ordered inside its canvas by subOrder.
class TestCanvasRenderer : public Renderer {
 public:
  ENGINE_CLONEABLE(TestCanvasRenderer)
  TestCanvasRenderer() = default;
  // The mesh is left out, so a copy builds its own on its first Submit.
  TestCanvasRenderer(const TestCanvasRenderer& o) : Renderer(o), subOrder(o.subOrder), overlay(o.overlay) {}
  Bounds bounds() const override { return Bounds(transform()->position(), Vector3(1, 1, 0)); }
  void Submit(DrawList& list, const Camera*) override {
    // The list receives a bare pointer, so the mesh is kept in the member instead of a local that
    // would be gone once Submit returns.
    if (!mesh) mesh = Quad(1, 1);
    list.Add(mesh.get(), 0, sharedMaterial().get(), transform()->localToWorldMatrix(), subOrder);
  }
  // An overlay is drawn without a camera, after the items that cameras draw.
  bool isScreenOverlay() const override { return overlay; }
  int subOrder = 0;
  bool overlay = false;
  std::shared_ptr<Mesh> mesh;
};

}  // namespace

TEST_F(DrawOrder, QueueThenSortingOrderThenCreation) {
  OrthoCamera(5, Color(0, 0, 0, 1));
  MeshObject("t-high", Quad(1, 1), transparent, {0, 0, 0}, 10);
  MeshObject("t-low", Quad(1, 1), transparent, {0, 0, 0}, -3);
  MeshObject("o-high", Quad(1, 1), opaque, {0, 0, 0}, 50);
  MeshObject("t-low-2", Quad(1, 1), transparent, {0, 0, 0}, -3);
  // A copy, because changing the queue on the shared material would move the other transparent
  // objects too.
  auto overlayQueue = std::make_shared<Material>(*transparent);
  overlayQueue->SetRenderQueue(4000);
  MeshObject("q4000", Quad(1, 1), overlayQueue, {0, 0, 0}, -100);
  Frame();
  // The queue comes first: "o-high" leads despite order 50 and "q4000" ends despite -100. The two
  // objects at -3 keep their creation order.
  EXPECT_EQ(Names(), (std::vector<std::string>{"o-high", "t-low", "t-low-2", "t-high", "q4000"}));
  // The three neighbours with one material share a draw call.
  EXPECT_EQ(rs->frameStats().drawCalls, 3);
  EXPECT_EQ(rs->frameDraws()[0].renderQueue, 2000);
  EXPECT_EQ(rs->frameDraws()[3].sortingOrder, 10);
}

// Blending needs what lies behind to be drawn already, so transparent items run far to near.
// Opaque ones run near to far, which lets the depth test reject hidden pixels. Each group is
// created in another order than expected, so creation order cannot give the result.
TEST_F(DrawOrder, DistanceSortsTransparentFarToNearAndOpaqueNearToFar) {
  OrthoCamera(5, Color(0, 0, 0, 1));
  MeshObject("t-near", Quad(1, 1), transparent, {0, 0, 1});
  MeshObject("t-far", Quad(1, 1), transparent, {0, 0, 8});
  MeshObject("t-mid", Quad(1, 1), transparent, {0, 0, 4});
  MeshObject("o-far", Quad(1, 1), opaque, {0, 0, 8});
  MeshObject("o-near", Quad(1, 1), opaque, {0, 0, 1});
  Frame();
  EXPECT_EQ(Names(), (std::vector<std::string>{"o-near", "o-far", "t-far", "t-mid", "t-near"}));
}

TEST_F(DrawOrder, SortingOrderBeatsDistance) {
  OrthoCamera(5, Color(0, 0, 0, 1));
  MeshObject("near-but-above", Quad(1, 1), transparent, {0, 0, 1}, 2);
  MeshObject("far", Quad(1, 1), transparent, {0, 0, 9}, 1);
  Frame();
  EXPECT_EQ(Names(), (std::vector<std::string>{"far", "near-but-above"}));
}

TEST_F(DrawOrder, CamerasInDepthOrderWithTheirLayers) {
  Camera* hud = OrthoCamera(5, Color(0, 0, 0, 1), 5);
  // The mask has one bit per layer, so this camera sees layer 10 alone. It was created first but
  // has depth 5, and so draws after the page camera at depth 1.
  hud->SetCullingMask(1 << 10);
  hud->SetClearFlags(CameraClearFlags::Nothing);
  Camera* page = OrthoCamera(5, Color(0, 0, 0, 1), 1);
  page->SetCullingMask(1 << 0);
  auto* h = MeshObject("hud-item", Quad(1, 1), transparent);
  h->SetLayer(10);
  MeshObject("page-item", Quad(1, 1), transparent);
  auto* popup = MeshObject("popup-item", Quad(1, 1), transparent);
  popup->SetLayer(9);  // no camera draws layer 9
  Frame();
  ASSERT_EQ(Names(), (std::vector<std::string>{"page-item", "hud-item"}));
  EXPECT_EQ(rs->frameDraws()[0].camera, page);
  EXPECT_EQ(rs->frameDraws()[1].camera, hud);
  EXPECT_EQ(rs->frameStats().clears, 1);  // the HUD camera does not clear
}

TEST_F(DrawOrder, DisabledInactiveAndOffscreenAreSkipped) {
  OrthoCamera(5, Color(0, 0, 0, 1));
  MeshObject("shown", Quad(1, 1), transparent);
  auto* off = MeshObject("disabled", Quad(1, 1), transparent);
  off->GetComponent<MeshRenderer>()->SetEnabled(false);
  MeshObject("inactive", Quad(1, 1), transparent)->SetActive(false);
  // x = 40 is far beyond the 6.67 units visible to the side.
  MeshObject("outside", Quad(1, 1), transparent, {40, 0, 0});
  MeshObject("behind", Quad(1, 1), transparent, {0, 0, -20});
  MeshObject("no-material", Quad(1, 1), nullptr);
  auto* empty = GameObject::Create("no-filter");
  empty->AddComponent<MeshRenderer>()->SetSharedMaterial(transparent);
  Frame();
  EXPECT_EQ(Names(), (std::vector<std::string>{"shown"}));
}

TEST_F(DrawOrder, OneMaterialPerSubMesh) {
  OrthoCamera(5, Color(0, 0, 0, 1));
  auto mesh = Quad(1, 1);
  // The quad's own triangles stay in sub-mesh 0; the count has to be raised before indices 1 and 2
  // can be filled.
  mesh->SetSubMeshCount(3);
  const int tri[] = {0, 1, 2};
  mesh->SetTriangles(tri, 1);
  mesh->SetTriangles(tri, 2);
  auto* go = MeshObject("multi", mesh, transparent);
  auto second = std::make_shared<Material>(*transparent);
  go->GetComponent<MeshRenderer>()->SetSharedMaterials({transparent, second});
  Frame();
  ASSERT_EQ(rs->frameDraws().size(), 2u);  // the third sub-mesh has no material
  EXPECT_EQ(rs->frameDraws()[0].subMesh, 0);
  EXPECT_EQ(rs->frameDraws()[0].material, transparent.get());
  EXPECT_EQ(rs->frameDraws()[1].subMesh, 1);
  EXPECT_EQ(rs->frameDraws()[1].material, second.get());
  // Two triangles from the quad and one from sub-mesh 1; the skipped sub-mesh adds nothing.
  EXPECT_EQ(rs->frameStats().triangles, 3);
}

TEST_F(DrawOrder, CustomRenderersSortWithMeshRenderers) {
  OrthoCamera(5, Color(0, 0, 0, 1));
  MeshObject("mesh-5", Quad(1, 1), transparent, {0, 0, 0}, 5);
  // A canvas at sorting order 5 with three graphics in hierarchy order 2, 0, 1.
  const char* names[] = {"ui-c", "ui-a", "ui-b"};
  const int order[] = {2, 0, 1};
  for (int i = 0; i < 3; ++i) {
    auto* go = GameObject::Create(names[i]);
    auto* r = go->AddComponent<TestCanvasRenderer>();
    r->SetSharedMaterial(transparent);
    r->SetSortingOrder(5);
    // Gives 3, 1, 2, so that no graphic has the sub-order 0 that the field starts with.
    r->subOrder = order[i] + 1;
    // The depths are 9, 5 and 1. Sorting far to near would give "ui-c", "ui-a", "ui-b", which
    // differs from the expected order.
    go->transform()->SetPosition({0, 0, static_cast<float>(9 - i * 4)});  // distance must not matter
  }
  auto* top = GameObject::Create("overlay");
  auto* o = top->AddComponent<TestCanvasRenderer>();
  o->overlay = true;
  o->SetSharedMaterial(transparent);
  Frame();
  EXPECT_EQ(Names(), (std::vector<std::string>{"mesh-5", "ui-a", "ui-b", "ui-c", "overlay"}));
  // The overlay keeps its default sorting order and still comes after the items at order 5.
  EXPECT_EQ(rs->frameDraws().back().camera, nullptr);
}

TEST_F(DrawOrder, NullBackendKeepsCpuDataAndReadsTheClearColour) {
  Camera* cam = OrthoCamera(5, Color(1, 0.5f, 0, 1));
  auto rt = RenderTexture::Create(4, 4);
  Camera* off = OrthoCamera(5, Color(0, 0, 1, 1));
  off->SetTargetTexture(rt);
  Frame();
  // 0.5 * 255 = 127.5 rounds up to 128. The second camera clears its texture and leaves the screen
  // colour alone.
  EXPECT_EQ(ScreenPixel(3, 3), Color32(255, 128, 0, 255));
  const auto px = rt->ReadPixels();
  // 4 * 4 pixels with 4 bytes each; index 2 is the blue byte of the first pixel.
  ASSERT_EQ(px.size(), 64u);
  EXPECT_EQ(px[2], 255);
  // Textures stay readable on the CPU even after a non-readable Apply is asked for.
  auto t = Texture2D::Create(2, 2);
  t->Apply(false, true);
  EXPECT_EQ(t->GetRawTextureData().size(), 16u);
  (void)cam;
  EXPECT_EQ(rs->backend(), RenderBackend::Null);
}

TEST_F(DrawOrder, TheAppDrawsEveryFrame) {
  OrthoCamera(5, Color(0, 0, 0, 1));
  MeshObject("a", Quad(1, 1), transparent);
  for (int i = 0; i < 3; ++i) Frame();
  // Has to be read before the reset below, as the counter belongs to the render system.
  EXPECT_EQ(rs->framesRendered(), 3u);
  // Without a render system the frame loop still runs.
  rs.reset();
  Frame();
  EXPECT_EQ(RenderSystem::current(), nullptr);
}

TEST_F(DrawOrder, OnlyOneRenderSystem) {
  std::string error;
  DisplaySettings s;
  s.backend = RenderBackend::Null;
  // The fixture's system is still alive, so a second one is refused with a null result and a
  // message.
  EXPECT_FALSE(RenderSystem::Create(s, &error));
  EXPECT_NE(error.find("exists"), std::string::npos);
}

TEST(DrawListSort, StableForEqualKeys) {
  Mesh mesh;
  Material m(nullptr);
  DrawList list;
  // The sub-mesh index serves as an insertion number. Sorting orders cycle through 0, 1, 2 at one
  // equal distance, so after the sort group 0 must read 0, 3, 6 up to 48, group 1 must read 1, 4
  // up to 49, and group 2 must read 2, 5 up to 47.
  for (int i = 0; i < 50; ++i) {
    list.BeginRenderer(nullptr, i % 3, 1.0f);
    list.Add(&mesh, i, &m, Matrix4x4::identity);
  }
  list.Sort();
  int last = -1, lastOrder = -1;
  for (const DrawItem& it : list.items()) {
    if (it.sortingOrder != lastOrder) {
      EXPECT_GT(it.sortingOrder, lastOrder);
      lastOrder = it.sortingOrder;
      // Insertion numbers start low again in each group, so the comparison restarts below zero.
      last = -1;
    }
    EXPECT_GT(it.subMesh, last);
    last = it.subMesh;
  }
}

TEST_F(DrawOrder, BatchingMergesOnlyWhereThePictureStaysTheSame) {
  OrthoCamera(5, Color(0, 0, 0, 1));
  auto a = Material::Create("Engine/Unlit");
  auto b = Material::Create("Engine/Unlit");
  // Side by side, interleaved materials: nothing overlaps, so two draws suffice.
  for (int i = 0; i < 8; ++i) MeshObject("grid", Quad(0.5f, 0.5f), i % 2 ? b : a, {i - 4.0f, 3, 0}, i);
  Frame();
  // The quads are 0.5 wide and 1 apart, leaving gaps of 0.5. Merging changes the number of draw
  // calls but not the records.
  EXPECT_EQ(rs->frameDraws().size(), 8u);
  EXPECT_EQ(rs->frameStats().drawCalls, 2);
}

TEST_F(DrawOrder, OverlapsKeepTheirOrder) {
  OrthoCamera(5, Color(0, 0, 0, 1));
  auto a = Material::Create("Engine/Unlit");
  auto b = Material::Create("Engine/Unlit");
  // Quads are centred on their position: a1 covers x from -1 to 1, b from 0 to 2 and a2 from 1 to
  // 3, so b overlaps both of its neighbours.
  MeshObject("a1", Quad(2, 2), a, {0, 0, 0}, 0);
  MeshObject("b", Quad(2, 2), b, {1, 0, 0}, 1);   // over a1
  MeshObject("a2", Quad(2, 2), a, {2, 0, 0}, 2);  // over b: may not join a1
  MeshObject("a3", Quad(1, 1), a, {-4, 4, 0}, 3); // apart from b: joins a2
  Frame();
  EXPECT_EQ(rs->frameStats().drawCalls, 3);
}

TEST_F(DrawOrder, AFullScreenItemBlocksEverythingBelowIt) {
  OrthoCamera(5, Color(0, 0, 0, 1));
  auto a = Material::Create("Engine/Unlit");
  auto b = Material::Create("Engine/Unlit");
  MeshObject("a1", Quad(0.5f, 0.5f), a, {-4, 0, 0}, 0);
  // At 20 by 20 it covers the whole view. a1 and a2 do not touch each other, yet drawing a2
  // together with a1 would put it under this quad.
  MeshObject("background", Quad(20, 20), b, {0, 0, 0}, 1);
  MeshObject("a2", Quad(0.5f, 0.5f), a, {4, 0, 0}, 2);  // above the background: must not join a1
  Frame();
  EXPECT_EQ(rs->frameStats().drawCalls, 3);
}

TEST_F(DrawOrder, UnbatchableShadersAndBigMeshesDrawAlone) {
  OrthoCamera(5, Color(0, 0, 0, 1));
  Shader* plain = Shader::Register("@shader Test/NoBatch\n@vertex\nvoid main(){ gl_Position = _MVP * vec4(a_Position, 1.0); }\n@fragment\nvoid main(){ fragColor = vec4(1.0); }\n");
  ASSERT_TRUE(plain);
  // The source has no batch directive, and that leaves batching off.
  ASSERT_FALSE(plain->state().batchable);
  auto m = Material::Create(plain);
  for (int i = 0; i < 3; ++i) MeshObject("plain", Quad(0.5f, 0.5f), m, {i * 1.0f, 0, 0}, i);
  auto big = Mesh::Create("big");
  std::vector<Vector3> v(400);
  // Fills a 20 by 20 grid; the integer division i / 20 gives the row. The mesh draws a single
  // triangle, so it is big by its vertex count and not by what it draws.
  for (int i = 0; i < 400; ++i) v[i] = Vector3(i % 20 * 0.01f, i / 20 * 0.01f, 0);
  big->SetVertices(v);
  const int tri[] = {0, 1, 2};
  big->SetTriangles(tri);
  auto u = Material::Create("Engine/Unlit");
  MeshObject("big1", big, u, {-3, -3, 0}, 10);
  MeshObject("big2", big, u, {3, -3, 0}, 11);
  Frame();
  // Three for the plain quads and two for the big meshes, although each group shares one material.
  EXPECT_EQ(rs->frameStats().drawCalls, 5);
}

TEST_F(DrawOrder, ADestroyedTargetTextureSendsTheCameraToTheScreen) {
  auto rt = RenderTexture::Create(16, 16);
  Camera* cam = OrthoCamera(5, Color(0, 0, 0, 1));
  cam->SetTargetTexture(rt);
  MeshObject("a", Quad(1, 1), transparent);
  Frame();
  ASSERT_EQ(rs->frameDraws().size(), 1u);
  EXPECT_EQ(rs->frameDraws()[0].target, rt.get());
  rt->Release();  // released: drawn into again, which makes it anew
  Frame();
  EXPECT_EQ(rs->frameDraws()[0].target, rt.get());
  EXPECT_TRUE(rt->isValid());
  // The test's own pointer still holds the object, so it is the destruction that ends its use as a
  // target, not the loss of the last reference.
  Object::DestroyImmediate(rt.get());
  Frame();
  EXPECT_EQ(rs->frameDraws()[0].target, nullptr);
  // The width is the screen's again instead of the texture's 16.
  EXPECT_EQ(cam->targetWidth(), 320);
}

TEST_F(DrawOrder, BrokenTransformsDoNotBreakTheFrame) {
  OrthoCamera(5, Color(0, 0, 0, 1));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (int i = 0; i < 20; ++i) {
    auto* go = MeshObject("item", Quad(1, 1), transparent, {0, 0, 0}, i % 3);
    // Hits i = 0, 4, 8, 12 and 16. A NaN compares false with everything, which can upset culling
    // and sorting; the mixed sorting orders give the sort real work.
    if (i % 4 == 0) go->transform()->SetLocalScale({nan, 1, 1});
  }
  Frame();
  // The 15 intact items must all be drawn, while the five broken ones may be drawn or skipped.
  EXPECT_LE(rs->frameDraws().size(), 20u);
  EXPECT_GE(rs->frameDraws().size(), 15u);
}
