/*
 * Checks a scrolling strip of page thumbnails: where the thumbnails lie, which pages get one, how
 * the strip follows drags and coasts, and how it reacts to page turns and reading modes. A test
 * builds a book around one panel, calls the panel's pointer handlers directly with screen points
 * computed from strip positions, and steps frames, since the strip moves in the frame update and
 * not in the handlers. Scroll positions are zero at the start and grow negative towards the far
 * end.
 */
#include "player/components/PagesPanelComponent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/physics/MeshCollider.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "player/actions/BaseAction.h"
#include "player/actions/ISwipeAction.h"
#include "tests/player/components/PagesPanelTestSupport.h"

using Engine::Vector2;
using Engine::Vector3;
using namespace pagespaneltest;

namespace {

// A swipe action that counts the gestures it was told to drop.
class CountingSwipe : public ZozuVeradi::Actions::BaseAction, public ZozuVeradi::Actions::ISwipeAction {
public:
    // Hands out the swipe interface, through which a holder of plain actions can reach StopSwipe.
    ISwipeAction* AsSwipeAction() override { return this; }
    // Reports itself active at all times, so a caller that looks only at running swipes does not
    // pass it over.
    bool IsActive() const override { return true; }
    void Swipe(Direction) override {}
    void StopSwipe() override { ++stops; }
    int stops = 0;
};

class PagesPanelComponentTest : public PagesPanelTest {
protected:
    // Pages 2..(1 + count), every one shown in both reading modes.
    static std::vector<Value> Pages(int count) {
        std::vector<Value> out;
        for (int i = 0; i < count; ++i) out.push_back(Page(2 + i));
        return out;
    }

    // Presses at local x = `from` on the strip, moves to `to` and lets go after one more frame.
    void Fling(float from, float to, bool release = true) {
        // Each handler call is followed by a frame so that the strip takes up the move. After the
        // release no frame runs, so coasting begins with the caller's next Frame. With `release`
        // false the drag stays open and the caller can go on with it.
        Engine::PointerEventData e;
        e.position = ScreenAt(from, 0);
        Panel()->OnBeginDrag(e);
        Frame();
        e.position = ScreenAt(to, 0);
        Panel()->OnDrag(e);
        Frame();
        if (release) Panel()->OnEndDrag(e);
    }

    // Flings the strip far towards its end and lets it come to rest there.
    float RestAtFarEnd() {
        // 500 units is further than the strips used here reach, so the range decides where it
        // stops; 600 frames are ten seconds for it to settle. The result is negative.
        Fling(0.0f, -500.0f);
        for (int i = 0; i < 600; ++i) Frame();
        return ScrollerX();
    }

    // Takes the world x of the left and right view edges at depth 20; the absolute value makes the
    // direction of the camera's axis irrelevant.
    float ViewWidth() const {
        const Vector3 a = HudCamera()->ViewportToWorldPoint(Vector3(0, 0, 20));
        const Vector3 b = HudCamera()->ViewportToWorldPoint(Vector3(1, 1, 20));
        return std::fabs(b.x - a.x);
    }
};

// Along the chosen axis the start is half the size plus the step, and the spacing is the whole
// size plus the step; the other axis stays 0. The panel's own `step` field holds this spacing, not
// the step from the table.
TEST_F(PagesPanelComponentTest, StepAndSizeGiveTheAxisTheStartAndTheSpacing) {
    struct Case {
        Vector2 size, step;
        bool horizontal;
        Vector2 start, spacing;
    };
    // The larger step by magnitude picks the axis, and a tie goes to vertical. First row: 4 / 2 +
    // 1 = 3 and 4 + 1 = 5. Second: 3 / 2 - 2 = -0.5 and 3 - 2 = 1. Last: |-3| > 1, so horizontal,
    // with 1 - 3 = -2 and 2 - 3 = -1, which runs the strip to the left.
    const Case cases[] = {
        {{4, 3}, {1, 0.5f}, true, {3, 0}, {5, 0}},
        {{4, 3}, {0, -2}, false, {0, -0.5f}, {0, 1}},
        {{2, 2}, {1, 1}, false, {0, 2}, {0, 3}},
        {{2, 2}, {-3, 1}, true, {-2, 0}, {-1, 0}},
    };
    for (const Case& c : cases) {
        BuildBook(Pages(3), Strip(c.size, c.step));
        PagesPanelComponent* p = Panel();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->horizontal, c.horizontal);
        EXPECT_NEAR(p->start.x, c.start.x, 1e-5f);
        EXPECT_NEAR(p->start.y, c.start.y, 1e-5f);
        EXPECT_NEAR(p->step.x, c.spacing.x, 1e-5f);
        EXPECT_NEAR(p->step.y, c.spacing.y, 1e-5f);
        ASSERT_EQ(p->items.size(), 3u);
        for (int k = 0; k < 3; ++k) {
            const Vector3 at = p->items[k]->transform()->localPosition();
            EXPECT_NEAR(at.x, c.start.x + c.spacing.x * k, 1e-5f);
            EXPECT_NEAR(at.y, c.start.y + c.spacing.y * k, 1e-5f);
            EXPECT_EQ(p->items[k]->gameObject()->name(), "Scene-" + std::to_string(2 + k));
            EXPECT_EQ(p->items[k]->transform()->parent(), p->scroller.Get());
        }
        // Each case builds a whole book, so the old one is destroyed and given a frame to go
        // before the next is made.
        Engine::Destroy(project->gameObject());
        Frame();
    }
}

