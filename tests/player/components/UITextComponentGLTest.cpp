/*
 * Renders UI texts through the GL backend into a small picture and judges them by counting
 * coloured pixels. Each test builds a page, changes materials or rotation after it is shown, steps
 * thirty frames and reads the screen image back. Pixels are then related to the text through the
 * camera, either by projecting box edges to the screen or by turning each inked pixel back into
 * the text's own frame. Counts of ink that must be present accompany the counts that must be zero,
 * so an empty picture cannot pass.
 */
#include "tests/player/components/UITextComponentFixture.h"
#include "tests/engine/render/Headless.h"

using namespace uitexttest;

namespace {

// ---------------------------------------------------------------------------
// Drawing

class UITextComponentGL : public UITextComponentTest {
protected:
    // The render system is made before the base SetUp runs. If it fails, the assertion returns
    // early and the test body is skipped.
    void SetUp() override {
        renderSystem = RenderTest::Headless(Engine::RenderBackend::GL, kWidth, kHeight);
        ASSERT_TRUE(renderSystem);
        UITextComponentTest::SetUp();
    }

    static constexpr int kWidth = 256;
    static constexpr int kHeight = 128;
};

TEST_F(UITextComponentGL, HighlightedWordAndClippedText) {
    // The picture's 128 rows cover 11.6 units, so one world unit is about 11 pixels.
    const float zoom = 0.4f;  // 5.8 world units above and below the centre
    const Engine::Color32 ink(20, 30, 120, 255);
    Build({SceneTable(
        1, "scene2d",
        {NodeTable(10, Table({"camera", Table({"zoom", zoom, "background", Engine::Color32(250, 250, 250, 255)})}),
                   {"position", Vector3(0, 0, -20)}),
         TextNode(20,
                  {"content", "Sun sea sand", "font_size", 40, "size", Vector2(400, 70), "text_align", "Center",
                   "color", ink, "has_background", true, "rounded_corners", true,
                   "background_color", Engine::Color32(190, 220, 250, 255)},
                  {"position", Vector3(0, 2.6f, 0)}),
         TextNode(21, {"content", kLongText, "font_size", 30, "size", Vector2(400, 60), "color", ink},
                  {"position", Vector3(0, -3.0f, 0), "render_order", 1})})});
    Show(project->scenes[0].Get());
    UITextComponent* word = TextOf(20);
    UITextComponent* clipped = TextOf(21);
    ASSERT_TRUE(word && clipped);
    ASSERT_TRUE(word->materials[1]->shader());
    EXPECT_EQ(word->materials[1]->shader()->name(), "ZozuVeradi/Font");
    // The karaoke way: on the copies, the second word (number 1).
    const auto& copies = word->MaterialsClone();
    ASSERT_EQ(copies.size(), 2u);
    copies[1]->SetColor("_HighlightColor", Engine::Color(0.9f, 0.1f, 0.1f, 1.0f));
    // The upper end is exclusive: 1 to 2 covers word number 1, "sea", and leaves "sand", number 2,
    // in its own ink.
    copies[1]->SetFloat("_From", 1.0f);
    copies[1]->SetFloat("_To", 2.0f);
    Frames(30);

    Engine::Camera* cam = CameraOf(10)->RenderCamera();
    ASSERT_NE(cam, nullptr);
    const Engine::Image image = RenderTest::ScreenImage();
    // Screen coordinates (y up) into the picture's rows (top first).
    auto pixel = [&](int x, int y) {
        // Four bytes a pixel. In a 256 by 128 picture, (0, 0) is the bottom left, so it reads row
        // 127 and byte 127 * 256 * 4 = 130048.
        const std::size_t i = (static_cast<std::size_t>(image.height - 1 - y) * image.width + x) * 4;
        return Engine::Color32(image.pixels[i], image.pixels[i + 1], image.pixels[i + 2], image.pixels[i + 3]);
    };
    auto screenOf = [&](float x, float y) {
        const Vector3 s = cam->WorldToScreenPoint({x, y, 0.0f});
        return std::pair<int, int>(static_cast<int>(s.x), static_cast<int>(s.y));
    };
    // Red ink lies only within the second word's glyph span, dark ink only outside it.
    const auto uv1 = word->mesh->GetUVs(1);
    const auto& verts = word->mesh->vertices();
    float secondMin = 1e9f, secondMax = -1e9f;
    for (int i = 0; i < GlyphVertexCount(word); ++i) {
        // The second UV set carries each vertex's word number in x, stored as a whole number, so
        // an exact comparison works.
        if (uv1[i].x != 1.0f) continue;
        secondMin = std::min(secondMin, verts[i].x);
        secondMax = std::max(secondMax, verts[i].x);
    }
    // Also fails when no vertex belongs to word 1, since the bounds then keep their inverted start
    // values.
    ASSERT_LT(secondMin, secondMax);
    // Mesh x can stand in for world x because node 20 is placed at x 0. The 1.4 units up and down
    // make a band around the word's line that stays clear of the long text at -3.
    const auto [left, top] = screenOf(secondMin, 2.6f + 1.4f);
    const auto [right, bottom] = screenOf(secondMax, 2.6f - 1.4f);
    int redInside = 0, redOutside = 0, darkInside = 0, darkOutside = 0;
    for (int y = bottom; y <= top; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const Engine::Color32 c = pixel(x, y);
            // The highlight is about (230, 26, 26) and the ink (20, 30, 120). The pale backgrounds
            // match neither test, and blended edge pixels may match neither, so they count for no
            // side.
            const bool red = c.r > 150 && c.g < 110 && c.b < 110;
            const bool dark = c.b > 60 && c.r < 90 && c.g < 100 && c.b > c.r + 30;
            const bool inside = x >= left && x <= right;
            if (red) ++(inside ? redInside : redOutside);
            if (dark) ++(inside ? darkInside : darkOutside);
        }
    }
    EXPECT_GT(redInside, 5);
    EXPECT_EQ(redOutside, 0);
    EXPECT_GT(darkOutside, 5);
    EXPECT_EQ(darkInside, 0);

