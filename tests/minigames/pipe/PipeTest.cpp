// The tile-rotation board on a popup canvas made without a player: the upright test, the
// tiles it cuts, the scramble, turning and locking tiles, and solving.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Core.h"
#include "engine/core/LogCapture.h"
#include "engine/input/PointerEventData.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "minigames/pipe/Pipe.h"
#include "player/Player.h"
#include "player/audio/AudioManager.h"
#include "tests/player/PlayerTestAccess.h"
#include "tests/minigames/GameBoardFixture.h"

using ZozuVeradi::Popups::Pipe::Piece;
using ZozuVeradi::Popups::Pipe::Pipe;

namespace {

// Plays the tile-rotation board from cutting to solving. Make cuts the tiles through Create, Open
// switches the board on and waits out the scramble, and Tap turns a tile by a quarter; a tile that
// ends its turn upright locks, and once all are upright the callback from Make raises `completed`.
// Tests overwrite the scrambled angles with SetAngle, which has to follow Open or the scramble
// would turn the tiles again. PipeSoundTest adds a player, so that sounds exist and the victory
// sound delays the report.
class PipeTest : public gameboard::GameBoardTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(GameBoardTest::SetUp());
        pipe = dynamic_cast<Pipe*>(canvases->pipe.Get());
        ASSERT_TRUE(pipe);
        Pipe::SetRandomSeed(7);
    }
    // No picture is passed, as the tests look at places and angles alone. `ignored` holds cell
    // numbers counted from 1; those tiles stay fixed.
    void Make(int columns, int rows, int width, int height, std::vector<int> ignored = {}) {
        pipe->Create(nullptr, columns, rows, width, height, ignored, [this] { ++completed; });
    }
    // Switches the board on and waits until it takes taps.
    void Open() {
        pipe->gameObject()->SetActive(true);
        // Taps are taken from 2.25 s on, which leaves 0.05 s to spare.
        Run(2.3f);
    }
    static void Tap(Piece* piece) {
        Engine::PointerEventData e;
        piece->OnPointerClick(e);
    }
    static float Angle(const Piece* piece) { return piece->transform()->localEulerAngles().z; }
    // Sets the rotation behind the tile's back: it starts no turn, locks nothing and does not ask
    // whether the puzzle is solved.
    static void SetAngle(Piece* piece, float z) { piece->transform()->SetLocalEulerAngles({0.0f, 0.0f, z}); }
    // The tile of cell number n (from 1), wherever the scramble put it in `pieces`.
    Piece* Cell(int n) {
        for (const auto& ref : pipe->pieces)
            if (Piece* p = ref.Get(); p && p->gameObject()->name() == "Piece " + std::to_string(n)) return p;
        return nullptr;
    }

    Engine::LogCapture log;
    Pipe* pipe = nullptr;
    int completed = 0;
};

TEST_F(PipeTest, UprightWithinTwoDegreesOnceRounded) {
    struct Case {
        float degrees;
        bool upright;
    };
    // The angle is rounded to whole degrees first, then passes from 358 through 0 to 1. So 357.5
    // becomes 358 and passes, while 1.5 becomes 2 and fails. Whole turns and negative angles count
    // too: 720.4 is taken as 0 and -1 as 359.
    for (const Case& c : {Case{358.0f, true}, Case{359.0f, true}, Case{0.0f, true}, Case{1.0f, true},
                          Case{359.6f, true}, Case{2.0f, false}, Case{357.0f, false}, Case{1.5f, false},
                          Case{357.5f, true}, Case{90.0f, false}, Case{180.0f, false}, Case{270.0f, false},
                          Case{720.4f, true}, Case{-1.0f, true}, Case{-3.0f, false}}) {
        SCOPED_TRACE(c.degrees);
        EXPECT_EQ(Piece::IsUpright(c.degrees), c.upright);
    }
    // The tile reads its angle back from its rotation.
    Make(1, 1, 100, 100);
    ASSERT_EQ(pipe->pieces.size(), 1u);
    Piece* piece = pipe->pieces[0].Get();
    for (const Case& c : {Case{359.6f, true}, Case{1.0f, true}, Case{2.0f, false}, Case{357.0f, false}}) {
        SCOPED_TRACE(c.degrees);
        // IsValid takes no angle, so this covers the way through the tile's transform as well as
        // the rule.
        SetAngle(piece, c.degrees);
        EXPECT_EQ(piece->IsValid(), c.upright);
    }
}

