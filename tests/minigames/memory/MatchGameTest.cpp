// The memory-card board on a popup canvas made without a player: the deal, the opening
// preview, turns with pairs and mismatches, the win rules, and the card's own turn.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Core.h"
#include "engine/core/LogCapture.h"
#include "engine/input/PointerEventData.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "minigames/memory/Card.h"
#include "minigames/memory/MatchGame.h"
#include "tests/minigames/GameBoardFixture.h"

using ZozuVeradi::Popups::MatchGamePopup;
using ZozuVeradi::Popups::MatchGame::Card;
using ZozuVeradi::Popups::MatchGame::MatchGame;

namespace {

using Kinds = std::vector<std::shared_ptr<MatchGamePopup::Card>>;

// Drives the memory board through its public calls and checks what it shows. MakeKinds builds the
// card kinds; Deal hands them to Create together with the grid size, and Open switches the board
// on and waits until it takes taps. Tests then tap cards, let the clock run with Run and read
// `cards`, `openCard`, `interactable` and `won`, while the callback given to Create counts wins in
// `completed`. Order matters: settings go in before Deal, and Deal comes before Open. CardTest
// reuses the fixture to turn a single card without the board's rules.
Kinds MakeKinds(int n, std::vector<int> winning = {}) {
    Kinds kinds;
    for (int i = 0; i < n; ++i) {
        auto k = std::make_shared<MatchGamePopup::Card>();
        k->winning = std::find(winning.begin(), winning.end(), i) != winning.end();
        kinds.push_back(k);
    }
    return kinds;
}

class MatchGameTest : public gameboard::GameBoardTest {
protected:
    void SetUp() override {
        // A fatal failure in the base SetUp returns from that function alone; the wrapper makes
        // this one return too, before `canvases` is used.
        ASSERT_NO_FATAL_FAILURE(GameBoardTest::SetUp());
        // The cast gives null if the canvas holds another kind of board, and the next line then
        // stops the test.
        game = dynamic_cast<MatchGame*>(canvases->matchGame.Get());
        ASSERT_TRUE(game);
        // The seed is shared by all boards, not kept in `game`, so it is set again for each test
        // and a deal does not depend on which tests ran before.
        MatchGame::SetRandomSeed(3);
    }
    // Create takes no grid size, so columns and rows must be on the board before the call. Dealing
    // again replaces the earlier cards, and pointers to those must not be used afterwards.
    void Deal(int columns, int rows, const Kinds& kinds) {
        game->columns = columns;
        game->rows = rows;
        game->Create(kinds, [this] { ++completed; });
    }
    // A turn lasts 0.44 s; on the test clock of 1/50 s frames each of its four stages starts
    // and ends a frame late.
    static constexpr float kTurn = 0.44f + 8 * 0.02f;
    // Switches the board on and waits out the preview.
    void Open() {
        game->gameObject()->SetActive(true);
        // 2.0 s of preview, 0.60 s for the turn face down and 0.1 s to spare: 2.7 s in all.
        Run(2.0f + kTurn + 0.1f);
        ASSERT_TRUE(game->interactable);
    }
    // Calls the card's click handler directly, so neither a pointer position nor the draw order
    // plays a part.
    static void Tap(Card* card) {
        Engine::PointerEventData e;
        card->OnPointerClick(e);
    }
    // Two cards of one kind, or of two kinds when `pair` is false.
    std::pair<Card*, Card*> Two(bool pair, int skipKind = -1) {
        for (auto& a : game->cards)
            for (auto& b : game->cards) {
                // A card would pair with itself, and face-up cards are either solved or open, so
                // both are passed over. This is why asking for a pair again after a solved one
                // gives a new pair.
                if (a.Get() == b.Get() || a->IsFrontSide() || b->IsFrontSide()) continue;
                // Dealt kinds count from 0, so the default of -1 skips none.
                if (a->cardIndex == skipKind || b->cardIndex == skipKind) continue;
                if ((a->cardIndex == b->cardIndex) == pair) return {a.Get(), b.Get()};
            }
        // Nulls mean that no such two cards are left face down; callers check before tapping.
        return {nullptr, nullptr};
    }
    // Counts by the side a card is turning to, since IsFrontSide changes when a turn starts, not
    // when it ends.
    int FaceUp() const {
        return static_cast<int>(std::count_if(game->cards.begin(), game->cards.end(),
                                              [](const auto& c) { return c->IsFrontSide(); }));
    }

