// The packaged book's playroom: each of its four buttons opens a game over the page, the game
// is played with the pointer to its end, and it closes as completed with its HUD button marked.

#include <gtest/gtest.h>

#include <vector>

#include "engine/math/Vector2.h"
#include "minigames/jigsaw/Jigsaw.h"
#include "minigames/maze/MazeComponent.h"
#include "minigames/memory/MatchGame.h"
#include "minigames/pipe/Pipe.h"
#include "player/actions/PopupAction.h"
#include "player/hud/HUD.h"
#include "player/hud/PopupButton.h"
#include "player/hud/PopupButtons.h"
#include "player/BookReport.h"
#include "player/audio/AudioManager.h"
#include "tests/player/SampleBookPages.h"

using namespace ZozuVeradi;
using Engine::Vector2;

namespace {

// These are scene ids, not positions in the book, so the page number has to be looked up with
// PageIndex before switching.
constexpr int kPlayroom = 21;
constexpr int kMemory = 22, kPipes = 23, kJigsaw = 24, kMaze = 25;

// A pointer step of the play, in window pixels from the top left as `--script` writes them.
struct Move {
    int wait;  // frames before it
    Vector2 from, to;
    // Any other value makes a drag from `from` to `to` in that many equal steps.
    int frames = 0;  // 0: a tap at `from`
};

class GamesPageTest : public booktest::SampleBookPages {
protected:
    void SetUp() override {
        // A failed ASSERT in a helper only leaves that helper, so the wrapper is needed to end
        // SetUp as well.
        ASSERT_NO_FATAL_FAILURE(StartPlayer(Engine::RenderBackend::Null, 1280, 720));
        // The seeds are fixed before a game opens, because the taps and drags below are written
        // for the layouts that seed 1 gives. Another seed needs other moves.
        Popups::MatchGame::MatchGame::SetRandomSeed(1);
        Popups::Pipe::Pipe::SetRandomSeed(1);
        Popups::Jigsaw::Jigsaw::SetRandomSeed(1);
        Components::MazeComponent::SetRandomSeed(1);
        ASSERT_TRUE(BookReport::Load(*app_, *player_, PackagedBook()).loaded);
        ASSERT_TRUE(Settled());
        if (auto* audio = dynamic_cast<AudioManager*>(player_->audioManager())) audio->Set("narration", false);
        player_->SwitchToPage(PageIndex(kPlayroom));
        ASSERT_TRUE(SwitchedTo(kPlayroom));
    }

    // Moves count y from the top and the player's input from the bottom, so y = 300 becomes 420.
    // The 720 must match the window height given to StartPlayer.
    Vector2 Pixel(Vector2 p) const { return {p.x, 720.0f - p.y}; }

    // Finds the first popup action of the current page that opens the given scene, or null. The
    // page's action list owns the result.
    Actions::PopupAction* Opener(int scene) const {
        for (const auto& action : Current()->allSceneActions)
            if (auto* popup = dynamic_cast<Actions::PopupAction*>(action.get()); popup && popup->sceneId == scene)
                return popup;
        return nullptr;
    }
    // Null when the HUD, its button group or the button for the scene is absent, which Play
    // asserts against before it starts.
    UI::PopupButton* HudButton(int scene) const {
        auto* hud = dynamic_cast<HUD*>(player_->setup.hud.Get());
        return hud && hud->popupButtons ? hud->popupButtons->Get(scene) : nullptr;
    }

