// The memory-card popup component: the card kinds it reads from the scene data and the
// settings it hands to the board when the scene is prepared.

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "minigames/MiniGameTypes.h"
#include "minigames/memory/MatchGame.h"
#include "minigames/memory/MatchGamePopup.h"
#include "minigames/pipe/Pipe.h"
#include "minigames/pipe/PipePopup.h"
#include "player/Player.h"
#include "player/switch/PopupCanvas.h"
#include "player/switch/PopupCanvasFactory.h"
#include "tests/player/BookTreeFixture.h"

using namespace booktree;
using ZozuVeradi::Popups::MatchGamePopup;
using ZozuVeradi::Popups::PipePopup;
using ZozuVeradi::Popups::MatchGame::MatchGame;
using WinCondition = MatchGamePopup::WinCondition;

namespace {

// Builds popup scenes from small data tables and checks what the popup components read from them
// and pass on to the shared boards. PopupWith makes a book of one scene and returns its popup,
// which holds the parsed card kinds at once. The boards belong to the canvases made in SetUp and
// get their settings only in PreparePlaying; StopPlaying hides and empties them again. Since one
// board serves all cases of a test, settings can carry over from one case to the next.
class GamePopupTest : public TreeTest {
protected:
    void SetUp() override {
        TreeTest::SetUp();
        ZozuVeradi::MiniGames::MiniGameTypes::RegisterAll();
        player = Engine::GameObject::Create("player")->AddComponent<ZozuVeradi::Player>();
        canvases = ZozuVeradi::PopupCanvasFactory::Create(player);
        ASSERT_TRUE(canvases);
        canvases->gameObject()->SetActive(true);
    }
    // A popup scene of the kind with the data entries given.
    template <class T>
    T* PopupWith(const char* kind, std::initializer_list<Value> data) {
        Value scene = Value::Map({"id", ++lastId, "type", "popup", "popup", kind});
        const ValueList items(data);
        // The entries are read as key and value in turn; a last key without a value is left out.
        for (std::size_t i = 0; i + 1 < items.size(); i += 2) scene.AsMap()->Set(items[i], items[i + 1]);
        Project* p = Build(Book({scene}));
        // Null here, or from the cast below when the popup is of another kind, so each caller
        // asserts the result.
        if (!p || p->scenes.empty()) return nullptr;
        ZozuVeradi::Scene* s = p->scenes.at(0).Get();
        // No player loads this book, so the scene is tied to the fixture's player by hand; that
        // player is also the one the canvases were made for.
        s->player = player;
        return dynamic_cast<T*>(s->popup.Get());
    }

