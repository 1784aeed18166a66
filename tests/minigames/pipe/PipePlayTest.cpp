// A tile-rotation popup played to its end in a small book: a page action opens the popup scene,
// the tiles are turned upright by taps through the real pointer input, and the popup closes as
// completed.

#include <cmath>

#include "minigames/pipe/Pipe.h"
#include "minigames/pipe/PipePopup.h"
#include "tests/minigames/GamePlayFixture.h"

using namespace gameplay;

namespace {

using Strings = std::vector<std::string>;
using ZozuVeradi::Popups::Pipe::Piece;
using ZozuVeradi::Popups::Pipe::Pipe;

class PipePlayTest : public GamePlayTest {
protected:
    PipePlayTest() : GamePlayTest("pipe") {}
    void SetUp() override {
        GamePlayTest::SetUp();
        Pipe::SetRandomSeed(5);
    }
};

TEST_F(PipePlayTest, TurningEveryTileUprightClosesThePopupAsCompleted) {
    Value root = Root({ActionTable("Popup", 3001, {"scene", 7, "relations", Exits(9001, {"Complete", "Close"})})});
    Value& popupScene = root.AsMap()->Get("scenes").AsList()->at(6);
    popupScene.AsMap()->Set(Value("popup"), Value("pipe"));
    popupScene.AsMap()->Set(Value("columns"), Value(2));
    popupScene.AsMap()->Set(Value("rows"), Value(2));
    popupScene.AsMap()->Set(Value("width"), Value(800));
    popupScene.AsMap()->Set(Value("height"), Value(600));
    popupScene.AsMap()->Set(Value("nodes"), Value::List({Value::Map({"id", 71, "name", "Camera", "components",
                                                                     Value::Map({"camera", Value::NewMap()})})}));
    ASSERT_TRUE(Open(root));
    Scene* popup = SceneById(7);
    ASSERT_TRUE(popup);
    ASSERT_TRUE(dynamic_cast<Popups::PipePopup*>(popup->popup.Get()));
    UI::PopupButton* button = hud->popupButtons ? hud->popupButtons->Get(7) : nullptr;
    ASSERT_TRUE(button);
    auto* pipe = dynamic_cast<Pipe*>(canvases->pipe.Get());
    ASSERT_TRUE(pipe);

    A(3001)->Start();
    Settle();
    ASSERT_EQ(player_->GetCurrentPopup(), popup);
    ASSERT_TRUE(pipe->isActiveAndEnabled());
    ASSERT_EQ(pipe->pieces.size(), 4u);
    StepSeconds(2.5f);
    ASSERT_TRUE(pipe->interactable);
    // The board's canvas draws under the popup scene's own nodes.
    EXPECT_GT(popup->RendererSortingOrder(), 0);
    const int boardOrder = static_cast<Engine::Canvas*>(pipe->pipeCanvas.Get())->sortingOrder();
    EXPECT_LT(boardOrder, popup->RendererSortingOrder());
    EXPECT_GT(boardOrder, 0);

    int taps = 0;
    for (const auto& ref : pipe->pieces) {
        Piece* piece = ref.Get();
        const int quarters = static_cast<int>(std::lround(piece->transform()->localEulerAngles().z / 90.0f)) % 4;
        for (int k = quarters; k % 4 != 0; ++k) {
            TapOn(piece);
            ++taps;
            StepSeconds(0.4f);
            EXPECT_FALSE(piece->inAnimate);
        }
        if (quarters != 0) {
            EXPECT_TRUE(piece->valid);
        }
    }
    ASSERT_GT(taps, 0);  // this seed leaves something to turn
    Settle();
    EXPECT_FALSE(player_->GetCurrentPopup());
    EXPECT_TRUE(button->Passed());
    EXPECT_EQ(Notes(), (Strings{"9001:Complete", "9001:Close"}));
    // Switched off with the popup: the tiles are gone.
    EXPECT_FALSE(pipe->gameObject()->activeSelf());
    EXPECT_TRUE(pipe->pieces.empty());
}

}  // namespace