    // Opens the game with its button on the page, plays it and waits for it to close.
    void Play(int scene, Vector2 button, const std::vector<Move>& moves) {
        Actions::PopupAction* opener = Opener(scene);
        ASSERT_TRUE(opener);
        ASSERT_TRUE(HudButton(scene));
        EXPECT_FALSE(HudButton(scene)->Passed());
        TapAt(Pixel(button));
        // The right popup being current is not enough: input waits until the player is neither
        // loading nor busy, for at most 300 steps.
        ASSERT_TRUE(StepUntil([&] {
            Scene* popup = player_->GetCurrentPopup();
            return popup && popup->id == scene && !player_->loading && !player_->busy;
        }, 300)) << "the game does not open";
        // The opener is active while its game is open and inactive once the game closes as
        // completed, so the check after the moves tells a win from a plain close.
        EXPECT_TRUE(opener->isActive);
        for (const Move& m : moves) {
            Step(m.wait);
            ASSERT_TRUE(player_->GetCurrentPopup()) << "the game closed before its end";
            if (m.frames == 0) {
                TapAt(Pixel(m.from));
                continue;
            }
            std::vector<Vector2> path;
            // Both ends are included, so a drag of 12 frames has 13 points. Over 100 pixels they
            // lie about 8.3 pixels apart.
            for (int i = 0; i <= m.frames; ++i)
                path.push_back(Pixel(m.from + (m.to - m.from) * (float(i) / float(m.frames))));
            DragAlong(path);
        }
        // The last move has to win the game, since nothing else here closes the popup.
        ASSERT_TRUE(StepUntil([&] { return !player_->GetCurrentPopup(); }, 900)) << "the game does not close when won";
        ASSERT_TRUE(Settled());
        EXPECT_FALSE(opener->isActive) << "the game closed as not completed";
        EXPECT_TRUE(HudButton(scene)->Passed()) << "the game's HUD button is not marked";
        EXPECT_EQ(Current()->id, kPlayroom);
    }
};

TEST_F(GamesPageTest, TheMemoryCardsArePlayedToTheirEnd) {
    const Vector2 a(416, 486), b(640, 486), c(864, 486), d(864, 234), e(416, 234), f(640, 234);
    // Each of the six places is tapped once, so no turn may be wasted and the order holds only for
    // the seeded layout. The first tap waits 180 frames after opening, the later ones 46 after the
    // tap before.
    Play(kMemory, {460, 300},
         {{180, a, a}, {46, b, b}, {46, c, c}, {46, d, d}, {46, e, e}, {46, f, f}});
}

TEST_F(GamesPageTest, ThePipesAreTurnedUpright) {
    std::vector<Move> taps;
    auto add = [&](Vector2 at, int times) {
        // One entry is one tap, so a pipe that needs three turns gets three entries. The very
        // first waits 150 frames, the others 22, and the four pipes take 11 taps together.
        for (int i = 0; i < times; ++i) taps.push_back({taps.empty() ? 150 : 22, at, at});
    };
    add({499, 466}, 3);
    add({499, 360}, 2);
    add({781, 360}, 3);
    add({640, 254}, 3);
    Play(kPipes, {820, 300}, taps);
}

TEST_F(GamesPageTest, TheJigsawIsPutTogether) {
    // Every drag picks up at this same spot, so the targets must be listed in the order in which
    // the pieces turn up there. They fill a grid of four columns and two rows.
    const Vector2 panel(345, 657);
    std::vector<Move> drags;
    for (Vector2 to : {Vector2(580, 226), Vector2(460, 226), Vector2(700, 226), Vector2(580, 406), Vector2(820, 406),
                       Vector2(460, 406), Vector2(700, 406), Vector2(820, 226)})
        drags.push_back({drags.empty() ? 60 : 62, panel, to, 30});
    Play(kJigsaw, {460, 460}, drags);
}

TEST_F(GamesPageTest, NoriIsLedThroughTheMazeToTheKite) {
    // Each leg starts when Nori has walked the one before: {start frame, from, to, frames}.
    const struct { int start; Vector2 from, to; int frames; } legs[] = {
        {0, {315, 135}, {315, 335}, 24},    {134, {315, 335}, {415, 335}, 12}, {216, {415, 335}, {415, 435}, 12},
        {298, {415, 435}, {315, 435}, 12},  {380, {315, 435}, {315, 535}, 12}, {462, {315, 535}, {615, 535}, 36},
        {648, {615, 535}, {615, 435}, 12},  {730, {615, 435}, {515, 435}, 12}, {812, {515, 435}, {515, 335}, 12},
        {894, {515, 335}, {615, 335}, 12},  {976, {615, 335}, {615, 135}, 24}, {1110, {615, 135}, {965, 135}, 42}};
    std::vector<Move> drags;
    int at = -60;  // the first leg a second after the maze has opened
    for (const auto& leg : legs) {
        // Start frames are absolute but a Move holds a wait, so the end of the previous drag is
        // subtracted. The first wait is 0 + 60 = 60. That drag is counted as 24 + 2 frames and
        // ends at 26, so the second waits 134 - 26 = 108. A start earlier than the previous end
        // would make the wait negative.
        drags.push_back({leg.start - at, leg.from, leg.to, leg.frames});
        at = leg.start + leg.frames + 2;
    }
    Play(kMaze, {820, 460}, drags);
}

}  // namespace