// Page 3 is left out for lack of a thumbnail, pages 4 to 7 for their type although they have one.
// The default type, scene2d and scene3d remain.
TEST_F(PagesPanelComponentTest, OnlyPageTypesWithAThumbnailGetOne) {
    BuildBook({Page(2), Page(3, "ALL", false), Page(4, "ALL", true, "hud"), Page(5, "ALL", true, "popup"),
               Page(6, "ALL", true, "contents"), Page(7, "ALL", true, "mainmenu"), Page(8, "ALL", true, "scene2d"),
               Page(9, "ALL", true, "scene3d")},
              Strip({4, 3}, {1, 0}));
    std::vector<int> ids;
    for (const auto& r : Panel()->items) ids.push_back(r->sceneId);
    EXPECT_EQ(ids, (std::vector<int>{2, 8, 9}));
}

// The strip is horizontal, so only the width is extended: the cap of 100 wins over 200, giving 4 +
// 2 + 100 = 106. The height is just the thumbnail and its margin, 3 + 2 = 5.
TEST_F(PagesPanelComponentTest, TheColliderReachesAlongTheStripAndListensWhileShown) {
    std::vector<Value> pages = Pages(10);
    BuildBook(pages, Strip({4, 3}, {1, 0}));
    Engine::MeshCollider* collider = Panel()->GetCollider();
    ASSERT_NE(collider, nullptr);
    EXPECT_TRUE(collider->enabled());
    const Engine::Bounds b = Panel()->colliderMesh->bounds();
    // min(100, 5 x 2 x 20) wide beyond the thumbnail and its margin.
    EXPECT_NEAR(b.size().x, 4 + 2 + 100, 1e-3f);
    EXPECT_NEAR(b.size().y, 3 + 2, 1e-3f);
}

// The lit state lives in two places, the item's flag and the material's _Active value, and both
// have to follow. The old page's item must go dark as well as the new one lighting up.
TEST_F(PagesPanelComponentTest, TheCurrentPageIsLitAfterEveryPageTurn) {
    BuildBook(Pages(3), Strip({4, 3}, {1, 0}));
    EXPECT_TRUE(ItemOf(2)->Active());
    EXPECT_FALSE(ItemOf(3)->Active());
    EXPECT_EQ(ItemOf(2)->material->GetFloat("_Active"), 1.0f);

    Show(project->GetScene(3));
    Frame();
    EXPECT_FALSE(ItemOf(2)->Active());
    EXPECT_TRUE(ItemOf(3)->Active());
    EXPECT_EQ(ItemOf(2)->material->GetFloat("_Active"), 0.0f);
    EXPECT_EQ(ItemOf(3)->material->GetFloat("_Active"), 1.0f);
    EXPECT_EQ(Panel()->currentScene.Get(), project->GetScene(3));
}

TEST_F(PagesPanelComponentTest, AReadingModeChangeHidesExcludedPagesAndClosesTheGaps) {
    // With size 4 and step 1 the slots lie at x = 3, 8 and 13. Page 4 has no slot at first, so
    // page 5 is third and sits at 13, not at 18.
    BuildBook({Page(2), Page(3, "READ_TO_ME"), Page(4, "READ_MYSELF"), Page(5)}, Strip({4, 3}, {1, 0}));
    EXPECT_EQ(ShownIds(), (std::vector<int>{2, 3, 5}));
    EXPECT_NEAR(ItemOf(5)->transform()->localPosition().x, 3 + 5 * 2, 1e-5f);

    player->readMyself = true;
    project->UpdatePages();
    // UpdatePages only marks the panel; the new layout is made in the next frame. Page 4 then
    // takes the slot at 8 that page 3 has left.
    EXPECT_TRUE(Panel()->updateRequired);
    Frame();
    EXPECT_FALSE(Panel()->updateRequired);
    EXPECT_EQ(ShownIds(), (std::vector<int>{2, 4, 5}));
    EXPECT_NEAR(ItemOf(2)->transform()->localPosition().x, 3, 1e-5f);
    EXPECT_NEAR(ItemOf(4)->transform()->localPosition().x, 3 + 5, 1e-5f);
    EXPECT_NEAR(ItemOf(5)->transform()->localPosition().x, 3 + 5 * 2, 1e-5f);
    EXPECT_EQ(Panel()->ShownCount(), 3);
}

