/*
 * Checks the order in which canvases are drawn and the picture that comes out. The UiDrawOrder
 * tests use the Null backend and compare the names in the renderer's list of recorded draws after
 * a step. The UiGolden test renders a small screen with GL, samples a few pixels whose colours can
 * be worked out, then compares the whole image with a stored one.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Core.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"
#include "engine/render/Texture2D.h"
#include "engine/text/Font.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Text.h"
#include "tests/engine/render/RenderTestUtil.h"

using namespace Engine;

namespace {

// Anchors and pivot stay at their centred defaults, so pos is the offset from the parent's centre
// to this rect's centre.
RectTransform* MakeRect(const char* name, Transform* parent, Vector2 pos, Vector2 size) {
    GameObject* go = GameObject::Create<RectTransform>(name, parent);
    auto* rt = dynamic_cast<RectTransform*>(go->transform());
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition(pos);
    return rt;
}

UI::Image* Img(const char* name, Transform* parent, Vector2 pos, Vector2 size, Color c) {
    auto* img = MakeRect(name, parent, pos, size)->gameObject()->AddComponent<UI::Image>();
    img->SetColor(c);
    return img;
}

// Canvas items are recorded under the canvas; their meshes carry the graphic's name.
std::string DrawnName(const DrawRecord& d) {
    // The mesh can be null, in which case the object's name is used.
    const std::string mesh = d.mesh ? d.mesh->name() : std::string();
    // rfind with position 0 only tests for the prefix, so "ui:b1" becomes "b1". Other meshes fall
    // through to the name of their object.
    if (mesh.rfind("ui:", 0) == 0) return mesh.substr(3);
    return d.gameObject ? d.gameObject->name() : "?";
}

// The canvas is created without a parent. A test that wants it nested moves it afterwards.
Canvas* MakeCanvas(const char* name, int order) {
    GameObject* go = GameObject::Create<RectTransform>(name);
    auto* c = go->AddComponent<Canvas>();
    c->SetSortingOrder(order);
    return c;
}

// No pixels are looked at in these tests, so the Null backend is enough. The app and renderer come
// from the base fixture.
class UiDrawOrder : public RenderTest::RenderFixture {
protected:
    void SetUp() override {
        StartRenderer(RenderBackend::Null, 320, 240);
    }
    // Keeps the order of the draws, which is what the tests compare.
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (const DrawRecord& d : rs->frameDraws()) out.push_back(DrawnName(d));
        return out;
    }
};

}  // namespace

TEST_F(UiDrawOrder, CanvasesInSortingOrderGraphicsInHierarchyOrder) {
    // Created in the opposite order to their sorting, so creation order alone cannot give the
    // expected result.
    Canvas* front = MakeCanvas("front", 10);
    Canvas* back = MakeCanvas("back", 1);
    Img("f1", front->transform(), {0, 0}, {10, 10}, Color::white);
    UI::Image* panel = Img("b1", back->transform(), {0, 0}, {10, 10}, Color::white);
    Img("b2", panel->transform(), {0, 0}, {5, 5}, Color::white);
    Img("b3", back->transform(), {20, 0}, {5, 5}, Color::white);
    // A nested canvas with its own order draws its branch apart from its parent.
    Canvas* nested = MakeCanvas("nested", 20);
    // false keeps the local values rather than the world placement.
    nested->transform()->SetParent(back->transform(), false);
    // Makes the nested canvas use its own order of 20 in place of its parent's 1, which puts n1
    // after f1.
    nested->SetOverrideSorting(true);
    Img("n1", nested->transform(), {0, 0}, {5, 5}, Color::white);
    app->Step(1.0f / 60.0f);
    // Sorting orders 1, 10 and 20 give the canvases back, front and nested. Inside back, b2
    // follows its parent b1 and comes before the sibling b3.
    const std::vector<std::string> want = {"b1", "b2", "b3", "f1", "n1"};
    EXPECT_EQ(Names(), want);
    for (const DrawRecord& d : rs->frameDraws()) EXPECT_EQ(d.camera, nullptr);  // the overlay pass
    // An inactive branch is not drawn; a disabled nested canvas hands its branch back to
    // its parent canvas.
    panel->gameObject()->SetActive(false);
    nested->SetEnabled(false);
    app->Step(1.0f / 60.0f);
    // b1 is inactive and takes its child b2 with it. n1 now belongs to back, after b3, and so is
    // drawn before front's f1.
    const std::vector<std::string> want2 = {"b3", "n1", "f1"};
    EXPECT_EQ(Names(), want2);
}

TEST_F(UiDrawOrder, CameraCanvasSortsWithMeshRenderers) {
    Camera* cam = RenderTest::OrthoCamera(5, Color(0, 0, 0, 1));
    // Order 5 lies between the two mesh objects' 0 and 9, so the button has to be drawn between
    // them.
    Canvas* c = MakeCanvas("ui", 5);
    c->SetRenderMode(RenderMode::ScreenSpaceCamera);
    c->SetWorldCamera(cam);
    c->SetPlaneDistance(5);
    Img("button", c->transform(), {0, 0}, {50, 50}, Color::white);
    auto mat = Material::Create("Engine/Unlit");
    RenderTest::MeshObject("below", RenderTest::Quad(1, 1), mat, {0, 0, 0}, 0);
    RenderTest::MeshObject("above", RenderTest::Quad(1, 1), mat, {0, 0, 0}, 9);
    // Another camera does not draw the canvas.
    Camera* other = RenderTest::OrthoCamera(5, Color(0, 0, 0, 1), 3);
    // With no clear, this camera leaves the first camera's picture in place.
    other->SetClearFlags(CameraClearFlags::Nothing);
    app->Step(1.0f / 60.0f);
    std::vector<std::string> withFirst, withOther;
    // Every draw that is not from cam goes into the second list, so a canvas draw without a camera
    // would also make the check fail.
    for (const DrawRecord& d : rs->frameDraws()) (d.camera == cam ? withFirst : withOther).push_back(DrawnName(d));
    const std::vector<std::string> want = {"below", "button", "above"};
    EXPECT_EQ(withFirst, want);
    const std::vector<std::string> want2 = {"below", "above"};
    EXPECT_EQ(withOther, want2);
}

namespace {

// Pixels are read back here, so a real GL renderer is needed. The 160 x 120 screen is half the
// reference size.
class UiGolden : public RenderTest::RenderFixture {
protected:
    void SetUp() override {
        StartRenderer(RenderBackend::GL, 160, 120);
    }
};

}  // namespace

// A small screen: a sliced panel with a title, a button with a label, and a slider half full,
// drawn over a camera's clear colour, on a canvas scaled from a 320 x 240 reference.
TEST_F(UiGolden, ImageTextButtonSlider) {
    RenderTest::OrthoCamera(5, Color(0.15f, 0.2f, 0.3f, 1));
    Canvas* canvas = MakeCanvas("Canvas", 0);
    auto* scaler = canvas->gameObject()->AddComponent<CanvasScaler>();
    scaler->SetUiScaleMode(CanvasScaler::ScaleMode::ScaleWithScreenSize);
    // 160 / 320 and 120 / 240 are both 0.5, so the scale does not depend on how width and height
    // are weighted.
    scaler->SetReferenceResolution({320, 240});
    Transform* root = canvas->transform();

    // A white frame with a 4-pixel border from an 8 x 8 texture (transparent middle).
    auto tex = Texture2D::Create(8, 8);
    // Starts fully opaque. The loop then lowers the alpha for x and y from 2 to 5, leaving a solid
    // ring two texels wide.
    std::vector<Color32> px(64, Color32(255, 255, 255, 255));
    for (int y = 2; y < 6; ++y)
        for (int x = 2; x < 6; ++x) px[static_cast<std::size_t>(y * 8 + x)] = Color32(255, 255, 255, 60);
    tex->SetPixels32(px);
    // Point sampling keeps a hard edge between the solid ring and the faint middle when the sprite
    // is stretched.
    tex->SetFilterMode(FilterMode::Point);
    // Has to come after the pixels are written, as it makes them take effect for drawing.
    tex->Apply();
    UI::Image* panel = Img("panel", root, {0, 10}, {280, 180}, Color(1.0f, 0.85f, 0.4f, 1));
    // The last argument is the border, two texels per side to match the ring. Sliced drawing keeps
    // those strips at their size and stretches only the middle.
    panel->SetSprite(Sprite::Create(tex, Engine::Rect(0, 0, 8, 8), {0.5f, 0.5f}, 100, {2, 2, 2, 2}));
    panel->SetType(UI::Image::Type::Sliced);

    auto font = Font::Default();
    // The texts below depend on the font, so the test ends here if there is none.
    ASSERT_TRUE(font);
    auto* title = MakeRect("title", panel->transform(), {0, 60}, {260, 40})->gameObject()->AddComponent<Text>();
    title->SetFont(font);
    title->SetFontSize(28);
    title->SetAlignment(TextAnchor::MiddleCenter);
    title->SetColor(Color(0.1f, 0.1f, 0.2f, 1));
    title->SetText("Hello <color=#c02020>book</color>");

    UI::Image* buttonImg = Img("button", panel->transform(), {0, 0}, {140, 44}, Color(0.2f, 0.6f, 0.3f, 1));
    buttonImg->gameObject()->AddComponent<Button>()->SetTargetGraphic(buttonImg);
    auto* label = MakeRect("label", buttonImg->transform(), {0, 0}, {140, 44})->gameObject()->AddComponent<Text>();
    label->SetFont(font);
    label->SetFontSize(22);
    label->SetAlignment(TextAnchor::MiddleCenter);
    label->SetText("Play");

    RectTransform* sliderRt = MakeRect("slider", panel->transform(), {0, -55}, {220, 16});
    sliderRt->gameObject()->AddComponent<UI::Image>()->SetColor(Color(0.3f, 0.3f, 0.3f, 1));
    auto* slider = sliderRt->gameObject()->AddComponent<Slider>();
    RectTransform* fillArea = MakeRect("fillArea", sliderRt, {0, 0}, {0, 0});
    // Full stretch with a zero size makes the area exactly as large as the slider.
    fillArea->SetAnchors({0, 0}, {1, 1});
    // The fill has no size of its own: the slider sets its extent from the value.
    UI::Image* fill = Img("fill", fillArea, {0, 0}, {0, 0}, Color(0.9f, 0.3f, 0.2f, 1));
    RectTransform* handleArea = MakeRect("handleArea", sliderRt, {0, 0}, {0, 0});
    handleArea->SetAnchors({0, 0}, {1, 1});
    // The handle is 24 high against the slider's 16, so it sticks out above and below the track.
    UI::Image* handle = Img("handle", handleArea, {0, 0}, {12, 24}, Color::white);
    slider->SetFillRect(dynamic_cast<RectTransform*>(fill->transform()));
    slider->SetHandleRect(dynamic_cast<RectTransform*>(handle->transform()));
    // Set after both rects are attached, so the value applies to the fill and the handle.
    slider->SetValue(0.5f);

    // Clipped by a mask: only the left half of this bar shows.
    RectTransform* maskRt = MakeRect("mask", panel->transform(), {-70, -80}, {60, 10});
    maskRt->gameObject()->AddComponent<RectMask2D>();
    // The mask spans -30 to 30 around its centre and the bar 0 to 60, so 30 of the bar's 60 units
    // overlap.
    Img("clipped", maskRt, {30, 0}, {60, 10}, Color(0.2f, 0.3f, 0.9f, 1));

    app->Step(1.0f / 60.0f);
    app->Step(1.0f / 60.0f);
    EXPECT_NEAR(canvas->scaleFactor(), 0.5f, 1e-5f);
    // Button centre: green; slider: left of the middle filled, right part the track.
    const Color32 b = RenderTest::ScreenPixel(80 - 20, 65);
    // 0.6 of 255 is 153.
    EXPECT_NEAR(b.g, 153, 6);
    // The slider is at 10 - 55 = -45 units, about 22 pixels below the screen's middle at 60, which
    // is y 38. 40 pixels to either side is 80 units, within its half width of 110.
    const Color32 left = RenderTest::ScreenPixel(80 - 40, 60 + 5 - 27);
    const Color32 right = RenderTest::ScreenPixel(80 + 40, 60 + 5 - 27);
    // The fill's red is 0.9 x 255, about 230, and the track's is 0.3 x 255, about 77, so the
    // limits separate them clearly.
    EXPECT_GT(left.r, 180);
    EXPECT_LT(right.r, 100);
    // Covers what the samples above leave out, such as the text, the panel frame, the handle and
    // the masked bar.
    EXPECT_TRUE(RenderTest::MatchesGolden(RenderTest::ScreenImage(), "ui_basic.png", 6,
                                          std::string(PB_SOURCE_DIR) + "/tests/engine/ui/golden"));
}