TEST_F(PipeTest, TilesCoverTheBoardRowsFromTheBottom) {
    // Cell sides are whole units: 1000 / 3 gives 333 and 600 / 2 gives 300.
    Make(3, 2, 1000, 600, {2, 6});
    ASSERT_EQ(pipe->pieces.size(), 6u);
    auto* board = static_cast<Engine::RectTransform*>(pipe->board->transform());
    EXPECT_EQ(board->sizeDelta(), Engine::Vector2(1000, 600));
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        Piece* piece = pipe->pieces[static_cast<std::size_t>(i)].Get();
        ASSERT_TRUE(piece);
        const int c = i % 3, r = i / 3;
        auto* rt = static_cast<Engine::RectTransform*>(piece->transform());
        EXPECT_EQ(rt->sizeDelta(), Engine::Vector2(333, 300));
        // Half the board is taken off and half a tile added, since positions are tile centres.
        // Tile 5, in column 2 of row 1, lies at x = 666 - 500 + 166.5 = 332.5 and y = 150.
        EXPECT_NEAR(rt->localPosition().x, 333.0f * c - 500.0f + 166.5f, 1e-3f);
        EXPECT_NEAR(rt->localPosition().y, 300.0f * r - 300.0f + 150.0f, 1e-3f);
        // Indices count from 0 and cell numbers from 1, so 2 and 6 mean the tiles at 1 and 5.
        EXPECT_EQ(piece->isStatic, i + 1 == 2 || i + 1 == 6);
        auto* picture = piece->gameObject()->GetComponent<Engine::RawImage>();
        ASSERT_TRUE(picture);
        // The picture is cut in exact fractions, not by the rounded tile width: each column shows
        // a full third even though a tile is 333 units wide.
        EXPECT_NEAR(picture->uvRect().x, c / 3.0f, 1e-6f);
        EXPECT_NEAR(picture->uvRect().y, r / 2.0f, 1e-6f);
        EXPECT_NEAR(picture->uvRect().width, 1.0f / 3.0f, 1e-6f);
        EXPECT_NEAR(picture->uvRect().height, 0.5f, 1e-6f);
    }
    // The grid spans -500 to 499: the last column ends one unit short of the right edge.
    auto* last = static_cast<Engine::RectTransform*>(pipe->pieces[2]->transform());
    EXPECT_NEAR(last->localPosition().x + 166.5f, 499.0f, 1e-3f);
    EXPECT_FALSE(pipe->interactable);
    EXPECT_EQ(log.Count(Engine::LogLevel::Error), 0u);
}

TEST_F(PipeTest, OversizedBoardsShrinkToTheLargestSize) {
    struct Case {
        int width, height;
        float boardW, boardH;
    };
    // One side over the limit is enough to give the board the full 1024 by 768, so 1025 x 100 does
    // not keep its shape. Exactly 1024 x 768 is still within the limit.
    for (const Case& c : {Case{1025, 100, 1024, 768}, Case{100, 769, 1024, 768}, Case{1024, 768, 1024, 768},
                          Case{400, 300, 400, 300}}) {
        SCOPED_TRACE(c.width);
        Make(2, 2, c.width, c.height);
        EXPECT_EQ(static_cast<Engine::RectTransform*>(pipe->board->transform())->sizeDelta(),
                  Engine::Vector2(c.boardW, c.boardH));
        // Repeats the board's whole-number division: 1024 x 768 gives tiles of 512 x 384.
        EXPECT_EQ(static_cast<Engine::RectTransform*>(pipe->pieces[0]->transform())->sizeDelta(),
                  Engine::Vector2(static_cast<float>(static_cast<int>(c.boardW) / 2),
                                  static_cast<float>(static_cast<int>(c.boardH) / 2)));
    }
}