    // Listens from before SetUp, so tests that count errors case by case clear it first.
    Engine::LogCapture log;
    MatchGame* game = nullptr;
    // Deal does not reset it; a test that plays several boards sets it back itself.
    int completed = 0;
};

// DealOrder is the order before shuffling. Each kind fills two cells, and the kinds start over
// when they run out: 6 cells with 2 kinds give pairs of 0, 1 and 0 again. With 5 cells and 3 kinds
// there is room for two pairs, kind 2 stays out, and the odd cell gets kind 0. Without cells or
// kinds the list is empty.
TEST_F(MatchGameTest, PairsAreDealtInOrderAndAnOddCellTakesTheFirstKind) {
    struct Case {
        int cells, kinds;
        std::vector<int32_t> values;
    };
    for (const Case& c : {Case{4, 2, {0, 0, 1, 1}}, Case{6, 2, {0, 0, 1, 1, 0, 0}}, Case{5, 3, {0, 0, 1, 1, 0}},
                          Case{7, 2, {0, 0, 1, 1, 0, 0, 0}}, Case{4, 5, {0, 0, 1, 1}}, Case{1, 1, {0}},
                          Case{1, 4, {0}}, Case{4, 0, {}}, Case{0, 3, {}}}) {
        SCOPED_TRACE(testing::Message() << c.cells << " cells, " << c.kinds << " kinds");
        EXPECT_EQ(MatchGame::DealOrder(c.cells, c.kinds), c.values);
    }
}

TEST_F(MatchGameTest, TheDealShufflesTheKindsAndLaysCardsOutFromTheBottomLeft) {
    Deal(4, 3, MakeKinds(4));
    // Must hold before the loop below reads card 11.
    ASSERT_EQ(game->cards.size(), 12u);
    std::map<int, int> perKind;
    for (auto& c : game->cards) ++perKind[c->cardIndex];
    // Six pairs over four kinds: the first two kinds come twice.
    EXPECT_EQ(perKind, (std::map<int, int>{{0, 4}, {1, 4}, {2, 2}, {3, 2}}));
    std::vector<int32_t> order;
    for (auto& c : game->cards) order.push_back(c->cardIndex);
    EXPECT_NE(order, MatchGame::DealOrder(12, 4));  // shuffled (this seed moves them)

    // Both come to 358.4, so the cells are square here. Card 0 lies at (-537.6, -358.4) and card
    // 11, in column 3 of row 2, at (537.6, 358.4).
    const float cw = 1433.6f / 4, ch = 1075.2f / 3;
    // Both ends of the bottom row, the start of the second row and the last card: enough to tell
    // filling by rows from filling by columns.
    for (int i : {0, 3, 4, 11}) {
        SCOPED_TRACE(i);
        auto* rt = static_cast<Engine::RectTransform*>(game->cards[static_cast<std::size_t>(i)]->transform());
        // 1.5 is (4 - 1) / 2, which centres four columns on the board's origin; for three rows the
        // same rule gives 1.0.
        EXPECT_NEAR(rt->localPosition().x, cw * (i % 4) - cw * 1.5f, 1e-3f);
        EXPECT_NEAR(rt->localPosition().y, ch * (i / 4) - ch * 1.0f, 1e-3f);
        // Padding 1 and no aspect ratio: the cell less 50 units each way.
        EXPECT_NEAR(rt->sizeDelta().x, cw - 50.0f, 1e-3f);
        EXPECT_NEAR(rt->sizeDelta().y, ch - 50.0f, 1e-3f);
        EXPECT_EQ(rt->parent(), game->board->transform());
    }
    // A new deal takes no taps until the board has been switched on and the preview is over.
    EXPECT_FALSE(game->interactable);
    EXPECT_FALSE(game->won);
    EXPECT_FALSE(game->openCard);

    // Seeded deals repeat.
    MatchGame::SetRandomSeed(3);
    Deal(4, 3, MakeKinds(4));
    std::vector<int32_t> again;
    for (auto& c : game->cards) again.push_back(c->cardIndex);
    EXPECT_EQ(again, order);
}

TEST_F(MatchGameTest, CardsKeepTheirAspectRatioInsideTheCell) {
    struct Case {
        int columns, rows, padding;
        float cardW, cardH, w, h;
    };
    // A cell is 716.8 by 537.6 units.
    const float cw2 = 1433.6f / 2, ch2 = 1075.2f / 2;
    // Padding takes 50 units per step off both sides before the ratio is applied. With padding 2
    // the cell shrinks to 616.8 by 437.6, and a square card takes the smaller side, 437.6. For 2:1
    // cards the full height would need a width of 1075.2, more than the cell has, so the width of
    // 716.8 decides and the height is 358.4.
    for (const Case& c : {Case{2, 2, 1, 0, 0, cw2 - 50, ch2 - 50},
                          // Tall cards in a wide cell: the width follows the height; wide cards
                          // in a cell not wide enough: the height follows the width.
                          Case{2, 2, 0, 1, 2, ch2 / 2, ch2}, Case{2, 2, 0, 2, 1, cw2, cw2 / 2},
                          Case{2, 2, 2, 1, 1, ch2 - 100, ch2 - 100}}) {
        SCOPED_TRACE(testing::Message() << c.cardW << ":" << c.cardH << " padding " << c.padding);
        // Sizes are worked out while dealing, so these three must be set before Deal.
        game->padding = c.padding;
        game->cardWidth = c.cardW;
        game->cardHeight = c.cardH;
        Deal(c.columns, c.rows, MakeKinds(2));
        ASSERT_FALSE(game->cards.empty());
        auto* rt = static_cast<Engine::RectTransform*>(game->cards[0]->transform());
        EXPECT_NEAR(rt->sizeDelta().x, c.w, 1e-2f);
        EXPECT_NEAR(rt->sizeDelta().y, c.h, 1e-2f);
    }
}

TEST_F(MatchGameTest, NoKindsOrAGridOutOfRangeDealsNothing) {
    // Having no kinds is an accepted state and logs nothing, unlike the bad grids below.
    Deal(2, 2, {});
    EXPECT_TRUE(game->cards.empty());
    EXPECT_EQ(log.Count(Engine::LogLevel::Error), 0u);
    struct Case {
        int columns, rows;
    };
    // Each side has to be checked by itself: two negative sides multiply to a positive number, and
    // the last case would overflow an int as well.
    for (const Case& c : {Case{0, 2}, Case{2, 0}, Case{-3, 2}, Case{2, -1}, Case{13, 2}, Case{2, 1000000},
                          Case{-2147483647, -2147483647}}) {
        SCOPED_TRACE(testing::Message() << c.columns << " x " << c.rows);
        log.Clear();
        Deal(c.columns, c.rows, MakeKinds(2));
        EXPECT_TRUE(game->cards.empty());
        EXPECT_EQ(game->board->transform()->childCount(), 0);
        EXPECT_EQ(log.Count(Engine::LogLevel::Error), 1u);
    }
    // The largest grid that is accepted; 13 columns were refused above even with two rows.
    Deal(12, 12, MakeKinds(2));
    EXPECT_EQ(game->cards.size(), 144u);
    // The board switched on without cards stays harmless.
    Deal(2, 2, {});
    game->gameObject()->SetActive(true);
    // Longer than the preview and its turn, so the steps that follow switching on have all had
    // their time.
    Run(3.0f);
    EXPECT_EQ(completed, 0);
}

TEST_F(MatchGameTest, ThePreviewShowsEveryCardForTwoSecondsAndIgnoresTaps) {
    Deal(2, 2, MakeKinds(2));
    game->gameObject()->SetActive(true);
    // The cards are face up at once on switching on, without a turn.
    EXPECT_EQ(FaceUp(), 4);
    EXPECT_FALSE(game->interactable);
    Run(1.9f);
    EXPECT_EQ(FaceUp(), 4);
    Card* card = game->cards[0].Get();
    // Goes past the card's own click check, so this tests the board's refusal of a face-up card.
    game->FlipCard(card);  // face up: nothing
    EXPECT_FALSE(game->openCard);
    Run(0.2f);  // 2.1 s: turning face down
    // The turn runs until about 2.6 s, but the cards already report the side they are turning to.
    EXPECT_EQ(FaceUp(), 0);
    Tap(card);
    Run(0.3f);  // 2.4 s: still not taking taps
    EXPECT_FALSE(card->IsFrontSide());
    EXPECT_FALSE(game->interactable);
    Tap(card);
    EXPECT_FALSE(game->openCard);
    // Now 2.8 s, past the end of the turn.
    Run(0.4f);
    EXPECT_TRUE(game->interactable);
    Tap(card);
    // The first card of a turn waits here for its partner, and the board goes on taking taps.
    EXPECT_EQ(game->openCard.Get(), card);
    EXPECT_TRUE(card->IsFrontSide());
}

TEST_F(MatchGameTest, APairStaysUpAndAMismatchTurnsBack) {
    Deal(3, 2, MakeKinds(3));
    Open();
    auto [a, b] = Two(false);
    ASSERT_TRUE(a && b);
    Tap(a);
    Tap(b);
    // Taps are shut off with the second tap, not when its turn ends, so a third card cannot join
    // the comparison.
    EXPECT_FALSE(game->interactable);
    EXPECT_TRUE(b->IsFrontSide());
    // 0.9 s after the second tap: its turn ended at about 0.6 s and the wait lasts until about 1.1
    // s.
    Run(kTurn + 0.3f);
    EXPECT_TRUE(a->IsFrontSide());  // still waiting out the half second
    // 2.1 s after the tap. The turn, the wait and the turn back need about 1.7 s.
    Run(0.5f + kTurn + 0.1f);
    EXPECT_FALSE(a->IsFrontSide());
    EXPECT_FALSE(b->IsFrontSide());
    EXPECT_TRUE(game->interactable);
    EXPECT_FALSE(game->openCard);

    auto [c, d] = Two(true);
    ASSERT_TRUE(c && d);
    Tap(c);
    Tap(c);  // turning: the card itself refuses
    EXPECT_EQ(game->openCard.Get(), c);
    Tap(d);
    // A pair has no half-second wait: the board is free again as soon as the second card has
    // turned.
    Run(kTurn + 0.1f);
    EXPECT_TRUE(c->IsFrontSide());
    EXPECT_TRUE(d->IsFrontSide());
    EXPECT_TRUE(game->interactable);
    EXPECT_FALSE(game->openCard);
    EXPECT_FALSE(game->won);
    EXPECT_EQ(completed, 0);
}

TEST_F(MatchGameTest, AllPairsWinOnceUnderTheRuleAll) {
    Deal(2, 2, MakeKinds(2, {1}));
    Open();
    // Two pairs make up the board, and Two finds the remaining one in the second round because the
    // solved cards are face up.
    for (int turn = 0; turn < 2; ++turn) {
        auto [a, b] = Two(true);
        ASSERT_TRUE(a && b);
        Tap(a);
        Tap(b);
        Run(kTurn + 0.1f);
    }
    EXPECT_TRUE(game->won);
    EXPECT_EQ(completed, 1);
    // A won board stays closed to taps, unlike after an ordinary pair.
    EXPECT_FALSE(game->interactable);
}

TEST_F(MatchGameTest, TheRuleOneWinsOnAWinningPair) {
    game->winCondition = MatchGamePopup::WinCondition::One;
    Deal(3, 2, MakeKinds(3, {2}));
    Open();
    // A pair that does not win leaves the game going.
    auto [a, b] = Two(true, 2);
    ASSERT_TRUE(a && b);
    ASSERT_FALSE(a->winning);
    Tap(a);
    Tap(b);
    Run(kTurn + 0.1f);
    EXPECT_FALSE(game->won);
    EXPECT_TRUE(game->interactable);
    Card* c = nullptr;
    Card* d = nullptr;
    // The first card of kind 2 goes to `c` and the next to `d`; both are still face down.
    for (auto& x : game->cards)
        if (x->cardIndex == 2) {
            (c ? d : c) = x.Get();
        }
    ASSERT_TRUE(c && d);
    Tap(c);
    Tap(d);
    Run(kTurn + 0.1f);
    EXPECT_TRUE(game->won);
    EXPECT_EQ(completed, 1);
    // The plain pair and the winning pair; the third pair is still face down when the game ends.
    EXPECT_EQ(FaceUp(), 4);
}

TEST_F(MatchGameTest, AnOddCardIsNeverComparedSoTheRuleAllCannotWin) {
    // All three cards are of kind 0, so whichever two are opened first make a pair and one is left
    // over.
    Deal(3, 1, MakeKinds(1));
    Open();
    auto [a, b] = Two(true);
    ASSERT_TRUE(a && b);
    Tap(a);
    Tap(b);
    Run(kTurn + 0.1f);
    Card* last = nullptr;
    for (auto& x : game->cards)
        if (!x->IsFrontSide()) last = x.Get();
    ASSERT_TRUE(last);
    Tap(last);
    // Far longer than a turn, so a late comparison or a turn back would show.
    Run(3.0f);
    EXPECT_TRUE(last->IsFrontSide());
    EXPECT_EQ(game->openCard.Get(), last);
    EXPECT_FALSE(game->won);
    EXPECT_EQ(completed, 0);
}

TEST_F(MatchGameTest, SwitchingOffDestroysTheCardsAndDropsPendingSteps) {
    Deal(2, 2, MakeKinds(2));
    Open();
    auto [a, b] = Two(true);
    Tap(a);
    Tap(b);
    // Switched off while the second card is still turning, with the comparison yet to come.
    game->gameObject()->SetActive(false);
    EXPECT_TRUE(game->cards.empty());
    // Outlasts the 0.60 s turn, so a step that had survived would run now.
    Run(1.0f);
    EXPECT_EQ(game->board->transform()->childCount(), 0);
    EXPECT_EQ(completed, 0);
}

TEST_F(MatchGameTest, TheWinWaitsForTheLongerOfThePairAndVictorySounds) {
    // Clips of whole seconds (no player here, so nothing is heard; the waits still follow them).
    auto clip = [](int seconds) { return Engine::AudioClip::Create("clip", 8000 * seconds, 1, 8000, false); };
    struct Case {
        int pairSeconds;    // 0: no pair sound
        int victorySeconds; // 0: no victory sound
        float wait;         // after the second card's turn
    };
    // The victory sound counts towards the wait only beside a pair sound: alone, its 2 s give no
    // wait. With both, the longer one decides, whichever it is.
    for (const Case& c : {Case{0, 0, 0.0f}, Case{0, 2, 0.0f}, Case{1, 0, 1.0f}, Case{1, 2, 2.0f}, Case{2, 1, 2.0f}}) {
        SCOPED_TRACE(testing::Message() << "pair " << c.pairSeconds << " s, victory " << c.victorySeconds << " s");
        completed = 0;
        game->matchAudio = c.pairSeconds ? clip(c.pairSeconds) : nullptr;
        game->victoryAudio = c.victorySeconds ? clip(c.victorySeconds) : nullptr;
        Deal(2, 1, MakeKinds(1));
        Open();
        Tap(game->cards[0].Get());
        // Lets the first card finish, so the wait is measured from the second card's turn alone.
        Run(kTurn);
        Tap(game->cards[1].Get());
        Run(kTurn);
        // The win is recorded at the comparison; the callback may come later.
        EXPECT_TRUE(game->won);
        if (c.wait > 0.0f) {
            EXPECT_EQ(completed, 0);
            // Checks 0.2 s before the wait is over and again 0.1 s after it, which leaves room for
            // the steps of the clock.
            Run(c.wait - 0.2f);
            EXPECT_EQ(completed, 0);
            Run(0.3f);
        }
        EXPECT_EQ(completed, 1);
        EXPECT_FALSE(game->interactable);
        // Clears this board, so that Open in the next case switches on anew and runs a full
        // preview.
        game->gameObject()->SetActive(false);
    }
}

// ---- the card --------------------------------------------------------------------------

class CardTest : public MatchGameTest {
protected:
    void SetUp() override {
        MatchGameTest::SetUp();
        // The board is dealt but not opened, so no preview turns the card while a test does.
        Deal(1, 1, MakeKinds(1));
        card = game->cards.at(0).Get();
    }
    // The x of the first corner (the rectangle's left bottom) as last built.
    float FirstX() {
        // Builds the mesh now, so the corner matches the current angle without waiting for a drawn
        // frame.
        card->Rebuild();
        return card->populated().vertices().at(0).position.x;
    }
    Card* card = nullptr;
};

// Two values tell the side: IsFrontSide gives the target and changes at the start, while
// `showFrontImage` gives the picture and changes at the edge. Between the two they differ.
TEST_F(CardTest, ATurnLiftsSqueezesThroughTheEdgeAndLowersInAboutHalfASecond) {
    int done = 0;
    card->FlipTo(true, [&] { ++done; });
    EXPECT_TRUE(card->IsFrontSide());
    EXPECT_TRUE(card->animationPlaying);
    EXPECT_FALSE(card->showFrontImage);
    // Asking again, or for the other side, during the turn does nothing.
    int other = 0;
    card->FlipTo(false, [&] { ++other; });
    EXPECT_TRUE(card->IsFrontSide());
    Run(0.16f);
    EXPECT_FALSE(card->showFrontImage);
    EXPECT_GT(card->Distance(), 0.04f);
    // 0.32 s in, just past the middle of a turn of 0.60 s.
    Run(0.16f);  // past the edge
    EXPECT_TRUE(card->showFrontImage);
    Run(0.3f);
    EXPECT_FALSE(card->animationPlaying);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(other, 0);
    EXPECT_NEAR(card->Rotation(), 180.0f, 1e-3f);
    EXPECT_NEAR(card->Distance(), 0.0f, 1e-6f);
    // Resting at 180 degrees draws the quad mirrored: the left corner lies on the right.
    const float half = static_cast<Engine::RectTransform*>(card->transform())->rect().width / 2;
    EXPECT_NEAR(FirstX(), half, 1e-2f);

    // The same side again: nothing, and no callback.
    card->FlipTo(true, [&] { ++other; });
    EXPECT_FALSE(card->animationPlaying);
    // Back down: from 180 through 270 (drawn as 90) to 360, resting at 180 again.
    card->FlipTo(false, [&] { ++done; });
    Run(kTurn + 0.1f);
    EXPECT_EQ(done, 2);
    EXPECT_FALSE(card->showFrontImage);
    // Both sides rest at the same angle, so the angle cannot tell which side is up;
    // `showFrontImage` does.
    EXPECT_NEAR(card->Rotation(), 180.0f, 1e-3f);
    EXPECT_EQ(other, 0);
}

TEST_F(CardTest, ShowsItsPictureOnlyAtTheEdge) {
    std::shared_ptr<Engine::Texture> back = Engine::Texture2D::Create(2, 2);
    std::shared_ptr<Engine::Texture> face = Engine::Texture2D::Create(2, 2);
    card->backImage = back;
    card->frontImage = face;
    EXPECT_EQ(card->mainTexture(), back);
    card->FlipTo(true);
    float lastRotation = card->Rotation();
    bool sawEdge = false;
    // The limit of 40 steps keeps a stuck turn from hanging the test; it is enough to get past the
    // edge.
    for (int i = 0; i < 40 && card->animationPlaying; ++i) {
        Step(0.01f);
        if (card->Rotation() < 90.0f) {
            EXPECT_EQ(card->mainTexture(), back);
        }
        // The frame that crosses the edge is left out: going from 85 to 95 degrees, the face is
        // first required one frame later.
        if (card->Rotation() > 90.0f && lastRotation >= 90.0f) {
            EXPECT_EQ(card->mainTexture(), face);
        }
        // The angle moves in steps and may jump over 90 itself, hence the window from 78 to 102.
        if (std::fabs(card->Rotation() - 90.0f) < 12.0f) sawEdge = true;
        lastRotation = card->Rotation();
    }
    // Without this the checks in the loop could pass by not being reached.
    EXPECT_TRUE(sawEdge);
    EXPECT_EQ(card->mainTexture(), face);
}

TEST_F(CardTest, SwitchedOffMidTurnItStopsAndNeverCallsBack) {
    // A card that is switched on, so that switching it off is noticed.
    auto* loose = Engine::GameObject::Create<Engine::RectTransform>("card")->AddComponent<Card>();
    ASSERT_TRUE(loose->isActiveAndEnabled());
    card = loose;
    int done = 0;
    card->FlipTo(true, [&] { ++done; });
    Run(0.2f);
    EXPECT_GT(card->Rotation(), 0.0f);
    card->gameObject()->SetActive(false);
    // Read after switching off, so the exact comparison below shows that not even one more step
    // was made.
    const float r = card->Rotation();
    Run(1.0f);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(card->Rotation(), r);
}

}  // namespace