    // The long text is cut at its box: nothing above its top edge, ink inside.
    const float boxTop = -3.0f + 30.0f * UITextComponent::kPixel;
    // Starting 0.3 units, about 3 pixels, above the edge keeps a row touched by the edge itself
    // out of the count.
    const auto [cx, cyTop] = screenOf(0.0f, boxTop + 0.3f);
    int inkAbove = 0;
    for (int y = cyTop; y < cyTop + 6 && y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (pixel(x, y).r < 200) ++inkAbove;
    (void)cx;
    EXPECT_EQ(inkAbove, 0);
    // Without this check a text that was never drawn would pass the one above. Seven rows are read
    // because a single one could fall between two lines of text.
    int inkInside = 0;
    const auto [ix, iy] = screenOf(0.0f, -3.0f);
    for (int y = iy - 3; y <= iy + 3; ++y)
        for (int x = 0; x < image.width; ++x)
            if (pixel(x, y).r < 200) ++inkInside;
    (void)ix;
    EXPECT_GT(inkInside, 10);

    // The counts above show which rule broke; the stored picture covers the rest of the frame,
    // such as the background's rounded corners.
    EXPECT_TRUE(RenderTest::MatchesGolden(image, "ui_text_highlight.png", 3,
                                          std::string(PB_SOURCE_DIR) + "/tests/player/components/golden"));
}

TEST_F(UITextComponentGL, ARotatedTextIsClippedInItsOwnFrame) {
    const Engine::Color32 ink(20, 30, 120, 255);
    Build({SceneTable(
        1, "scene2d",
        {NodeTable(10, Table({"camera", Table({"zoom", 0.4f, "background", Engine::Color32(250, 250, 250, 255)})}),
                   {"position", Vector3(0, 0, -20)}),
         TextNode(20, {"content", kLongText, "font_size", 30, "size", Vector2(300, 80), "color", ink})})});
    Show(project->scenes[0].Get());
    UITextComponent* t = TextOf(20);
    ASSERT_NE(t, nullptr);
    const float angle = 30.0f;
    // The turn comes after the page is shown, so the clip has to follow a later change of the
    // transform.
    t->transform()->SetLocalEulerAngles({0.0f, 0.0f, angle});
    Frames(30);

    Engine::Camera* cam = CameraOf(10)->RenderCamera();
    const Engine::Image image = RenderTest::ScreenImage();
    const float halfW = 150 * UITextComponent::kPixel;
    const float halfH = 40 * UITextComponent::kPixel;
    // The negative angle in radians undoes the text's rotation when a pixel is mapped back.
    const float a = -angle * 0.017453292f;
    int inked = 0, outside = 0, nearStart = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const std::size_t i = (static_cast<std::size_t>(image.height - 1 - y) * image.width + x) * 4;
            // Red alone separates ink from page: the background has 250 and the ink 20.
            if (image.pixels[i] >= 200) continue;
            ++inked;
            // The half steps aim at the pixel's centre. The node sits at the origin, so the world
            // point needs no shift before it is turned back.
            const Vector3 w = cam->ScreenToWorldPoint({x + 0.5f, y + 0.5f, 0.0f});
            // Into the text's own frame.
            const float lx = w.x * std::cos(a) - w.y * std::sin(a);
            const float ly = w.x * std::sin(a) + w.y * std::cos(a);
            // The 0.2 units of slack are about 2 pixels, enough for softened edges.
            if (std::abs(lx) > halfW + 0.2f || std::abs(ly) > halfH + 0.2f) ++outside;
            // This corner would be lost to an unrotated window: turned by 30 degrees, (-150, 40)
            // lands near (-150, -40), and text just inside it falls below the window's lower edge.
            if (lx < -halfW + 2.0f && ly > halfH - 1.0f) ++nearStart;
        }
    }
    EXPECT_GT(inked, 100);
    EXPECT_EQ(outside, 0);
    // The first line's start, at the box's own upper left corner, is not cut away.
    EXPECT_GT(nearStart, 10);
}

