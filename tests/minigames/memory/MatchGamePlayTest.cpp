// A memory-card popup played to its end in a small book: a page action opens the popup scene,
// the pairs are found by taps through the real pointer input (with one miss first), and the
// popup closes as completed.

#include "minigames/memory/Card.h"
#include "minigames/memory/MatchGame.h"
#include "minigames/memory/MatchGamePopup.h"
#include "tests/minigames/GamePlayFixture.h"

using namespace gameplay;

namespace {

using Strings = std::vector<std::string>;
using ZozuVeradi::Popups::MatchGame::Card;
using ZozuVeradi::Popups::MatchGame::MatchGame;

// Plays a memory popup inside a small book, from the page action that opens it to the notes left
// when it closes. The test turns a scene of the standard book into a memory popup before opening
// the book, starts the action and waits out the preview. It then taps cards through the input and
// reads the board's own card list to know which ones match. The seed is set after the base set-up
// and before the cards are dealt, so the deal repeats.
class MatchGamePlayTest : public GamePlayTest {
protected:
    MatchGamePlayTest() : GamePlayTest("match_game") {}
    void SetUp() override {
        GamePlayTest::SetUp();
        MatchGame::SetRandomSeed(9);
    }
};

TEST_F(MatchGamePlayTest, FindingEveryPairClosesThePopupAsCompleted) {
    Value root = Root({ActionTable("Popup", 3001, {"scene", 7, "relations", Exits(9001, {"Complete", "Close"})})});
    // List position 6 holds the scene with id 7. It is edited through a reference into root, so
    // all changes have to be made before Open reads it.
    Value& popupScene = root.AsMap()->Get("scenes").AsList()->at(6);
    popupScene.AsMap()->Set(Value("popup"), Value("match_game"));
    popupScene.AsMap()->Set(Value("columns"), Value(3));
    popupScene.AsMap()->Set(Value("rows"), Value(2));
    popupScene.AsMap()->Set(Value("card_width"), Value(3));
    popupScene.AsMap()->Set(Value("card_height"), Value(4));
    // Three kinds on a 3 x 2 grid make three pairs, the number of rounds played below.
    popupScene.AsMap()->Set(Value("cards"), Value::List({Value::Map({"image", "none-1"}), Value::Map({"image", "none-2"}),
                                                         Value::Map({"image", "none-3"})}));
    popupScene.AsMap()->Set(Value("nodes"), Value::List({Value::Map({"id", 71, "name", "Camera", "components",
                                                                     Value::Map({"camera", Value::NewMap()})})}));
    ASSERT_TRUE(Open(root));
    Scene* popup = SceneById(7);
    ASSERT_TRUE(popup);
    auto* component = dynamic_cast<Popups::MatchGamePopup*>(popup->popup.Get());
    ASSERT_TRUE(component);
    EXPECT_EQ(component->cards.size(), 3u);
    UI::PopupButton* button = hud->popupButtons ? hud->popupButtons->Get(7) : nullptr;
    ASSERT_TRUE(button);
    auto* game = dynamic_cast<MatchGame*>(canvases->matchGame.Get());
    ASSERT_TRUE(game);

    A(3001)->Start();
    Settle();
    ASSERT_EQ(player_->GetCurrentPopup(), popup);
    ASSERT_EQ(game->cards.size(), 6u);
    // Taps count only once the preview is over, hence the wait and the check that follows it.
    StepSeconds(3.5f);
    ASSERT_TRUE(game->interactable);
    // The cards draw at the popup scene's own order.
    EXPECT_GT(popup->RendererSortingOrder(), 0);
    EXPECT_EQ(static_cast<Engine::Canvas*>(game->board.Get())->sortingOrder(), popup->RendererSortingOrder());
    auto partner = [&](Card* c, bool same) -> Card* {
        // Finds another face-down card whose kind equals c's when same is true and differs when it
        // is false. For kinds 2 and 1 the inner comparison is false, so that card is taken only
        // for a miss. Null means no such card is left.
        for (auto& ref : game->cards)
            if (ref.Get() != c && !ref->IsFrontSide() && (ref->cardIndex == c->cardIndex) == same) return ref.Get();
        return nullptr;
    };

    // A miss: both turn back.
    Card* first = game->cards[0].Get();
    Card* wrong = partner(first, false);
    ASSERT_TRUE(wrong);
    TapOn(first);
    EXPECT_EQ(game->openCard.Get(), first);
    // Gives the first card time to turn before the second tap.
    StepSeconds(0.7f);
    TapOn(wrong);
    // The second card of a miss locks the board; it opens again only after both cards have turned
    // back, which the 2 s below allow for.
    EXPECT_FALSE(game->interactable);
    StepSeconds(2.0f);
    EXPECT_FALSE(first->IsFrontSide());
    EXPECT_FALSE(wrong->IsFrontSide());
    ASSERT_TRUE(game->interactable);

    // Then every pair.
    for (int pair = 0; pair < 3; ++pair) {
        SCOPED_TRACE(pair);
        Card* a = nullptr;
        // Found pairs stay face up, so the first face-down card belongs to a pair not yet played.
        for (auto& ref : game->cards)
            if (!ref->IsFrontSide()) {
                a = ref.Get();
                break;
            }
        ASSERT_TRUE(a);
        Card* b = partner(a, true);
        ASSERT_TRUE(b);
        TapOn(a);
        StepSeconds(0.7f);
        TapOn(b);
        StepSeconds(0.8f);
        EXPECT_TRUE(a->IsFrontSide());
        EXPECT_TRUE(b->IsFrontSide());
    }
    // Read before Settle, because the close that follows empties the board; the Card pointers
    // above are not used after it either.
    EXPECT_TRUE(game->won);
    Settle();
    EXPECT_FALSE(player_->GetCurrentPopup());
    EXPECT_TRUE(button->Passed());
    // The order counts as well: the completion is reported before the close.
    EXPECT_EQ(Notes(), (Strings{"9001:Complete", "9001:Close"}));
    EXPECT_FALSE(game->gameObject()->activeSelf());
    EXPECT_TRUE(game->cards.empty());
}

}  // namespace