TEST_F(PagesPanelComponentTest, TheScrollRangeCountsOnlyTheThumbnailsShown) {
    // Thirty pages, every other one left out in the read-myself mode.
    std::vector<Value> pages;
    // Odd i are left out in the read-myself mode, so 15 of the 30 pages remain.
    for (int i = 0; i < 30; ++i) pages.push_back(Page(2 + i, i % 2 ? "READ_TO_ME" : "ALL"));
    BuildBook(pages, Strip({4, 3}, {1, 0}));
    // Fifteen thumbnails span 14 spacings of 5 = 70 units. If the view were wider, the shorter
    // strip would not need to scroll and the difference measured below would mean nothing.
    ASSERT_LT(ViewWidth(), 5.0f * 14.0f) << "the strip must be longer than the view in both modes";
    const float allShown = RestAtFarEnd();

    player->readMyself = true;
    project->UpdatePages();
    Frame();
    // Drags 1000 units the other way, well past the start, so that the second measurement begins
    // at 0 and not at the old far end.
    Fling(-500.0f, 500.0f);
    for (int i = 0; i < 600; ++i) Frame();
    EXPECT_NEAR(ScrollerX(), 0.0f, 1e-3f);
    const float halfShown = RestAtFarEnd();
    // Fifteen thumbnails fewer: the far end comes fifteen steps nearer.
    EXPECT_NEAR(halfShown - allShown, 15 * 5.0f, 1e-2f);
    EXPECT_LT(halfShown, 0.0f);
}

TEST_F(PagesPanelComponentTest, ReleasingCoastsOnWithTheLastMoveAndStopsInRange) {
    BuildBook(Pages(40), Strip({4, 3}, {1, 0}));
    // The drag is kept open so that one small move can follow the large one. The last move is then
    // 1 and not 10, and that one sets the coasting; a last move of 10 would carry the strip 40
    // further.
    Fling(0.0f, -10.0f, false);
    Engine::PointerEventData e;
    e.position = ScreenAt(-11.0f, 0);
    Panel()->OnDrag(e);
    Frame();
    EXPECT_NEAR(ScrollerX(), -11.0f, 1e-3f);
    Panel()->OnEndDrag(e);
    for (int i = 0; i < 600; ++i) Frame();
    // 1 x (0.8 + 0.64 + ...) = 4 more.
    EXPECT_NEAR(ScrollerX(), -15.0f, 1e-2f);

    // Past the start end it comes back to the start.
    Fling(-15.0f, 5.0f);
    for (int i = 0; i < 600; ++i) Frame();
    EXPECT_NEAR(ScrollerX(), 0.0f, 1e-3f);
}

// A 0.5 s frame is as long as 30 ordinary ones. An easing share that grows with the frame time
// would pass 1 and throw the strip beyond its target, so it has to land exactly on it.
TEST_F(PagesPanelComponentTest, ALongFrameLandsOnTheTargetInsteadOfOvershooting) {
    BuildBook(Pages(40), Strip({4, 3}, {1, 0}));
    Fling(0.0f, -10.0f);
    const float before = ScrollerX();
    Frame(0.5f);
    const float target = Panel()->scrollTargetPosition.x;
    // The release left the strip coasting, so the target has moved on past the place where the
    // drag ended.
    EXPECT_LT(target, before);
    EXPECT_NEAR(ScrollerX(), target, 1e-4f);
    for (int i = 0; i < 5; ++i) {
        // Repeated two-second frames would make any overshoot grow from step to step; the strip
        // must keep to its target and to the start side of the range.
        Frame(2.0f);
        EXPECT_LE(ScrollerX(), 0.0f);
        EXPECT_NEAR(ScrollerX(), Panel()->scrollTargetPosition.x, 1e-4f);
    }
    EXPECT_TRUE(std::isfinite(ScrollerX()));
}

