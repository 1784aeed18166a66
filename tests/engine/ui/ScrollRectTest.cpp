/*
 * Checks how dragging, overscroll, inertia and clamping move the content of a ScrollRect. Scripted
 * pointer input goes through the event system frame by frame, and the tests read the content's
 * anchored position. The content is 600 wide in a 200 wide view, so its x runs from 0 at the start
 * to -400 at the end.
 */
#include <gtest/gtest.h>

#include "engine/ui/RectMask2D.h"
#include "engine/ui/ScrollRect.h"
#include "tests/engine/ui/UiTestUtil.h"

using namespace Engine;
using namespace UiTest;

namespace {

class ScrollRectTest : public UiFixture {
protected:
    ScrollRect* scroll = nullptr;
    RectTransform* content = nullptr;
    void SetUp() override {
        // The base fixture creates root, so it has to run first.
        UiFixture::SetUp();
        UI::Image* view = ImageAt("view", root, {0, 0}, {200, 100});
        view->gameObject()->AddComponent<RectMask2D>();
        scroll = view->gameObject()->AddComponent<ScrollRect>();
        content = MakeRect("content", view->transform(), {0, 0}, {600, 100});
        // Anchor and pivot are both at the left middle, so an anchored x of 0 means that the left
        // edges line up.
        content->SetAnchors({0, 0.5f}, {0, 0.5f});
        content->SetPivot({0, 0.5f});
        content->SetAnchoredPosition({0, 0});
        scroll->SetContent(content);
        scroll->SetVertical(false);
    }
};

}  // namespace

TEST_F(ScrollRectTest, DragMovesTheContentAlongAllowedAxes) {
    Frame();
    EXPECT_NEAR(scroll->horizontalNormalizedPosition(), 0.0f, 1e-4f);
    // Without this the content could coast on after the release and miss the exact distance.
    scroll->SetInertia(false);
    ScriptedInput s;
    s.Drag(0, Screen({50, 0}), Screen({-50, 30}), 5);
    Run(s);
    // The drag starts where the pointer passed the drag threshold (after the first 20 pixel
    // step), so the content follows the remaining 80.
    EXPECT_NEAR(content->anchoredPosition().x, -80, 0.5f);
    EXPECT_NEAR(content->anchoredPosition().y, 0, 1e-4f);  // vertical is off
    // 80 of the 400 units of travel.
    EXPECT_NEAR(scroll->horizontalNormalizedPosition(), 0.2f, 1e-2f);
    scroll->SetHorizontalNormalizedPosition(1.0f);
    EXPECT_NEAR(content->anchoredPosition().x, -400, 1e-2f);
}

TEST_F(ScrollRectTest, ElasticOverscrollSpringsBack) {
    Frame();
    ScriptedInput s;
    // No release yet: the pointer stays down so the stretched state can be read, and a second
    // script lets go.
    s.Press(0, Screen({-50, 0})).Move(1, Screen({50, 0})).Move(2, Screen({150, 0}));
    s.Start();
    Frame(3);
    // 200 past the start: the rubber band shows less than that.
    const float over = content->anchoredPosition().x;
    EXPECT_GT(over, 0.0f);
    EXPECT_LT(over, 200.0f);
    ScriptedInput r;
    r.Release(0, Screen({150, 0}));
    r.Start();
    Frame(2);
    // A spring, not a jump: still out a couple of frames after the release.
    EXPECT_GT(content->anchoredPosition().x, 1.0f);
    // Together with the two frames above, 90 frames or 1.5 seconds are given for settling.
    Frame(88);
    EXPECT_NEAR(content->anchoredPosition().x, 0.0f, 0.5f);
}

TEST_F(ScrollRectTest, InertiaCoastsAndClampedStops) {
    Frame();
    ScriptedInput s;
    s.Drag(0, Screen({80, 0}), Screen({0, 0}), 4);
    s.Start();
    Frame(6);
    const float afterRelease = content->anchoredPosition().x;
    // Negative velocity means the content is moving left, as the pointer did.
    EXPECT_LT(scroll->velocity().x, 0.0f);
    Frame(10);
    EXPECT_LT(content->anchoredPosition().x, afterRelease);  // kept moving
    scroll->StopMovement();
    EXPECT_EQ(scroll->velocity(), Vector2::zero);

    scroll->SetMovementType(ScrollRect::MovementType::Clamped);
    ScriptedInput far;
    far.Drag(0, Screen({-90, 0}), Screen({90, 0}), 3);
    Run(far);
    // Dragging right brings the content back to its start, where it is held with no overscroll.
    EXPECT_NEAR(content->anchoredPosition().x, 0.0f, 1e-3f);
    ScriptedInput back;
    // One drag covers 180 pixels, less than the 400 of travel, so it takes several to reach the
    // far end.
    back.Drag(0, Screen({90, 0}), Screen({-90, 0}), 3);
    back.Start();
    Frame(6);
    ScriptedInput back2;
    back2.Drag(0, Screen({90, 0}), Screen({-90, 0}), 3);
    back2.Start();
    Frame(6);
    ScriptedInput back3;
    back3.Drag(0, Screen({90, 0}), Screen({-90, 0}), 3);
    Run(back3);
    // Leaves time for any coasting to run out before the end position is checked.
    Frame(30);
    EXPECT_NEAR(content->anchoredPosition().x, -400.0f, 1e-2f);
}
