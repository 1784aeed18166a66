// A picture of the memory-card board after the preview with one card turned face up (drawn
// mirrored, as a card resting at 180 degrees is), against a reviewed golden.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/render/RenderSystem.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Canvas.h"
#include "minigames/MiniGameTypes.h"
#include "minigames/memory/Card.h"
#include "minigames/memory/MatchGame.h"
#include "player/switch/PopupCanvas.h"
#include "player/switch/PopupCanvasFactory.h"
#include "tests/engine/render/RenderTestUtil.h"
#include "tests/minigames/GameBoardFixture.h"

namespace {

using ZozuVeradi::Popups::MatchGamePopup;
using ZozuVeradi::Popups::MatchGame::MatchGame;

// Sets up the memory board directly, without a book or popup scene, draws it and compares the
// screen with a stored picture. The test seeds the shuffle, fills in the board's settings and
// textures, creates the cards and only then activates the board. It steps past the preview, turns
// one card and waits for the turn to end before the picture is taken. Every wait is a fixed number
// of equal frames, so each run reaches the same state.
class MatchGameGoldenTest : public RenderTest::RenderFixture {
protected:
    void SetUp() override { StartRenderer(Engine::RenderBackend::GL, 256, 192); }
};

// Two colours split left and right, so that a mirrored card shows.
std::shared_ptr<Engine::Texture2D> Split(Engine::Color32 left, Engine::Color32 right) {
    auto tex = Engine::Texture2D::Create(4, 4);
    std::vector<Engine::Color32> px(16);
    // Rows follow each other in the array: x = 3, y = 2 is entry 11 and takes the right colour.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) px[static_cast<std::size_t>(y * 4 + x)] = x < 2 ? left : right;
    tex->SetPixels32(px);
    // Point filtering keeps a hard edge between the halves; blending would blur the seam that
    // shows whether a card is mirrored.
    tex->SetFilterMode(Engine::FilterMode::Point);
    tex->Apply();
    return tex;
}

TEST_F(MatchGameGoldenTest, OneCardFaceUpAfterThePreview) {
    RenderTest::OrthoCamera(5, Engine::Color(0.1f, 0.1f, 0.12f, 1));
    // Drawn straight onto the screen: no popup camera here.
    ZozuVeradi::PopupCanvas* canvases = gameboard::MakeCanvases(true);
    ASSERT_TRUE(canvases);
    auto* game = dynamic_cast<MatchGame*>(canvases->matchGame.Get());
    ASSERT_TRUE(game);
    // Seeded before Create, so that the deal, and with it the face of card 1, is the same in each
    // run.
    MatchGame::SetRandomSeed(4);
    // 3 x 2 gives six places, a pair for each of the three kinds below.
    game->columns = 3;
    game->rows = 2;
    game->cardWidth = 3;
    game->cardHeight = 4;
    game->backside = Split({230, 230, 240, 255}, {180, 180, 200, 255});
    game->backgroundTexture = Split({40, 70, 60, 255}, {40, 60, 70, 255});
    std::vector<std::shared_ptr<MatchGamePopup::Card>> kinds;
    for (auto [l, r] : {std::pair{Engine::Color32(220, 60, 50, 255), Engine::Color32(250, 200, 60, 255)},
                        std::pair{Engine::Color32(50, 120, 220, 255), Engine::Color32(60, 200, 120, 255)},
                        std::pair{Engine::Color32(160, 60, 200, 255), Engine::Color32(240, 240, 240, 255)}}) {
        auto kind = std::make_shared<MatchGamePopup::Card>();
        kind->image = Split(l, r);
        kinds.push_back(kind);
    }
    game->Create(kinds, [] {});
    game->gameObject()->SetActive(true);
    // 200 frames of 1/60 s are about 3.3 s; the assertion after them proves that the preview is
    // over and the board takes moves.
    for (int i = 0; i < 200; ++i) app->Step(1.0f / 60.0f);
    ASSERT_TRUE(game->interactable);
    game->FlipCard(game->cards.at(1).Get());
    for (int i = 0; i < 60; ++i) app->Step(1.0f / 60.0f);
    // Checked before the comparison, so a card that did not turn is reported as such and not as a
    // mere picture difference.
    ASSERT_TRUE(game->cards.at(1)->IsFrontSide());
    EXPECT_TRUE(RenderTest::MatchesGolden(RenderTest::ScreenImage(), "memory-board.png", 6,
                                          std::string(PB_SOURCE_DIR) + "/tests/minigames/golden"));
}

}  // namespace