TEST_F(PagesPanelComponentTest, OvershootIsHalvedAndANewDragStartsWhereTheStripShows) {
    BuildBook(Pages(40), Strip({4, 3}, {1, 0}));
    // Dragging 6 past the start shows only 3. The drag stays open so that the halved offset can be
    // read before the strip springs back.
    Fling(0.0f, 6.0f, false);
    EXPECT_NEAR(ScrollerX(), 3.0f, 1e-3f);
    Engine::PointerEventData e;
    e.position = ScreenAt(6.0f, 0);
    Panel()->OnEndDrag(e);
    Frame();
    // Begin again right away from where it shows: no jump.
    const float shown = ScrollerX();
    ASSERT_GT(shown, 0.0f);
    // The new drag begins and continues at the same pointer position, so its movement is zero and
    // the strip must stay put. Taking the shown offset as a raw one and halving it again would
    // jump, for example from 3 to 1.5.
    e.position = ScreenAt(0.0f, 0);
    Panel()->OnBeginDrag(e);
    Panel()->OnDrag(e);
    Frame();
    EXPECT_NEAR(ScrollerX(), shown, 1e-3f);
}

TEST_F(PagesPanelComponentTest, ADragOnASceneWithoutACameraIsIgnored) {
    BuildBook(Pages(10), Strip({4, 3}, {1, 0}), false);
    Engine::PointerEventData e;
    // Plain screen pixels. The 400-pixel move would scroll a strip that had a camera; here the
    // begin is refused, and the drag and end that follow must not start a scroll either.
    e.position = Vector2(500, 250);
    Panel()->OnBeginDrag(e);
    EXPECT_FALSE(Panel()->scrolling);
    e.position = Vector2(100, 250);
    Panel()->OnDrag(e);
    Frame();
    Panel()->OnEndDrag(e);
    Frame();
    EXPECT_FALSE(Panel()->scrolling);
    EXPECT_EQ(ScrollerX(), 0.0f);
    EXPECT_EQ(ScrollerY(), 0.0f);
}

TEST_F(PagesPanelComponentTest, BeginningADragStopsTheSwipesOfBothScenes) {
    BuildBook(Pages(3), Strip({4, 3}, {1, 0}));
    // The test keeps its own shared pointers so that it can read the counters after handing the
    // actions to the scenes. One goes to the HUD scene, the other to page 2, the current page;
    // each must be stopped exactly once.
    auto onHud = std::make_shared<CountingSwipe>();
    auto onPage = std::make_shared<CountingSwipe>();
    project->GetScene(kHud)->allSceneActions.push_back(onHud);
    project->GetScene(2)->allSceneActions.push_back(onPage);
    Engine::PointerEventData e;
    e.position = ScreenAt(0, 0);
    Panel()->OnBeginDrag(e);
    EXPECT_EQ(onHud->stops, 1);
    EXPECT_EQ(onPage->stops, 1);
}

TEST_F(PagesPanelComponentTest, AnAnchoredPanelMovesOutwardOnAWideScreen) {
    // The screen is set to twice as wide as high before any book is built, so the placement made
    // during the build already uses it.
    Engine::Screen::SetResolution(2000, 1000);
    struct Case {
        float x, expected;
    };
    // Both panels move 3.25 away from the centre, each towards its own side; the height does not
    // change.
    const Case cases[] = {{10.0f, 13.25f}, {-10.0f, -13.25f}};
    for (const Case& c : cases) {
        Value table = Strip({4, 3}, {1, 0});
        table.AsMap()->Set("anchored", true);
        BuildBook(Pages(2), table, true, Vector3(c.x, 1, 0));
        EXPECT_NEAR(Panel()->transform()->position().x, c.expected, 1e-3f);
        EXPECT_NEAR(Panel()->transform()->position().y, 1.0f, 1e-5f);
        // A second reset starts again from the node's own place.
        project->GetNode(kPanelNode)->Reset();
        // A shift added to the already shifted place would give 16.5 here.
        EXPECT_NEAR(Panel()->transform()->position().x, c.expected, 1e-3f);
        Engine::Destroy(project->gameObject());
        Frame();
    }
}

TEST_F(PagesPanelComponentTest, TheSortingOrderReachesTheThumbnailsWhichAreTouchedFirst) {
    BuildBook(Pages(2), Strip({4, 3}, {1, 0}));
    PagesPanelComponent* p = Panel();
    // The two orders are separate: the panel's 7 becomes 8 on the thumbnails, one above the panel
    // so that they win a touch, while the renderer order 9 reaches their mesh renderers unchanged.
    p->SetSortingOrder(7);
    p->SetRendererSortingOrder(9);
    // Without a renderer the panel's touch priority is its sorting order.
    EXPECT_EQ(p->RendererSortingOrder(), 7);
    EXPECT_EQ(p->GetSortingOrder(), 7);
    EXPECT_EQ(ItemOf(2)->GetSortingOrder(), 8);
    EXPECT_EQ(ItemOf(2)->meshRenderer->sortingOrder(), 9);
    // The thumbnail belongs to the scene that holds the panel, not to page 2, which it stands for.
    EXPECT_EQ(ItemOf(2)->GetScene(), project->GetScene(kHud));
}

}  // namespace