    ZozuVeradi::Player* player = nullptr;
    ZozuVeradi::PopupCanvas* canvases = nullptr;
    int lastId = 0;
};

TEST_F(GamePopupTest, EveryKindWinsWhenNoneIsMarked) {
    struct Case {
        Value cards;
        std::vector<bool> winning;
    };
    const Value plain = Value::Map({"image", "a"});
    const Value marked = Value::Map({"image", "b", "winning", true});
    // One marked kind changes the meaning of the others: without a mark all win, with one only the
    // marked kind does. Entries that are no tables leave no gap, so the third list of three yields
    // one kind, and a text in place of the list yields none.
    for (const Case& c : {Case{Value::List({plain, plain}), {true, true}},
                          Case{Value::List({plain, marked, plain}), {false, true, false}},
                          // Entries that are not tables are no kinds.
                          Case{Value::List({Value(3), plain, Value("x")}), {true}},
                          Case{Value("cards"), {}}}) {
        auto* popup = PopupWith<MatchGamePopup>("match_game", {"cards", c.cards});
        ASSERT_TRUE(popup);
        std::vector<bool> winning;
        for (const auto& k : popup->cards) winning.push_back(k->winning);
        EXPECT_EQ(winning, c.winning);
    }
}

TEST_F(GamePopupTest, TheBoardGetsTheSettingsOfTheSceneData) {
    auto* board = dynamic_cast<MatchGame*>(canvases->matchGame.Get());
    ASSERT_TRUE(board);
    struct Case {
        std::initializer_list<Value> data;
        int columns, rows, padding;
        float cardWidth, cardHeight;
        WinCondition rule;
        std::size_t dealt;
    };
    const Value kinds = Value::List({Value::Map({"image", "a"}), Value::Map({"image", "b"})});
    // The order of the cases matters: the third expects One only because the second set it on the
    // same board. A text that names no rule keeps the old rule, while a number in the fourth case
    // brings back All. The count dealt is columns times rows, even with fewer kinds than pairs: 3
    // x 2 deals six cards from two kinds, and 1 x 1 a single card.
    for (const Case& c : {
             Case{{"cards", kinds}, 1, 1, 1, 0, 0, WinCondition::All, 1},
             Case{{"cards", kinds, "columns", 3, "rows", 2, "padding", 0, "card_width", 3, "card_height", 4.5,
                   "win_condition", "one"},
                  3, 2, 0, 3, 4.5f, WinCondition::One, 6},
             // An unknown rule leaves the board's rule as it was; numbers that are not whole
             // numbers and texts take the defaults.
             Case{{"cards", kinds, "columns", "4", "rows", 2.5, "padding", "2", "win_condition", "ONE"},
                  1, 1, 1, 0, 0, WinCondition::One, 1},
             Case{{"cards", kinds, "columns", 2, "rows", 2, "win_condition", 1}, 2, 2, 1, 0, 0, WinCondition::All, 4},
             // A grid beyond the cap deals nothing (and says so).
             Case{{"cards", kinds, "columns", 40, "rows", 2}, 40, 2, 1, 0, 0, WinCondition::All, 0},
         }) {
        SCOPED_TRACE(testing::Message() << "case with " << c.columns << " x " << c.rows);
        auto* popup = PopupWith<MatchGamePopup>("match_game", c.data);
        ASSERT_TRUE(popup);
        popup->PreparePlaying();
        EXPECT_EQ(board->columns, c.columns);
        EXPECT_EQ(board->rows, c.rows);
        EXPECT_EQ(board->padding, c.padding);
        EXPECT_FLOAT_EQ(board->cardWidth, c.cardWidth);
        EXPECT_FLOAT_EQ(board->cardHeight, c.cardHeight);
        EXPECT_EQ(board->winCondition, c.rule);
        EXPECT_EQ(board->cards.size(), c.dealt);
        // Holds for the oversized grid too: the board is shown even when nothing was dealt.
        EXPECT_TRUE(board->gameObject()->activeSelf());
        // Emptying the board here also means that the next case's count holds only its own cards.
        popup->StopPlaying();
        EXPECT_FALSE(board->gameObject()->activeSelf());
        EXPECT_TRUE(board->cards.empty());
    }
    // Exactly one error over all cases, from the 40 x 2 grid; wrong types and unknown rules are
    // passed over without one.
    EXPECT_EQ(log.Count(Engine::LogLevel::Error), 1u);
}

TEST_F(GamePopupTest, TheTileBoardGetsItsGridAndFixedCells) {
    auto* board = dynamic_cast<ZozuVeradi::Popups::Pipe::Pipe*>(canvases->pipe.Get());
    ASSERT_TRUE(board);
    // Cell numbers start at 1 and only numbers count: 2 fixes the piece at index 1 and 6 the one
    // at index 5, while the text "3" leaves index 2 movable.
    auto* popup = PopupWith<PipePopup>("pipe", {"columns", 3, "rows", 2, "width", 600, "height", 400, "empty_cells",
                                                Value::List({Value(2), Value("3"), Value(6)})});
    ASSERT_TRUE(popup);
    popup->PreparePlaying();
    ASSERT_EQ(board->pieces.size(), 6u);
    std::vector<bool> fixed;
    for (const auto& p : board->pieces) fixed.push_back(p->isStatic);
    EXPECT_EQ(fixed, (std::vector<bool>{false, true, false, false, false, true}));
    EXPECT_TRUE(board->gameObject()->activeSelf());
    popup->StopPlaying();
    EXPECT_FALSE(board->gameObject()->activeSelf());
    EXPECT_TRUE(board->pieces.empty());
    // Missing sizes make no tiles.
    popup = PopupWith<PipePopup>("pipe", {"width", 600, "height", 400});
    ASSERT_TRUE(popup);
    popup->PreparePlaying();
    EXPECT_TRUE(board->pieces.empty());
}

}  // namespace
