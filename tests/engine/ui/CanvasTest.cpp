/*
 * Tests how a canvas sizes itself and how its graphics turn into geometry: scaling, camera
 * placement, group alpha, mask clipping, image slicing and custom meshes. The shared fixture
 * supplies a root canvas on an 800 by 600 screen. A test changes components, calls Frame() so that
 * layout and mesh building catch up, and then reads rectangles, vertices or raycast hits. Reading
 * before Frame() could show the previous state. Positions given to the helpers are canvas units
 * measured from the centre of the parent.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/Sprite.h"
#include "engine/render/Texture2D.h"
#include "tests/engine/ui/UiTestUtil.h"

using namespace Engine;
using namespace UiTest;

namespace {

class CanvasTest : public UiFixture {};

}  // namespace

TEST_F(CanvasTest, OverlayCanvasCoversTheScreen) {
    Frame();
    EXPECT_NEAR(root->rect().width, 800, 1e-3f);
    EXPECT_NEAR(root->rect().height, 600, 1e-3f);
    // An overlay canvas uses screen pixels as world units with the origin in a corner, so its
    // centre is at 800 / 2 = 400.
    EXPECT_NEAR(root->position().x, 400, 1e-3f);
    EXPECT_TRUE(canvas->isRootCanvas());
    EXPECT_TRUE(canvas->isScreenOverlay());
    Screen::SetResolution(1000, 500);
    Frame();
    EXPECT_NEAR(root->rect().width, 1000, 1e-3f);
    EXPECT_NEAR(root->position().y, 250, 1e-3f);
}

TEST_F(CanvasTest, ScalerAtTwoScreenSizes) {
    auto* scaler = root->gameObject()->AddComponent<CanvasScaler>();
    scaler->SetUiScaleMode(CanvasScaler::ScaleMode::ScaleWithScreenSize);
    scaler->SetReferenceResolution({1024, 768});
    scaler->SetMatchWidthOrHeight(0.5f);
    // A corner badge anchored to the top right.
    RectTransform* badge = MakeRect("badge", root, {-10, -10}, {100, 50});
    // With anchors and pivot all at (1, 1), the position of (-10, -10) is the gap between the
    // badge's top right corner and the canvas's, whatever the screen size.
    badge->SetAnchors({1, 1}, {1, 1});
    badge->SetPivot({1, 1});

    struct Case {
        int w, h;
        float scale;
    };
    // A match of 0.5 averages the width and height ratios on a logarithmic scale, which is their
    // geometric mean. For 2048x768 the ratios are 2 and 1, giving sqrt(2 * 1); for 512x768 they
    // are 0.5 and 1, giving sqrt(0.5). A plain average would give 1.5 and 0.75.
    const Case cases[] = {{1024, 768, 1.0f}, {2048, 1536, 2.0f}, {2048, 768, std::sqrt(2.0f)}, {512, 768, std::sqrt(0.5f)}};
    for (const Case& c : cases) {
        Screen::SetResolution(c.w, c.h);
        Frame();
        EXPECT_NEAR(canvas->scaleFactor(), c.scale, 1e-4f) << c.w << "x" << c.h;
        // The canvas measures the screen in scaled units: at 2048x768 its width is 2048 / 1.414,
        // about 1448.
        EXPECT_NEAR(root->rect().width, c.w / c.scale, 1e-2f);
        EXPECT_NEAR(root->rect().height, c.h / c.scale, 1e-2f);
        // The badge keeps its canvas size and its margin; on screen both scale.
        const auto corners = badge->GetWorldCorners();
        // Corner 2 is the top right and corner 0 the bottom left. At scale 2 on a 2048 wide
        // screen, the right edge is at 2048 - 20 = 2028.
        EXPECT_NEAR(corners[2].x, c.w - 10 * c.scale, 1e-2f);
        EXPECT_NEAR(corners[2].y, c.h - 10 * c.scale, 1e-2f);
        EXPECT_NEAR(corners[2].x - corners[0].x, 100 * c.scale, 1e-2f);
    }
    scaler->SetScreenMatchMode(CanvasScaler::ScreenMatchMode::Expand);
    Screen::SetResolution(2048, 768);
    Frame();
    // Expand takes the smaller of the ratios 2 and 1, so the canvas is never smaller than the
    // reference; Shrink below takes the larger.
    EXPECT_NEAR(canvas->scaleFactor(), 1.0f, 1e-4f);
    scaler->SetScreenMatchMode(CanvasScaler::ScreenMatchMode::Shrink);
    Frame();
    EXPECT_NEAR(canvas->scaleFactor(), 2.0f, 1e-4f);
}

TEST_F(CanvasTest, CameraCanvasFillsTheCameraView) {
    GameObject* camGo = GameObject::Create("cam");
    camGo->transform()->SetPosition({1, 2, -10});
    auto* cam = camGo->AddComponent<Camera>();
    cam->SetOrthographic(true);
    cam->SetOrthographicSize(3);
    canvas->SetRenderMode(RenderMode::ScreenSpaceCamera);
    canvas->SetWorldCamera(cam);
    canvas->SetPlaneDistance(5);
    Frame();
    EXPECT_FALSE(canvas->isScreenOverlay());
    EXPECT_NEAR(root->position().x, 1, 1e-4f);
    // The camera is at z = -10 and the plane 5 in front of it, so the canvas lands at -5.
    EXPECT_NEAR(root->position().z, -5, 1e-4f);
    const auto c = root->GetWorldCorners();
    // An orthographic size of 3 is half the view height, so the height is 6, and the 800 by 600
    // aspect makes the width 6 * 4 / 3 = 8.
    EXPECT_NEAR(c[1].y - c[0].y, 6, 1e-3f);  // the whole view height
    EXPECT_NEAR(c[2].x - c[1].x, 8, 1e-3f);
    // A screen point maps back onto the canvas through the camera.
    RectTransform* box = MakeRect("box", root, {100, 0}, {50, 50});
    box->gameObject()->AddComponent<UI::Image>();
    Frame();
    PointerEventData e(events);
    // The screen centre is (400, 300) and the canvas is unscaled, so the box centred 100 units to
    // the right is under pixel 500.
    e.position = {500, 300};
    std::vector<RaycastResult> hits;
    root->gameObject()->GetComponent<GraphicRaycaster>()->Raycast(e, hits);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].gameObject.Get(), box->gameObject());
    EXPECT_NEAR(hits[0].distance, 5 - 0.0f, 0.5f);
}

TEST_F(CanvasTest, GroupsMultiplyTheirAlpha) {
    auto* outer = root->gameObject()->AddComponent<CanvasGroup>();
    RectTransform* mid = MakeRect("mid", root, {0, 0}, {100, 100});
    auto* inner = mid->gameObject()->AddComponent<CanvasGroup>();
    UI::Image* img = ImageAt("img", mid, {0, 0}, {10, 10}, Color(1, 1, 1, 0.5f));
    outer->SetAlpha(0.5f);
    inner->SetAlpha(0.5f);
    Frame();
    ASSERT_TRUE(img->drawMesh());
    const auto& cols = img->drawMesh()->colors32();
    ASSERT_FALSE(cols.empty());
    // The vertex alpha is the graphic's own 0.5 times both groups: 0.5 * 0.5 * 0.5 = 0.125.
    // EffectiveAlpha below covers the groups alone, hence 0.25.
    EXPECT_NEAR(cols[0].a, 255 * 0.125f, 1.0f);
    EXPECT_NEAR(CanvasGroup::EffectiveAlpha(img), 0.25f, 1e-5f);
    inner->SetIgnoreParentGroups(true);
    Frame();
    // With the outer group ignored, what remains is the image's 0.5 times the inner 0.5.
    EXPECT_NEAR(img->drawMesh()->colors32()[0].a, 255 * 0.25f, 1.0f);
}

TEST_F(CanvasTest, RectMaskClipsGeometry) {
    RectTransform* view = MakeRect("view", root, {0, 0}, {100, 100});
    view->gameObject()->AddComponent<RectMask2D>();
    UI::Image* inside = ImageAt("inside", view, {0, 0}, {20, 20});
    UI::Image* half = ImageAt("half", view, {50, 0}, {40, 40});  // x from 30 to 70; the mask ends at 50
    UI::Image* outside = ImageAt("outside", view, {200, 0}, {20, 20});
    Frame();
    ASSERT_TRUE(half->drawMesh());
    float maxX = -1e9f, minX = 1e9f;
    for (const Vector3& v : half->drawMesh()->vertices()) {
        maxX = std::max(maxX, v.x);
        minX = std::min(minX, v.x);
    }
    EXPECT_NEAR(maxX, 50, 1e-3f);
    EXPECT_NEAR(minX, 30, 1e-3f);
    // The uv is cut with the quad: the middle of the image.
    float maxU = 0;
    for (const Vector2& uv : half->drawMesh()->uv()) maxU = std::max(maxU, uv.x);
    // The quad keeps 20 of its 40 units, so u must stop at 20 / 40 = 0.5. If it still reached 1,
    // the whole picture would be squeezed into the visible half.
    EXPECT_NEAR(maxU, 0.5f, 1e-3f);
    int drawnInside = 0, drawnOutside = 0;
    for (const auto& e : canvas->drawEntries()) {
        // Each comparison adds 0 or 1, so the sums count how often a graphic is drawn. The image
        // wholly outside the mask must be left out of the list, not merely emptied.
        drawnInside += e.graphic.Get() == inside;
        drawnOutside += e.graphic.Get() == outside;
    }
    EXPECT_EQ(drawnInside, 1);
    EXPECT_EQ(drawnOutside, 0);

    // Pointers outside the mask do not reach the graphics under it.
    PointerEventData e(events);
    // x = 60 is inside the half-covered image, which reaches 70, but past the mask's edge at 50; x
    // = 40 is inside both.
    e.position = Screen({60, 0});
    std::vector<RaycastResult> hits;
    root->gameObject()->GetComponent<GraphicRaycaster>()->Raycast(e, hits);
    EXPECT_TRUE(hits.empty());
    e.position = Screen({40, 0});
    root->gameObject()->GetComponent<GraphicRaycaster>()->Raycast(e, hits);
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits[0].gameObject.Get(), half->gameObject());
}

TEST_F(CanvasTest, SlicedImageKeepsItsBorder) {
    auto tex = Texture2D::Create(32, 32);
    auto sprite = Sprite::Create(tex, Engine::Rect(0, 0, 32, 32), {0.5f, 0.5f}, 100, {8, 8, 8, 8});
    UI::Image* img = ImageAt("panel", root, {0, 0}, {200, 100});
    img->SetSprite(sprite);
    img->SetType(UI::Image::Type::Sliced);
    Frame();
    const auto& verts = img->populated().vertices();
    // Quads do not share corners, so the three by three grid has 9 * 4 vertices.
    ASSERT_EQ(verts.size(), 36u);  // nine quads
    // The first column is 8 units wide whatever the size.
    float colEdge = 1e9f;
    // The left edge is at -100, so the smallest x to the right of it is where the border column
    // ends: -100 + 8 = -92.
    for (const UIVertex& v : verts)
        if (v.position.x > -100 + 1e-3f) colEdge = std::min(colEdge, v.position.x);
    EXPECT_NEAR(colEdge, -92, 1e-3f);
    EXPECT_NEAR(verts[0].uv0.x, 0.0f, 1e-6f);
    // Smaller than its borders: they shrink to fit.
    dynamic_cast<RectTransform*>(img->transform())->SetSizeDelta({10, 10});
    Frame();
    for (const UIVertex& v : img->populated().vertices()) EXPECT_LE(std::fabs(v.position.x), 5.0f + 1e-4f);

    // Simple with preserved aspect: a square sprite in a wide rectangle stays square.
    img->SetType(UI::Image::Type::Simple);
    img->SetPreserveAspect(true);
    dynamic_cast<RectTransform*>(img->transform())->SetSizeDelta({200, 100});
    Frame();
    float w = 0;
    for (const UIVertex& v : img->populated().vertices()) w = std::max(w, std::fabs(v.position.x));
    // The square is limited by the height of 100, so it reaches 50 to each side of the centre.
    EXPECT_NEAR(w, 50, 1e-3f);
    img->SetNativeSize();
    EXPECT_EQ(dynamic_cast<RectTransform*>(img->transform())->sizeDelta(), Vector2(32, 32));
}

TEST_F(CanvasTest, RawImageUvRectAndNativeSize) {
    auto tex = Texture2D::Create(64, 32);
    RectTransform* rt = MakeRect("raw", root, {0, 0}, {10, 10});
    auto* raw = rt->gameObject()->AddComponent<RawImage>();
    raw->SetTexture(tex);
    raw->SetUvRect(Engine::Rect(0.5f, 0, 0.5f, 1));
    raw->SetNativeSize();
    // The native size counts just the part that the uv rectangle shows: half of 64 wide and all of
    // 32 high.
    EXPECT_EQ(rt->sizeDelta(), Vector2(32, 32));
    Frame();
    const auto& v = raw->populated().vertices();
    ASSERT_EQ(v.size(), 4u);
    EXPECT_NEAR(v[0].uv0.x, 0.5f, 1e-6f);
    EXPECT_NEAR(v[2].uv0.x, 1.0f, 1e-6f);
    EXPECT_EQ(raw->mainTexture(), tex);
}

TEST_F(CanvasTest, OwnGeometryGraphics) {
    // A graphic that fills its own vertices, redrawn when marked dirty.
    struct Triangle : Graphic {
        float tip = 10;
        // Counts rebuilds, so the test can tell a cached mesh from one that is built again each
        // frame.
        int builds = 0;
        void OnPopulateMesh(VertexHelper& vh) override {
            ++builds;
            vh.Clear();
            vh.AddVert({0, 0, 0}, Color32(color()), {0, 0});
            vh.AddVert({0, tip, 0}, Color32(color()), {0, 1});
            vh.AddVert({tip, 0, 0}, Color32(color()), {1, 0});
            vh.AddTriangle(0, 1, 2);
        }
    };
    RectTransform* rt = MakeRect("tri", root, {0, 0}, {10, 10});
    auto* tri = rt->gameObject()->AddComponent<Triangle>();
    Frame(2);
    // Two frames but one build: an unchanged graphic keeps its mesh.
    EXPECT_EQ(tri->builds, 1);
    tri->tip = 20;
    // Writing to tip is a plain field change that the base class cannot notice, so the graphic has
    // to be marked by hand.
    tri->SetVerticesDirty();
    Frame();
    EXPECT_EQ(tri->builds, 2);
    EXPECT_NEAR(tri->drawMesh()->vertices()[1].y, 20, 1e-5f);
    EXPECT_EQ(tri->drawMesh()->GetIndices(0).size(), 3u);
    rt->SetSizeDelta({30, 30});  // a new size rebuilds too
    Frame();
    EXPECT_EQ(tri->builds, 3);
}
