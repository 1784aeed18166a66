/*
 * Renders one line of rich text into a 128 by 32 picture and judges the pixels twice: first by
 * counting colours, then against a stored golden image. The counts catch a blank or wrongly tinted
 * picture without depending on exact glyph shapes, while the golden comparison catches shifts in
 * layout. The fixture creates the render system before the App, and the test steps a single frame
 * before reading the screen back.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/text/Font.h"
#include "engine/text/TextMesh.h"
#include "tests/engine/render/RenderTestUtil.h"
#include "tests/engine/render/Headless.h"

using namespace Engine;
using namespace RenderTest;

namespace {

class TextGolden : public ::testing::Test {
protected:
    void SetUp() override {
        rs_ = RenderTest::Headless(Engine::RenderBackend::GL, 128, 32);
        ASSERT_TRUE(rs_);
        app_ = std::make_unique<App>();
    }
    void TearDown() override {
        // The App goes first, so whatever it tears down still has a live render system.
        app_.reset();
        rs_.reset();
    }
    std::unique_ptr<RenderSystem> rs_;
    std::unique_ptr<App> app_;
};

}  // namespace

TEST_F(TextGolden, TextMeshLineDrawsThroughTheAtlas) {
    // One screen pixel per glyph pixel: 32 px high = 3.2 units at 0.1 units per pixel.
    OrthoCamera(1.6f, Color(0.1f, 0.2f, 0.3f, 1));
    auto font = Font::CreateFromFile(std::string(PB_SOURCE_DIR) + "/resources/fonts/DejaVuSans.ttf", "Golden");
    ASSERT_TRUE(font);
    GameObject* go = GameObject::Create("label");
    TextMesh* t = go->AddComponent<TextMesh>();
    t->SetFont(font);
    t->SetFontSize(20);
    t->SetAnchor(TextAnchor::MiddleCenter);
    t->SetAlignment(TextAlignment::Center);
    t->SetText("Hi <color=#ff8000ff>there</color>!");
    app_->Step(1.0f / 60.0f);

    const Image img = ScreenImage();
    // Background in the corners, white and orange ink in the middle.
    auto at = [&](int x, int yFromTop) {
        // Pixels are four bytes each in rows from the top, so (127, 31) starts at byte (31 * 128 +
        // 127) * 4 = 16380.
        const size_t i = (size_t(yFromTop) * size_t(img.width) + size_t(x)) * 4;
        return Color32(img.pixels[i], img.pixels[i + 1], img.pixels[i + 2], img.pixels[i + 3]);
    };
    for (Color32 c : {at(0, 0), at(127, 31)}) {
        EXPECT_NEAR(c.r, 26, 1);
        EXPECT_NEAR(c.g, 51, 1);
        EXPECT_NEAR(c.b, 77, 1);
    }
    int white = 0, orange = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const Color32 c = at(x, y);
            if (c.r > 240 && c.g > 240 && c.b > 240) ++white;
            // The tag's green of 0x80 is 128, so the band from 110 to 150 allows for blending at
            // glyph edges; the low blue limit keeps white ink out of this count.
            if (c.r > 240 && c.g > 110 && c.g < 150 && c.b < 60) ++orange;
        }
    EXPECT_GT(white, 20);   // "Hi" and "!"
    EXPECT_GT(orange, 40);  // "there"
    EXPECT_TRUE(MatchesGolden(img, "text_line.png", 3, std::string(PB_SOURCE_DIR) + "/tests/engine/text/golden"));
}