TEST_F(PipeTest, GridsWithoutCellsOrBeyondTheCapMakeNoTilesAndSayWhy) {
    struct Case {
        int columns, rows, width, height;
    };
    // Covers a missing side, negative sides, too many cells and a board of negative width; each
    // has to log exactly one error.
    for (const Case& c : {Case{0, 3, 600, 600}, Case{3, 0, 600, 600}, Case{-2, 3, 600, 600}, Case{3, -1, 600, 600},
                          Case{Pipe::kMaxCells + 1, 2, 600, 600}, Case{2, 1000000, 600, 600},
                          Case{2, 2, -600, 600}}) {
        SCOPED_TRACE(testing::Message() << c.columns << " x " << c.rows << " on " << c.width);
        log.Clear();
        Make(c.columns, c.rows, c.width, c.height);
        EXPECT_TRUE(pipe->pieces.empty());
        EXPECT_EQ(pipe->board->transform()->childCount(), 0);
        EXPECT_EQ(log.Count(Engine::LogLevel::Error), 1u);
        // Never solved, whatever asks.
        pipe->CheckCompletion();
        EXPECT_EQ(completed, 0);
    }
    // The cap itself is still allowed.
    Make(Pipe::kMaxCells, 1, 1000, 600);
    EXPECT_EQ(pipe->pieces.size(), static_cast<std::size_t>(Pipe::kMaxCells));
}

TEST_F(PipeTest, TheScrambleTurnsLooseTilesByQuartersAndThenTakesTaps) {
    Make(3, 3, 600, 600, {5});
    pipe->gameObject()->SetActive(true);
    // The scramble has not begun yet, so the tiles still stand as they were cut.
    Run(1.4f);
    for (const auto& p : pipe->pieces) EXPECT_NEAR(Angle(p.Get()), 0.0f, 1e-3f);
    // Taps before the board takes them do nothing.
    Tap(Cell(1));
    Run(0.3f);
    // The early tap was dropped, not kept for later.
    EXPECT_FALSE(Cell(1)->inAnimate);
    Run(0.5f);  // 2.2 s: the last scramble turn has ended, taps are 0.05 s away
    EXPECT_FALSE(pipe->interactable);
    int turned = 0;
    for (int n = 1; n <= 9; ++n) {
        SCOPED_TRACE(n);
        const float z = Angle(Cell(n));
        // The nearest quarter, from 0 to 3. A tile stopped at 271 degrees would round to 3 and
        // miss 270 by more than the tolerance.
        const float quarter = std::fmod(std::round(z / 90.0f), 4.0f);
        EXPECT_NEAR(z, quarter * 90.0f, 0.01f);
        if (n == 5) {
            EXPECT_NEAR(z, 0.0f, 1e-3f);
        }
        if (!Piece::IsUpright(z)) ++turned;
    }
    // A scramble that left the tiles upright would pass the checks in the loop, so at least one
    // must have turned.
    EXPECT_GT(turned, 0);
    Run(0.1f);
    EXPECT_TRUE(pipe->interactable);
}

TEST_F(PipeTest, TheScrambleIsRepeatableWithASeed) {
    auto angles = [this] {
        Make(4, 3, 800, 600);
        pipe->gameObject()->SetActive(true);
        Run(2.5f);
        std::vector<float> out;
        // Reading by cell number makes the two runs comparable even if the list order differs, and
        // whole degrees remove rounding noise, so the vectors can be compared exactly.
        for (int n = 1; n <= 12; ++n) out.push_back(std::round(Angle(Cell(n))));
        // Switching on is what starts a scramble, so the board must be off before the next run.
        pipe->gameObject()->SetActive(false);
        return out;
    };
    Pipe::SetRandomSeed(11);
    const std::vector<float> first = angles();
    // The first run used up random numbers; without this seed the second would go on from there.
    Pipe::SetRandomSeed(11);
    EXPECT_EQ(angles(), first);
}

