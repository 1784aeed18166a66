#include <string>
#include <vector>

#include "engine/render/Material.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture2D.h"
#include "tests/player/components/ScrollComponentFixture.h"
#include "tests/engine/render/Headless.h"

using namespace scrolltest;

namespace {

class ScrollComponentGL : public ScrollTest {
protected:
    void SetUp() override {
        renderSystem = RenderTest::Headless(Engine::RenderBackend::GL, kWidth, kHeight);
        ASSERT_TRUE(renderSystem);
        ScrollTest::SetUp();
        Engine::Screen::SetResolution(kWidth, kHeight);
    }

    // Screen coordinates (y up) of a world point, and the picture's pixel there.
    Engine::Color32 PixelAt(const Engine::Image& image, float x, float y) const {
        const Vector2 s = Screen({x, y, 0});
        const int px = static_cast<int>(s.x);
        const int py = static_cast<int>(s.y);
        const std::size_t i = (static_cast<std::size_t>(image.height - 1 - py) * image.width + px) * 4;
        return Engine::Color32(image.pixels[i], image.pixels[i + 1], image.pixels[i + 2], image.pixels[i + 3]);
    }

    static constexpr int kWidth = 128;
    static constexpr int kHeight = 96;
};

const Engine::Color32 kBackground(250, 250, 250, 255);
// The picture's bands from its top down.
const Engine::Color32 kBands[] = {{220, 40, 40, 255}, {40, 180, 60, 255}, {40, 70, 210, 255}, {230, 200, 30, 255}};

bool Near(Engine::Color32 a, Engine::Color32 b) {
    auto d = [](int x, int y) { return x > y ? x - y : y - x; };
    return d(a.r, b.r) <= 3 && d(a.g, b.g) <= 3 && d(a.b, b.b) <= 3;
}

TEST_F(ScrollComponentGL, TheWindowShowsTheScrolledPartOfATallPicture) {
    // At zoom 0.4 the camera shows 5.8 units above and below the centre. The window is 6 x 4;
    // the picture behind it is twice as tall, in four bands of 2 units.
    Build({SceneTable(1, "scene2d",
                      {NodeTable(kCameraNode, Table({"camera", Table({"zoom", 0.4f, "background", kBackground})}),
                                 {"position", Vector3(0, 0, -20)}),
                       NodeTable(20, Table({"scroll", Scroll("UIScroll", 6, 4, {"height_scale", 2.0f})}))})});
    ScrollComponent* s = ScrollOf(20);
    ASSERT_TRUE(s && !s->materials.empty() && s->materials[0]);
    auto picture = Engine::Texture2D::Create(1, 4);
    std::vector<Engine::Color32> rows(std::rbegin(kBands), std::rend(kBands));  // rows from the bottom
    picture->SetPixels32(rows);
    picture->SetFilterMode(Engine::FilterMode::Point);
    picture->SetWrapMode(Engine::TextureWrapMode::Clamp);
    picture->Apply(false);
    s->materials[0]->SetMainTexture(picture);
    Show(project->scenes[0].Get());
    Frames(2);

    struct Look {
        float progress;
        // What shows in the upper and the lower half of the window.
        Engine::Color32 upper, lower;
    } looks[] = {{0.0f, kBands[0], kBands[1]}, {0.5f, kBands[1], kBands[2]}, {1.0f, kBands[2], kBands[3]}};
    for (const Look& look : looks) {
        s->SetProgress(look.progress);
        Frame();
        const Engine::Image image = RenderTest::ScreenImage();
        EXPECT_TRUE(Near(PixelAt(image, 0, 1), look.upper)) << look.progress;
        EXPECT_TRUE(Near(PixelAt(image, -2.5f, 1.5f), look.upper)) << look.progress;
        EXPECT_TRUE(Near(PixelAt(image, 0, -1), look.lower)) << look.progress;
        EXPECT_TRUE(Near(PixelAt(image, 2.5f, -1.5f), look.lower)) << look.progress;
        // The rest of the picture is cut away at the window's edges.
        for (float y : {2.4f, 3.5f, 5.0f, -2.4f, -3.5f, -5.0f})
            EXPECT_TRUE(Near(PixelAt(image, 0, y), kBackground)) << look.progress << " at " << y;
        for (float x : {3.4f, -3.4f}) EXPECT_TRUE(Near(PixelAt(image, x, 0), kBackground)) << x;
    }

    // Half a band down from the top: the first band's lower half over the second.
    s->SetProgress(0.125f);
    Frame();
    const Engine::Image image = RenderTest::ScreenImage();
    EXPECT_TRUE(Near(PixelAt(image, 0, 1.5f), kBands[0]));
    EXPECT_TRUE(Near(PixelAt(image, 0, -0.5f), kBands[1]));
    EXPECT_TRUE(Near(PixelAt(image, 0, -1.8f), kBands[2]));
    EXPECT_TRUE(RenderTest::MatchesGolden(image, "scroll_picture.png", 3,
                                          std::string(PB_SOURCE_DIR) + "/tests/player/components/golden"));

    // The popup variant draws the same while no popup window cuts it.
    Engine::Shader* popup = Engine::Shader::Find("ZozuVeradi/ScrollTextPopup");
    ASSERT_NE(popup, nullptr);
    for (const auto& copy : s->MaterialsClone()) copy->SetShader(popup);
    Frame();
    EXPECT_TRUE(RenderTest::MatchesGolden(RenderTest::ScreenImage(), "scroll_picture.png", 3,
                                          std::string(PB_SOURCE_DIR) + "/tests/player/components/golden"));
}

}  // namespace
