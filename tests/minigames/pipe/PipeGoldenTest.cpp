// A picture of the tile-rotation board after a seeded scramble, against a reviewed golden.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/RenderSystem.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Canvas.h"
#include "minigames/MiniGameTypes.h"
#include "minigames/pipe/Pipe.h"
#include "player/switch/PopupCanvas.h"
#include "player/switch/PopupCanvasFactory.h"
#include "tests/engine/render/RenderTestUtil.h"
#include "tests/minigames/GameBoardFixture.h"

namespace {

using ZozuVeradi::Popups::Pipe::Pipe;

class PipeGoldenTest : public RenderTest::RenderFixture {
protected:
    void SetUp() override { StartRenderer(Engine::RenderBackend::GL, 256, 192); }
};

// A 6 x 4 picture of coloured squares, each with a dark corner mark at its bottom left so that
// a turned tile shows which way it points.
std::shared_ptr<Engine::Texture2D> Picture() {
    const int w = 48, h = 32;
    auto tex = Engine::Texture2D::Create(w, h);
    std::vector<Engine::Color32> px(static_cast<std::size_t>(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int cx = x / 8, cy = y / 8;
            Engine::Color32 c(static_cast<std::uint8_t>(60 + cx * 38), static_cast<std::uint8_t>(90 + cy * 50),
                              static_cast<std::uint8_t>(200 - cx * 25), 255);
            if (x % 16 < 5 && y % 16 < 5) c = Engine::Color32(20, 20, 30, 255);
            px[static_cast<std::size_t>(y * w + x)] = c;
        }
    tex->SetPixels32(px);
    tex->SetFilterMode(Engine::FilterMode::Point);
    tex->Apply();
    return tex;
}

TEST_F(PipeGoldenTest, AScrambledBoard) {
    RenderTest::OrthoCamera(5, Engine::Color(0.1f, 0.1f, 0.12f, 1));
    // Drawn straight onto the screen: no popup camera here.
    ZozuVeradi::PopupCanvas* canvases = gameboard::MakeCanvases(true);
    ASSERT_TRUE(canvases);
    auto* pipe = dynamic_cast<Pipe*>(canvases->pipe.Get());
    ASSERT_TRUE(pipe);
    Pipe::SetRandomSeed(21);
    pipe->Create(Picture(), 3, 2, 1200, 800, {4}, [] {});
    pipe->gameObject()->SetActive(true);
    for (int i = 0; i < 150; ++i) app->Step(1.0f / 60.0f);
    ASSERT_TRUE(pipe->interactable);
    EXPECT_TRUE(RenderTest::MatchesGolden(RenderTest::ScreenImage(), "pipe-board.png", 6,
                                          std::string(PB_SOURCE_DIR) + "/tests/minigames/golden"));
}

}  // namespace