TEST_F(PipeTest, ATapTurnsAQuarterAndAnUprightTileLocks) {
    Make(2, 1, 400, 200);
    Open();
    Piece* a = Cell(1);
    Piece* b = Cell(2);
    SetAngle(a, 180.0f);
    // A tile locks at the end of a tapped turn, not by merely standing upright.
    SetAngle(b, 0.0f);  // upright from the scramble: still turns
    Tap(b);
    EXPECT_TRUE(b->inAnimate);
    Tap(b);  // during the turn: ignored
    // Long enough for one turn. Had the second tap counted, the tile would not rest at 90 degrees.
    Run(0.4f);
    EXPECT_FALSE(b->inAnimate);
    EXPECT_NEAR(Angle(b), 90.0f, 0.01f);
    EXPECT_FALSE(b->valid);
    // The tapped tile is drawn on top.
    EXPECT_EQ(b->transform()->GetSiblingIndex(), 1);

    Tap(a);
    Run(0.4f);
    EXPECT_NEAR(Angle(a), 270.0f, 0.01f);
    EXPECT_FALSE(a->valid);
    // From 270 the quarter ends at 360, which reads as upright, and the tile locks.
    Tap(a);
    Run(0.4f);
    EXPECT_TRUE(Piece::IsUpright(Angle(a)));
    EXPECT_TRUE(a->valid);
    // Locked: further taps do nothing.
    Tap(a);
    EXPECT_FALSE(a->inAnimate);
    Run(0.4f);
    EXPECT_TRUE(Piece::IsUpright(Angle(a)));
    EXPECT_EQ(completed, 0);  // b is still turned
}

TEST_F(PipeTest, TheLastUprightTileSolvesThePuzzleOnce) {
    Make(2, 2, 400, 400, {4});
    Open();
    for (int n = 1; n <= 4; ++n) SetAngle(Cell(n), 0.0f);
    // One quarter short of upright, so a single tap finishes the board.
    SetAngle(Cell(3), 270.0f);
    // The fixed tile never turns.
    Tap(Cell(4));
    EXPECT_FALSE(Cell(4)->inAnimate);
    Tap(Cell(3));
    Run(0.4f);
    // Cells 1 and 2 were set upright without a tap and still count: solving goes by the angles.
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(pipe->interactable);
    // Asking again after the win must not report a second time.
    pipe->CheckCompletion();
    EXPECT_EQ(completed, 1);
}

TEST_F(PipeTest, SwitchingOffDestroysTheTilesAndStopsTheirTurns) {
    Make(2, 2, 400, 400);
    Open();
    Piece* a = Cell(1);
    SetAngle(a, 90.0f);
    Tap(a);
    // Into the turn but well short of its end, so the tile is switched off while moving.
    Step(0.05f);
    pipe->gameObject()->SetActive(false);
    EXPECT_TRUE(pipe->pieces.empty());
    // The list is empty at once; the tile objects are looked for after two frames.
    Step(0.02f, 2);
    EXPECT_EQ(pipe->board->transform()->childCount(), 0);
    EXPECT_FALSE(pipe->interactable);
    // Switching on again starts from a fresh board: no taps until the scramble is over.
    Make(2, 2, 400, 400);
    pipe->gameObject()->SetActive(true);
    // The earlier opening must not carry over, or taps would land during the new scramble.
    EXPECT_FALSE(pipe->interactable);
    Run(2.3f);
    EXPECT_TRUE(pipe->interactable);
    EXPECT_EQ(completed, 0);
}

// ---- with the player's sounds ------------------------------------------------------------

