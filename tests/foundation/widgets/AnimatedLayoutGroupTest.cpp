/*
 * Runs layout passes on a group that glides its children into place through tweens, and checks
 * positions against a plain group that gets the same changes and jumps at once. Counting the
 * tweens on a child tells the phases apart: one during a glide, none before or after it. A second
 * change during a glide must still leave one.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/ui/HorizontalLayoutGroup.h"
#include "foundation/tween/Tween.h"
#include "foundation/widgets/AnimatedLayoutGroup.h"
#include "tests/engine/ui/UiTestUtil.h"

using namespace Engine;
using namespace UiTest;

namespace {

// An animated row and a plain twin with the same three children: the plain one shows where
// the animated one's children must end up.
class AnimatedLayoutGroupTest : public UiFixture {
protected:
    AnimatedHorizontalLayoutGroup* group = nullptr;
    std::vector<RectTransform*> kids, twins;
    void SetUp() override {
        UiFixture::SetUp();
        RectTransform* a = MakeRect("animated", root, {0, 100}, {300, 100});
        group = a->gameObject()->AddComponent<AnimatedHorizontalLayoutGroup>();
        RectTransform* b = MakeRect("plain", root, {0, -100}, {300, 100});
        b->gameObject()->AddComponent<HorizontalLayoutGroup>();
        for (int i = 0; i < 3; ++i) {
            kids.push_back(MakeRect("kid", a, {0, 0}, {50, 50}));
            twins.push_back(MakeRect("twin", b, {0, 0}, {50, 50}));
        }
        // The first layout runs without animation, so the children stand in their places before a
        // test begins; with it on, they would still be gliding from where they were created.
        group->animate = false;
        Frame();
        group->animate = true;
    }
    static int Tweens(RectTransform* r) {
        int n = 0;
        Tween::Iterate(r, [&](const Tween::TweenPtr&) { ++n; });
        return n;
    }
};

}  // namespace

TEST_F(AnimatedLayoutGroupTest, WithoutAnimationChildrenTakeTheirPlacesAtOnce) {
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(kids[i]->anchoredPosition(), twins[i]->anchoredPosition());
        EXPECT_EQ(kids[i]->sizeDelta(), twins[i]->sizeDelta());
        EXPECT_EQ(Tweens(kids[i]), 0);
    }
    // Guards the comparison above, which would also pass if no layout had run and the children all
    // sat at one point.
    EXPECT_NE(kids[1]->anchoredPosition().x, kids[0]->anchoredPosition().x);
    // Passes that change nothing start nothing.
    Frame(3);
    for (auto* k : kids) EXPECT_EQ(Tweens(k), 0);
}

TEST_F(AnimatedLayoutGroupTest, MovedChildrenGlideWithOneTweenEach) {
    // Narrower cells: every child moves.
    RectOffset pad;
    pad.right = 60;
    group->SetPadding(pad);
    group->SetSpacing(30);
    auto* plain = twins[0]->parent()->gameObject()->GetComponent<HorizontalLayoutGroup>();
    plain->SetPadding(pad);
    plain->SetSpacing(30);
    // Read before the frame that starts the glide, so that the middle position can be told from
    // both ends.
    const float start1 = kids[1]->anchoredPosition().x;
    Frame();
    EXPECT_EQ(Tweens(kids[0]), 1);
    EXPECT_EQ(Tweens(kids[1]), 1);
    EXPECT_EQ(Tweens(kids[2]), 1);
    EXPECT_NE(kids[1]->anchoredPosition().x, twins[1]->anchoredPosition().x);
    Frame(5);
    // Later passes keep the running glide instead of piling up new ones.
    EXPECT_EQ(Tweens(kids[1]), 1);
    const float mid = kids[1]->anchoredPosition().x;
    EXPECT_NE(mid, start1);
    EXPECT_NE(mid, twins[1]->anchoredPosition().x);
    Frame(20);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(kids[i]->anchoredPosition().x, twins[i]->anchoredPosition().x, 1e-3f);
        EXPECT_EQ(Tweens(kids[i]), 0);
    }
}

TEST_F(AnimatedLayoutGroupTest, ANewPlaceMidGlideRetargetsTheChild) {
    kids[0]->gameObject()->SetActive(false);
    twins[0]->gameObject()->SetActive(false);
    // Hiding the first child moves the others, and three frames leave that glide still running.
    // Showing it again changes the destination halfway; the count of one shows that the old tween
    // was replaced or redirected, not joined by another.
    Frame(3);
    EXPECT_EQ(Tweens(kids[2]), 1);
    kids[0]->gameObject()->SetActive(true);
    twins[0]->gameObject()->SetActive(true);
    Frame();
    EXPECT_EQ(Tweens(kids[2]), 1);
    Frame(30);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(kids[i]->anchoredPosition().x, twins[i]->anchoredPosition().x, 1e-3f);
}
