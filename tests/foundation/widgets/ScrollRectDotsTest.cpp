/*
 * Puts three pages in a horizontal, centring scroll view and checks that the dots mirror it, with
 * one dot per page and the centred page's dot in the active colour. The fixture wires the dots
 * object while it is inactive and then activates it, so each test starts with the dots built. The
 * tests either call the centring callback directly or move the content and let a frame deliver the
 * index.
 */
#include <gtest/gtest.h>

#include "foundation/widgets/CustomScrollRect.h"
#include "foundation/widgets/ScrollRectDots.h"
#include "tests/engine/ui/UiTestUtil.h"

using namespace Engine;
using namespace UiTest;
using Widgets::CustomScrollRect;

namespace {

class ScrollRectDotsTest : public UiFixture {
protected:
    CustomScrollRect* scroll = nullptr;
    RectTransform* content = nullptr;
    ScrollRectDots* dots = nullptr;
    GameObject* dotsObject = nullptr;
    void SetUp() override {
        UiFixture::SetUp();
        UI::Image* view = ImageAt("view", root, {0, 0}, {200, 100});
        view->rectTransform()->SetPivot({0, 0.5f});
        scroll = view->gameObject()->AddComponent<CustomScrollRect>();
        scroll->SetVertical(false);
        scroll->SetCenterOnChild(true);
        content = MakeRect("content", view->transform(), {0, 0}, {600, 100});
        content->SetAnchors({0, 0.5f}, {0, 0.5f});
        content->SetPivot({0, 0.5f});
        for (int i = 0; i < 3; ++i) {
            RectTransform* page = MakeRect("page", content, {0, 0}, {200, 100});
            page->SetAnchors({0, 0.5f}, {0, 0.5f});
            page->SetPivot({0, 0.5f});
            // Pages start at x = 0, 200 and 400 in a view 200 wide, so page i is centred when the
            // content stands at x = -200 * i.
            page->SetAnchoredPosition({200.0f * i, 0});
        }
        scroll->SetContent(content);
        dotsObject = GameObject::Create<RectTransform>("dots", root);
        // Dots are built on activation, so the object stays inactive until both the scroll view
        // and the template are set.
        dotsObject->SetActive(false);
        // The offset and the scale of 2 are there to differ from what a finished dot must have, so
        // a copy that kept them would fail the placement test.
        UI::Image* tpl = ImageAt("dot", dotsObject->transform(), {30, 40}, {10, 10});
        tpl->transform()->SetLocalScale({2, 2, 2});
        tpl->gameObject()->SetActive(false);
        dots = dotsObject->AddComponent<ScrollRectDots>();
        dots->scrollRect = scroll;
        dots->dotTemplate = tpl->gameObject();
        dotsObject->SetActive(true);
    }
    Color DotColour(int i) const {
        // Child 0 is the template, so dot i is child i + 1.
        return dotsObject->transform()->GetChild(i + 1)->gameObject()->GetComponent<UI::Image>()->color();
    }
};

}  // namespace

TEST_F(ScrollRectDotsTest, OneActiveDotPerContentChildPlacedAtTheOrigin) {
    ASSERT_EQ(dotsObject->transform()->childCount(), 4);
    for (int i = 1; i < 4; ++i) {
        Transform* dot = dotsObject->transform()->GetChild(i);
        EXPECT_TRUE(dot->gameObject()->activeSelf());
        EXPECT_EQ(dot->localPosition(), Vector3::zero);
        EXPECT_EQ(dot->localScale(), Vector3::one);
    }
    // Disabling removes the copies at once and leaves the template. Enabling again must give 4
    // children, not 7.
    dotsObject->SetActive(false);
    EXPECT_EQ(dotsObject->transform()->childCount(), 1);
    EXPECT_EQ(dots->activeIndex, -1);
    Frame();
    dotsObject->SetActive(true);
    EXPECT_EQ(dotsObject->transform()->childCount(), 4);
}

TEST_F(ScrollRectDotsTest, TheCentredChildsDotIsHighlighted) {
    struct Case {
        int index;
        int expectActive;
    };
    // Out of range and repeated indices change nothing. The range is the dots object's child
    // count, template included, so 3 still passes and lights no dot.
    const Case cases[] = {{1, 1}, {-1, 1}, {4, 1}, {0, 0}, {2, 2}, {2, 2}, {3, 3}, {4, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        // Cases run on the state left by the one before: -1 and 4 are refused and keep index 1,
        // while the last 4 keeps index 3.
        dots->OnCenterOnChild(c.index);
        EXPECT_EQ(dots->activeIndex, c.expectActive);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(DotColour(i), i == c.expectActive ? dots->colorActive : dots->color);
    }
    // The repeated index leaves a colour set by hand alone.
    dotsObject->transform()->GetChild(1)->gameObject()->GetComponent<UI::Image>()->SetColor(Color::red);
    dots->OnCenterOnChild(3);
    EXPECT_EQ(DotColour(0), Color::red);
}

TEST_F(ScrollRectDotsTest, DotsFollowTheScrollViewAndStopWhenDisabled) {
    // Page 2 is centred at -400, so -390 is nearest to it.
    content->SetAnchoredPosition({-390, 0});
    Frame();
    EXPECT_EQ(dots->activeIndex, 2);
    dotsObject->SetActive(false);
    scroll->ScrollTo(0);
    Frame();
    EXPECT_EQ(dots->activeIndex, -1);
}
