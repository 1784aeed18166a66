/*
 * Tests a paging scroll view and its scrollbar with scripted pointer input and with direct calls,
 * advancing frames in between. A Strip builds the view under test and counts its start, end and
 * centring events, and many checks compare the x of its content. The groups cover drags handed to
 * an enclosing view, settling on a page after a fling, paging and tweened scrolls that disable the
 * view while they run, and the two-way link between view and bar.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "foundation/widgets/CustomScrollRect.h"
#include "tests/engine/ui/UiTestUtil.h"

using namespace Engine;
using namespace UiTest;
using Widgets::CustomScrollRect;

namespace {

// A horizontal strip of four 200-unit pages in a 200 x 100 view whose left edge is its
// origin, so a page rests when the content's anchored x is minus its own x.
struct Strip {
    CustomScrollRect* scroll = nullptr;
    RectTransform* view = nullptr;
    RectTransform* content = nullptr;
    int starts = 0, ends = 0, centred = -1;

    void Build(Transform* parent, Vector2 at, float contentWidth = 800, int pages = 4) {
        UI::Image* image = ImageAt("strip", parent, at, {200, 100});
        view = dynamic_cast<RectTransform*>(image->transform());
        // With the pivot on the left edge, `at` places that edge: x -100 and a width of 200 span
        // -100 to 100, with the canvas centre inside.
        view->SetPivot({0, 0.5f});
        scroll = view->gameObject()->AddComponent<CustomScrollRect>();
        content = MakeRect("strip-content", view, {0, 0}, {contentWidth, 400});
        content->SetAnchors({0, 0.5f}, {0, 0.5f});
        content->SetPivot({0, 0.5f});
        // Set once more after anchors and pivot, because an anchored position is measured between
        // those two and means another place once they change.
        content->SetAnchoredPosition({0, 0});
        for (int i = 0; i < pages; ++i) {
            RectTransform* page = MakeRect("page", content, {200.0f * i, 0}, {200, 100});
            page->SetAnchors({0, 0.5f}, {0, 0.5f});
            page->SetPivot({0, 0.5f});
            page->SetAnchoredPosition({200.0f * i, 0});
        }
        scroll->SetContent(content);
        // A Strip can't be copied or moved after Build, because the listeners hold a pointer to
        // it.
        scroll->onScrollStart().Add([this] { ++starts; });
        scroll->onScrollEnd().Add([this] { ++ends; });
        scroll->onCenterOnChild().Add([this](int i) { centred = i; });
    }
    float x() const { return content->anchoredPosition().x; }
    void SetX(float v) { content->SetAnchoredPosition({v, content->anchoredPosition().y}); }
};

class CustomScrollRectTest : public UiFixture {
protected:
    Strip strip;
    void SetUp() override {
        UiFixture::SetUp();
        strip.Build(root, {-100, 0});
        strip.scroll->SetVertical(false);
        // Settling on a page is switched on here and not in Strip::Build, so the nested and
        // scrollbar tests can leave the content between pages.
        strip.scroll->SetCenterOnChild(true);
        Frame();
    }
};

// An outer scroll view (300 tall, 900 x 900 content) holding a strip whose view covers the
// canvas centre.
class NestedScrollTest : public UiFixture {
protected:
    CustomScrollRect* outer = nullptr;
    RectTransform* outerContent = nullptr;
    Strip inner;
    int outerStarts = 0, outerEnds = 0;
    void SetUp() override {
        UiFixture::SetUp();
        UI::Image* view = ImageAt("outer", root, {0, 0}, {200, 300});
        outer = view->gameObject()->AddComponent<CustomScrollRect>();
        outerContent = MakeRect("outer-content", view->transform(), {0, 0}, {900, 900});
        outerContent->SetAnchors({0.5f, 1}, {0.5f, 1});
        outerContent->SetPivot({0.5f, 1});
        outerContent->SetAnchoredPosition({0, 0});
        outer->SetContent(outerContent);
        // Without inertia the content moves with the pointer alone, so nothing drifts on after a
        // release and blurs which view took the drag.
        outer->SetInertia(false);
        outer->onScrollStart().Add([this] { ++outerStarts; });
        outer->onScrollEnd().Add([this] { ++outerEnds; });
        // The strip's view must sit at the canvas centre: 150 below the outer content's top.
        GameObject* holder = GameObject::Create<RectTransform>("holder", outerContent);
        auto* h = dynamic_cast<RectTransform*>(holder->transform());
        h->SetAnchors({0.5f, 1}, {0.5f, 1});
        h->SetSizeDelta({0, 0});
        h->SetAnchoredPosition({0, -150});
        inner.Build(h, {-100, 0});
        inner.scroll->SetInertia(false);
    }
};

}  // namespace

// One row of the hand-over table: the axes open in both views, whether the strip has content, the
// drag, and whether the outer view must take it.
struct HandOverCase {
    const char* name;
    bool innerH, innerV, outerH, outerV;
    bool innerHasContent;
    Vector2 drag;  // canvas units, from the centre
    bool toOuter;
};

// The larger component of the drag picks the axis, and a tie counts as vertical: (-80, 80) leaves
// the horizontal strip but stays with the vertical one, while (-100, 40) stays with the horizontal
// one. The strip keeps a drag along its own axis unless it has no content; then even a sideways
// drag goes out.
TEST_F(NestedScrollTest, DragsAcrossTheInnerAxisGoToTheOuterView) {
    const HandOverCase cases[] = {
        {"horizontal strip, sideways drag", true, false, false, true, true, {-100, 0}, false},
        {"horizontal strip, upward drag", true, false, false, true, true, {0, 100}, true},
        {"horizontal strip, diagonal drag", true, false, true, true, true, {-80, 80}, true},
        {"horizontal strip, mostly sideways", true, false, true, true, true, {-100, 40}, false},
        {"vertical strip, upward drag", false, true, true, false, true, {0, 100}, false},
        {"vertical strip, sideways drag", false, true, true, false, true, {-100, 0}, true},
        {"vertical strip, diagonal drag", false, true, true, true, true, {-80, 80}, false},
        {"strip without content", true, false, true, true, false, {-100, 0}, true},
    };
    for (const HandOverCase& c : cases) {
        SCOPED_TRACE(c.name);
        inner.scroll->SetHorizontal(c.innerH);
        inner.scroll->SetVertical(c.innerV);
        inner.scroll->SetContent(c.innerHasContent ? inner.content : nullptr);
        outer->SetHorizontal(c.outerH);
        outer->SetVertical(c.outerV);
        inner.content->SetAnchoredPosition({0, 0});
        outerContent->SetAnchoredPosition({0, 0});
        inner.starts = inner.ends = outerStarts = outerEnds = 0;
        Frame();
        // Centring the path on the origin keeps it over the strip: (-100, 0) runs from (50, 0) to
        // (-50, 0).
        const Vector2 from = -c.drag * 0.5f, to = c.drag * 0.5f;
        ScriptedInput s;
        s.Drag(0, Screen(from), Screen(to), 5);
        Run(s);
        const Vector2 innerMoved = inner.content->anchoredPosition();
        const Vector2 outerMoved = outerContent->anchoredPosition();
        EXPECT_EQ(inner.scroll->useParent(), c.toOuter);
        if (c.toOuter) {
            EXPECT_GT(outerMoved.magnitude(), 30.0f);
            EXPECT_LT(innerMoved.magnitude(), 1e-3f);
            EXPECT_EQ(outerStarts, 1);
            EXPECT_EQ(outerEnds, 1);
            // A strip that hands its drag over must not report a start of its own, or a listener
            // would see two views scrolling.
            EXPECT_EQ(inner.starts, 0);
        } else {
            EXPECT_GT(innerMoved.magnitude(), 30.0f);
            EXPECT_LT(outerMoved.magnitude(), 1e-3f);
            EXPECT_EQ(inner.starts, 1);
            EXPECT_EQ(inner.ends, 1);
            EXPECT_EQ(outerStarts, 0);
        }
    }
}

TEST_F(NestedScrollTest, TheParentIsTheNearestEnclosingScrollViewAndEachDragDecidesAfresh) {
    Frame();
    EXPECT_EQ(inner.scroll->parentScroll(), outer);
    EXPECT_EQ(outer->parentScroll(), nullptr);
    inner.scroll->SetVertical(false);
    outer->SetHorizontal(false);
    ScriptedInput up;
    up.Drag(0, Screen({0, -50}), Screen({0, 50}), 5);
    Run(up);
    EXPECT_TRUE(inner.scroll->useParent());
    EXPECT_GT(outerContent->anchoredPosition().y, 30.0f);
    outerContent->SetAnchoredPosition({0, 0});  // the strip back under the pointer
    Frame();
    ScriptedInput side;
    side.Drag(0, Screen({50, 0}), Screen({-50, 0}), 5);
    Run(side);
    EXPECT_FALSE(inner.scroll->useParent());
    EXPECT_LT(inner.x(), -30.0f);
    // A press zeroes the velocity of both views.
    outer->SetVelocity({0, 50});
    inner.scroll->SetVelocity({50, 0});
    ScriptedInput press;
    press.Press(0, Screen({0, 0})).Release(1, Screen({0, 0}));
    press.Start();
    Frame(1);
    EXPECT_EQ(outer->velocity(), Vector2::zero);
    EXPECT_EQ(inner.scroll->velocity(), Vector2::zero);
    Frame(2);
}

// The distance d is the rest position minus the current x. From -250 page 1 is nearer (d = 50)
// than page 2 (d = -150), yet a velocity of -500 picks page 2. From -120 with +500 page 0 wins (d
// = 120) over the nearer page 1 (d = -80). Without velocity the nearest wins regardless of side.
TEST_F(CustomScrollRectTest, SettlesOnTheChildTheVelocityPointsTo) {
    struct Case {
        float start, velocity, rest;
        int child;
    };
    // From -330 the pages are 330, 130, -70 and -270 away from rest.
    const Case cases[] = {
        {-330, 0, -400, 2},     // nearest
        {-330, 500, -200, 1},   // moving right: nearest with d > 0
        {-330, -500, -400, 2},  // moving left: nearest with d < 0
        {-250, -500, -400, 2},  // nearer page behind the motion is passed over
        {-120, 500, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start + c.velocity);
        strip.SetX(c.start);
        strip.scroll->SetVelocity({c.velocity, 0});
        strip.centred = -1;
        Frame(120);
        EXPECT_NEAR(strip.x(), c.rest, 1e-3f);
        EXPECT_EQ(strip.centred, c.child);
        EXPECT_EQ(strip.scroll->velocity(), Vector2::zero);
    }
}

TEST_F(CustomScrollRectTest, ASlowFlingPicksNoChild) {
    // Speeds of up to 1 in either direction, yet not zero, give an offset of 0 and report no page,
    // unlike a view at rest, which picks the nearest.
    for (float v : {0.5f, -1.0f, 1.0f}) {
        SCOPED_TRACE(v);
        strip.SetX(-330);
        strip.scroll->SetVelocity({v, 0});
        strip.centred = -1;
        const Vector2 offset = strip.scroll->CalculateChildOffset();
        EXPECT_EQ(offset.x, 0.0f);
        EXPECT_EQ(strip.centred, -1);
    }
}

TEST_F(CustomScrollRectTest, SmallOffsetsSnapAtOnceLargerOnesSpring) {
    struct Case {
        float start;
        bool snaps;
    };
    // The limit lies between 2 and 2.5 units from the rest position -200: offsets of 1.5 and 2
    // snap, 2.5 and 4 don't.
    const Case cases[] = {{-201.5f, true}, {-198.0f, true}, {-202.5f, false}, {-196.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        strip.SetX(c.start);
        strip.scroll->StopMovement();
        Frame();
        if (c.snaps) EXPECT_EQ(strip.x(), -200.0f);
        else EXPECT_GT(std::fabs(strip.x() + 200.0f), 1e-3f);
        Frame(120);
        EXPECT_NEAR(strip.x(), -200.0f, 1e-3f);
    }
}

TEST_F(CustomScrollRectTest, AFlingToTheRightRestsOnTheNextChildInItsDirection) {
    strip.SetX(-400);
    Frame();
    ScriptedInput s;
    s.Drag(0, Screen({-100, 0}), Screen({0, 0}), 5);
    s.Start();
    Frame(6);
    // Still nearer page 2 (at -400) than page 1, but moving right.
    EXPECT_LT(strip.x(), -300.0f);
    EXPECT_GT(strip.x(), -340.0f);
    EXPECT_GT(strip.scroll->velocity().x, 1.0f);
    Frame(120);
    EXPECT_NEAR(strip.x(), -200.0f, 1e-3f);
    EXPECT_EQ(strip.centred, 1);
}

// A page has to be more than 128 units away to be scrolled to. From -500 the next page at -600 is
// only 100 away and nothing happens; from -271 page 2 at -400 is 129 away and the jump runs. An
// index outside 0 to 3 is refused. A refused call returns false, raises no start and leaves the
// view enabled.
TEST_F(CustomScrollRectTest, PagingMovesOnlyPastTheThreshold) {
    struct Case {
        const char* name;
        float start;
        int op;  // 0 next, 1 previous, 2 jump to `index`
        int index;
        bool moves;
        float rest;
    };
    const Case cases[] = {
        {"next from page 0", 0, 0, 0, true, -200},
        {"next from page 2", -400, 0, 0, true, -600},
        {"next within 128 of its place", -500, 0, 0, false, -500},
        {"previous from page 0", 0, 1, 0, false, 0},
        {"previous from page 2", -400, 1, 0, true, -200},
        {"previous near the end", -100, 1, 0, false, -100},
        {"jump to the last page", 0, 2, 3, true, -600},
        {"jump past the last page", 0, 2, 4, false, 0},
        {"jump to a negative index", 0, 2, -1, false, 0},
        {"jump to a page 100 away", -100, 2, 0, false, -100},
        {"jump to a page 129 away", -271, 2, 2, true, -400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        strip.SetX(c.start);
        strip.scroll->StopMovement();
        const int starts = strip.starts, ends = strip.ends;
        bool moved = false;
        if (c.op == 0) moved = strip.scroll->ScrollNext();
        else if (c.op == 1) moved = strip.scroll->ScrollPrevious();
        else moved = strip.scroll->ScrollTo(c.index);
        EXPECT_EQ(moved, c.moves);
        EXPECT_EQ(strip.starts - starts, c.moves ? 1 : 0);
        if (c.op == 2) {
            // A jump happens inside the call; the ease ends a hair short and the next
            // frame settles the rest.
            EXPECT_NEAR(strip.x(), c.rest, 1.0f);
            if (c.moves) Frame();
            // A refused jump must leave x exactly as it was, hence the tolerance of zero.
            EXPECT_NEAR(strip.x(), c.rest, c.moves ? 1e-3f : 0.0f);
            EXPECT_EQ(strip.ends - ends, c.moves ? 1 : 0);
        } else if (c.moves) {
            // Next and previous run as a tween, so right after the call the view is off and the
            // tween is tracked; 70 frames outlast it, and both are back to normal afterwards.
            EXPECT_FALSE(strip.scroll->enabled());
            EXPECT_NE(strip.scroll->scrollTween(), nullptr);
            Frame(70);
            EXPECT_NEAR(strip.x(), c.rest, 1e-3f);
        }
        EXPECT_TRUE(strip.scroll->enabled());
        EXPECT_EQ(strip.scroll->scrollTween(), nullptr);
    }
}

TEST_F(CustomScrollRectTest, PagingNeedsCentringContentAndTheHorizontalAxis) {
    strip.scroll->SetCenterOnChild(false);
    EXPECT_FALSE(strip.scroll->ScrollNext());
    EXPECT_FALSE(strip.scroll->ScrollTo(3));
    strip.scroll->SetCenterOnChild(true);
    strip.scroll->SetHorizontal(false);
    EXPECT_FALSE(strip.scroll->ScrollNext());
    strip.scroll->SetHorizontal(true);
    // From x = 0 the next page is 200 away, so the success here shows that the switches, not the
    // distance, caused the refusals above.
    EXPECT_TRUE(strip.scroll->ScrollNext());
}

TEST_F(CustomScrollRectTest, AnimatedScrollEasesToTheTargetWithTheViewDisabled) {
    std::vector<Vector2> targets;
    strip.scroll->onScrollTo().Add([&](Vector2 v) { targets.push_back(v); });
    auto tween = strip.scroll->ScrollTo(-400, 0, 1.0f);
    ASSERT_NE(tween, nullptr);
    EXPECT_EQ(strip.scroll->scrollTween(), tween);
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0], Vector2(-400, 0));
    EXPECT_EQ(strip.starts, 1);
    EXPECT_FALSE(strip.scroll->enabled());
    // Ten frames are a sixth of the second the scroll takes; linear motion would be near -67 by
    // then.
    Frame(10);
    // Ease-out: well past a linear sixth after a sixth of the time.
    EXPECT_LT(strip.x(), -250.0f);
    EXPECT_GT(strip.x(), -400.0f);
    Frame(60);
    EXPECT_NEAR(strip.x(), -400.0f, 1e-3f);
    EXPECT_EQ(strip.centred, 2);
    EXPECT_EQ(strip.ends, 1);
    EXPECT_TRUE(strip.scroll->enabled());
    EXPECT_EQ(strip.scroll->scrollTween(), nullptr);
}

// A scroll puts back the enabled state it found. One that begins while another has the view off
// must not take that as the state to restore, or the view would stay off for good.
TEST_F(CustomScrollRectTest, OverlappingScrollsLeaveTheViewEnabled) {
    struct Case {
        const char* name;
        bool firstIsAdd, secondIsAdd;
    };
    const Case cases[] = {
        {"scroll then scroll", false, false},
        {"scroll then add", false, true},  // the add ends first
        {"add then scroll", true, false},  // the add ends first
        {"add then add", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        strip.SetX(0);
        strip.starts = strip.ends = 0;
        Frame();
        auto start = [&](bool add) { add ? strip.scroll->AddScroll(-200, 0) : strip.scroll->ScrollTo(-400, 0, 1.0f); };
        start(c.firstIsAdd);
        Frame(3);
        start(c.secondIsAdd);
        // Leaves the loop at the first re-enabling; the 90 frames after it let a scroll that is
        // still running finish, so the checks see the final state.
        for (int i = 0; i < 90 && !strip.scroll->enabled(); ++i) Frame();
        Frame(90);
        EXPECT_TRUE(strip.scroll->enabled());
        EXPECT_EQ(strip.starts, 2);
        EXPECT_EQ(strip.ends, 2);
        EXPECT_EQ(strip.scroll->scrollTween(), nullptr);
    }
}

TEST_F(CustomScrollRectTest, ASecondScrollToStopsTheFirstWithItsEndHandling) {
    strip.scroll->ScrollTo(-600, 0, 1.0f);
    Frame(5);
    EXPECT_EQ(strip.ends, 0);
    bool enabledAtFirstEnd = false;
    strip.scroll->onScrollEnd().Add([&] { enabledAtFirstEnd = strip.scroll->enabled(); });
    auto second = strip.scroll->ScrollTo(-200, 0, 1.0f);
    // The first scroll is ended inside the second ScrollTo: the view is on again by the time the
    // listener runs, and then goes off for the second scroll.
    EXPECT_EQ(strip.ends, 1);
    EXPECT_TRUE(enabledAtFirstEnd);
    EXPECT_FALSE(strip.scroll->enabled());
    EXPECT_EQ(strip.scroll->scrollTween(), second);
    Frame(70);
    EXPECT_NEAR(strip.x(), -200.0f, 1e-3f);
    EXPECT_TRUE(strip.scroll->enabled());
}

TEST_F(CustomScrollRectTest, AScrollRestoresADisabledViewAsDisabled) {
    strip.scroll->SetEnabled(false);
    strip.scroll->ScrollTo(-200, 0, 0.0f);
    // Zero duration finishes inside the call. No frame runs here to settle the small remainder of
    // the ease, so the tolerance is a whole unit.
    EXPECT_NEAR(strip.x(), -200.0f, 1.0f);
    EXPECT_FALSE(strip.scroll->enabled());
    EXPECT_EQ(strip.ends, 1);
    EXPECT_EQ(strip.scroll->scrollTween(), nullptr);
}

TEST_F(CustomScrollRectTest, AddScrollMovesByTheGivenAmountAndEndsBeforeReenabling) {
    strip.SetX(-200);
    // Starts as true so that only a call of the listener can make it false. AddScroll reports its
    // end before it re-enables the view, the reverse of ScrollTo's order.
    bool enabledAtEnd = true;
    strip.scroll->onScrollEnd().Add([&] { enabledAtEnd = strip.scroll->enabled(); });
    auto tween = strip.scroll->AddScroll(-200, 0);
    EXPECT_EQ(strip.scroll->scrollTween(), nullptr);  // not the tracked scroll
    Frame(20);
    EXPECT_NEAR(strip.x(), -400.0f, 1e-3f);
    EXPECT_FALSE(enabledAtEnd);
    EXPECT_TRUE(strip.scroll->enabled());
}

TEST_F(CustomScrollRectTest, AxesOnWhichTheContentFitsAreOff) {
    Strip narrow;
    // Content of 150 units in a view of 200 has nothing to scroll sideways; the vertical axis is
    // off through its own setting.
    narrow.Build(root, {-100, 150}, 150, 1);
    narrow.scroll->SetVertical(false);
    narrow.scroll->SetDisableIfFits(true);
    narrow.scroll->SetEnabled(false);
    narrow.scroll->SetEnabled(true);
    Frame();
    EXPECT_FALSE(narrow.scroll->horizontalEnabled());
    EXPECT_FALSE(narrow.scroll->verticalEnabled());
    EXPECT_FALSE(narrow.scroll->ScrollBarsVisible());
    ScriptedInput s;
    s.Drag(0, Screen({50, 150}), Screen({-50, 150}), 5);
    Run(s);
    EXPECT_EQ(narrow.x(), 0.0f);
    // The wide strip keeps both axes and its bars.
    strip.scroll->SetDisableIfFits(true);
    Frame();
    EXPECT_TRUE(strip.scroll->horizontalEnabled());
    EXPECT_TRUE(strip.scroll->ScrollBarsVisible());
}

namespace {

// A strip without inertia or page centring, tied to a bar of its own width, 200 units, placed
// below it.
class ScrollbarTest : public UiFixture {
protected:
    Strip strip;
    Widgets::Scrollbar* bar = nullptr;
    UI::Image* handle = nullptr;
    void SetUp() override {
        UiFixture::SetUp();
        strip.Build(root, {-100, 0});
        strip.scroll->SetVertical(false);
        strip.scroll->SetInertia(false);
        // The bar's own picture takes presses beside the handle.
        RectTransform* track = ImageAt("bar", root, {0, -100}, {200, 20})->rectTransform();
        bar = track->gameObject()->AddComponent<Widgets::Scrollbar>();
        // Created with no size of its own, because the bar sets the handle's anchors and they give
        // it its extent.
        handle = ImageAt("handle", track, {0, 0}, {0, 0});
        bar->SetHandleRect(handle->rectTransform());
        strip.scroll->SetHorizontalScrollbar(bar);
        Frame();
    }
};

}  // namespace

TEST_F(ScrollbarTest, TheBarFollowsTheViewAndMovesIt) {
    EXPECT_NEAR(bar->size(), 0.25f, 1e-4f);  // 200 of 800 in view
    EXPECT_NEAR(bar->value(), 0.0f, 1e-4f);
    strip.SetX(-300);
    Frame();
    // The content can travel 800 - 200 = 600, so -300 is half. The handle takes 0.25 of the bar
    // and leaves 0.75 free: its low edge is at 0.5 * 0.75 = 0.375, its high edge at 0.625.
    EXPECT_NEAR(bar->value(), 0.5f, 1e-3f);
    EXPECT_NEAR(handle->rectTransform()->anchorMin().x, 0.375f, 1e-3f);
    EXPECT_NEAR(handle->rectTransform()->anchorMax().x, 0.625f, 1e-3f);
    bar->SetValue(1.0f);
    EXPECT_NEAR(strip.x(), -600.0f, 1e-2f);
}

TEST_F(ScrollbarTest, HiddenBarsShowOnlyWhileScrolling) {
    strip.scroll->SetHideScrollBars(true);
    strip.scroll->SetEnabled(false);
    strip.scroll->SetEnabled(true);
    EXPECT_EQ(handle->color().a, 0.0f);
    EXPECT_FALSE(strip.scroll->ScrollBarsVisible());
    ScriptedInput s;
    // There is no release in this script, so the drag is still held when the visibility is
    // checked; the release comes from the next script.
    s.Press(0, Screen({50, 0})).Move(1, Screen({20, 0})).Move(2, Screen({-10, 0})).Move(3, Screen({-40, 0}));
    s.Start();
    Frame(10);
    EXPECT_TRUE(strip.scroll->ScrollBarsVisible());
    EXPECT_NEAR(handle->color().a, 1.0f, 1e-4f);  // faded in within 0.05 s
    ScriptedInput r;
    r.Release(0, Screen({-40, 0}));
    r.Start();
    Frame(15);
    EXPECT_FALSE(strip.scroll->ScrollBarsVisible());
    EXPECT_NEAR(handle->color().a, 0.0f, 1e-4f);
    // A clamped view keeps them hidden even while dragging.
    strip.scroll->SetMovementType(ScrollRect::MovementType::Clamped);
    ScriptedInput c;
    c.Press(0, Screen({50, 0})).Move(1, Screen({20, 0})).Move(2, Screen({-10, 0}));
    c.Start();
    Frame(6);
    EXPECT_FALSE(strip.scroll->ScrollBarsVisible());
    ScriptedInput cr;
    cr.Release(0, Screen({-10, 0}));
    Run(cr);
}

TEST_F(ScrollbarTest, BarsOfContentThatFitsHide) {
    Strip narrow;
    narrow.Build(root, {-100, 150}, 150, 1);
    narrow.scroll->SetVertical(false);
    narrow.scroll->SetHorizontalScrollbar(bar);
    // The strip lets go of the bar, so that only the narrow view decides whether it shows.
    strip.scroll->SetHorizontalScrollbar(nullptr);
    narrow.scroll->SetDisableIfFits(true);
    Frame();
    EXPECT_FALSE(narrow.scroll->ScrollBarsVisible());
    Frame(10);
    EXPECT_NEAR(handle->color().a, 0.0f, 1e-4f);
}

TEST_F(ScrollbarTest, DraggingTheHandleScrollsTheView) {
    // The handle covers the bar's left quarter, -100..-50; grabbed at its centre and moved
    // 75 to the right, its low edge is half way along its travel of 150.
    ScriptedInput s;
    s.Press(0, Screen({-75, -100})).Move(1, Screen({-40, -100})).Move(2, Screen({0, -100}));
    // The script leaves the pointer down, so the bar is still dragging when checked and the next
    // script can carry on with the same grab.
    Run(s);
    EXPECT_TRUE(bar->dragging());
    EXPECT_NEAR(bar->value(), 0.5f, 1e-3f);
    EXPECT_NEAR(strip.x(), -300.0f, 0.5f);
    // Grabbed off-centre the grab point stays under the finger; past the end it stops at 1.
    ScriptedInput r;
    r.Move(0, Screen({300, -100})).Release(1, Screen({300, -100}));
    Run(r);
    EXPECT_FALSE(bar->dragging());
    EXPECT_NEAR(bar->value(), 1.0f, 1e-4f);
    EXPECT_NEAR(strip.x(), -600.0f, 0.5f);
    // A press beside the handle brings its centre there: at -25 the low edge is at 50 of 150.
    ScriptedInput b;
    b.Press(0, Screen({-25, -100})).Move(1, Screen({-24, -100})).Release(2, Screen({-24, -100}));
    Run(b);
    // The pointer moved one more unit after the press, from -25 to -24, so the low edge is at 51
    // of 150.
    EXPECT_NEAR(bar->value(), 51.0f / 150.0f, 2e-3f);
}