TEST_F(UITextComponentGL, ARotatedTextWithUnevenPaddingIsClippedAroundItsOwnPivot) {
    // Bottom padding only: the text area sits above the node's origin, so the clip window
    // must turn about that origin with the text, not about the window's own centre.
    const Engine::Color32 ink(20, 30, 120, 255);
    // The bottom padding takes 42 of the 140 pixels, leaving a height of 98 whose centre is 21
    // above the origin.
    Build({SceneTable(
        1, "scene2d",
        {NodeTable(10, Table({"camera", Table({"zoom", 0.4f, "background", Engine::Color32(250, 250, 250, 255)})}),
                   {"position", Vector3(0, 0, -20)}),
         TextNode(20, {"content", kLongText, "font_size", 30, "size", Vector2(200, 140), "padding",
                       Vector4(0, 0, 3, 0), "color", ink})})});
    Show(project->scenes[0].Get());
    UITextComponent* t = TextOf(20);
    ASSERT_NE(t, nullptr);
    ASSERT_GT(t->maxValue, 0.0f);
    const float angle = 90.0f;
    t->transform()->SetLocalEulerAngles({0.0f, 0.0f, angle});
    Frames(30);

    Engine::Camera* cam = CameraOf(10)->RenderCamera();
    const Engine::Image image = RenderTest::ScreenImage();
    const float u = UITextComponent::kPixel;
    const float halfW = 100 * u;
    // In the text's frame the area runs from -28 to 70 pixels, not evenly around zero.
    const float bottom = (21 - 49) * u;  // area centre 21 px up, half height 49 px
    const float top = (21 + 49) * u;
    const float a = -angle * 0.017453292f;
    int inked = 0, outside = 0, nearStart = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const std::size_t i = (static_cast<std::size_t>(image.height - 1 - y) * image.width + x) * 4;
            if (image.pixels[i] >= 200) continue;
            ++inked;
            const Vector3 w = cam->ScreenToWorldPoint({x + 0.5f, y + 0.5f, 0.0f});
            const float lx = w.x * std::cos(a) - w.y * std::sin(a);
            const float ly = w.x * std::sin(a) + w.y * std::cos(a);
            if (std::abs(lx) > halfW + 0.2f || ly < bottom - 0.2f || ly > top + 0.2f) ++outside;
            // Turned about its own centre, the window would span -79 to 121 across and -49 to 49
            // up in this frame, so the first line's start near (-100, 70) would vanish and this
            // count would drop.
            if (lx < -halfW + 2.0f && ly > top - 1.0f) ++nearStart;
        }
    }
    EXPECT_GT(inked, 100);
    // Upper and lower limits are tested separately above because the area is not symmetric about
    // the pivot.
    EXPECT_EQ(outside, 0);
    EXPECT_GT(nearStart, 10);
}

}  // namespace