class PipeSoundTest : public PipeTest {
protected:
    void SetUp() override {
        PipeTest::SetUp();
        auto* go = Engine::GameObject::Create("player");
        player = go->AddComponent<ZozuVeradi::Player>();
        auto* audio = go->AddComponent<ZozuVeradi::AudioManager>();
        // Board, player and audio manager are tied together by hand: the manager knows its player,
        // the player its manager, and the board the player whose sounds it uses.
        audio->player = player;
        ZozuVeradi::PlayerTestAccess::SetAudioManager(*player, audio);
        pipe->player = player;
        // One second of silence.
        pipe->victoryAudio = Engine::AudioClip::Create("victory", 8000, 1, 8000, false);
        ASSERT_TRUE(pipe->victoryAudio);
    }
    // A 1 x 2 board whose first tile is upright and whose second needs one more turn.
    Piece* OneTurnFromSolved() {
        Make(2, 1, 400, 200);
        Open();
        SetAngle(Cell(1), 0.0f);
        SetAngle(Cell(2), 270.0f);
        Tap(Cell(2));
        Run(0.4f);
        return Cell(2);
    }
    ZozuVeradi::Player* player = nullptr;
};

TEST_F(PipeSoundTest, TheVictorySoundPlaysBeforeThePuzzleReports) {
    Piece* last = OneTurnFromSolved();
    EXPECT_TRUE(last->valid);
    // The source is held while the sound plays, and taps are shut off during that time.
    EXPECT_TRUE(pipe->victoryAudioSource);
    EXPECT_FALSE(pipe->interactable);
    EXPECT_EQ(completed, 0);
    Run(0.5f);  // the one-second sound is still playing
    EXPECT_EQ(completed, 0);
    // 1.1 s after the lock was seen, past the end of the one-second sound.
    Run(0.6f);
    EXPECT_EQ(completed, 1);
    // The callback is let go after the report, so it cannot run twice.
    EXPECT_FALSE(pipe->onComplete);
}

TEST_F(PipeSoundTest, SwitchingOffDuringTheVictorySoundDropsTheReport) {
    OneTurnFromSolved();
    ASSERT_TRUE(pipe->victoryAudioSource);
    pipe->gameObject()->SetActive(false);
    EXPECT_FALSE(pipe->victoryAudioSource);
    // Twice the length of the sound, so a report that was merely delayed would have arrived.
    Run(2.0f);
    EXPECT_EQ(completed, 0);
}

TEST_F(PipeSoundTest, ATileSoundsItsTurnAndItsLockAndCutsThemWhenSwitchedOff) {
    pipe->rotationAudio = Engine::AudioClip::Create("turn", 8000, 1, 8000, false);
    pipe->matchAudio = Engine::AudioClip::Create("lock", 8000, 1, 8000, false);
    // Without it, and with cell 2 left at 90 degrees, the tile's own two sounds are the only ones
    // in this test.
    pipe->victoryAudio = nullptr;
    Make(2, 1, 400, 200);
    Open();
    Piece* a = Cell(1);
    SetAngle(a, 270.0f);
    SetAngle(Cell(2), 90.0f);
    Tap(a);
    ASSERT_TRUE(a->rotationAudioSource);
    // The lock sound belongs to the end of the turn, which has just started.
    EXPECT_FALSE(a->matchAudioSource);
    Run(0.4f);
    EXPECT_TRUE(a->valid);
    // A copy of the reference outlives the tile's own field, so the test can later tell a
    // destroyed source from a cleared field.
    Engine::Ref<Engine::AudioSource> lock = a->matchAudioSource;
    ASSERT_TRUE(lock);
    EXPECT_EQ(completed, 0);  // the other tile is still turned
    Engine::Ref<Engine::AudioSource> turn = a->rotationAudioSource;
    // Switches off this one tile, not the board. At 0.4 s both one-second sounds are still
    // running, so there is something to cut.
    a->gameObject()->SetActive(false);
    EXPECT_FALSE(a->rotationAudioSource);
    EXPECT_FALSE(a->matchAudioSource);
    Step(0.02f);
    // The sources are gone, not just forgotten.
    EXPECT_FALSE(turn);
    EXPECT_FALSE(lock);
}

}  // namespace
