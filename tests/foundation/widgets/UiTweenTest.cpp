/*
 * Runs tweens on a fresh engine instance for each test and steps its clock by hand, so every
 * expected value follows from the number and length of the frames. A tween is started on a target,
 * frames are stepped, and then the target's value and a callback counter are checked. The step
 * counts leave room for a tween's first frame, which does not advance it, and for values written
 * one frame behind the clock.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/Core.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "foundation/widgets/UiTween.h"

using namespace Engine;

namespace {

class UiTweenTest : public ::testing::Test {
protected:
    std::unique_ptr<App> app;
    void SetUp() override { app = std::make_unique<App>(); }
    void TearDown() override { app.reset(); }
    void Step(float dt, int frames = 1) {
        for (int i = 0; i < frames; ++i) app->Step(dt);
    }
    static RectTransform* Rect() {
        // The cast succeeds because the object is created with a RectTransform as its transform.
        return dynamic_cast<RectTransform*>(GameObject::Create<RectTransform>("panel")->transform());
    }
};

}  // namespace

TEST_F(UiTweenTest, FadeStartsFromTheAlphaAtItsStartWithTheDefaultEase) {
    auto* group = GameObject::Create("fade")->AddComponent<CanvasGroup>();
    group->SetAlpha(0.2f);
    int done = 0;
    UiTween::Fade(group, 1.0f, 1.0f, [&] { ++done; }, 0.5f);
    group->SetAlpha(0.6f);  // changed during the delay: the fade starts from here
    Step(0.25f, 3);        // the tween's first frame, then the delay of 0.5 s
    EXPECT_NEAR(group->alpha(), 0.6f, 1e-5f);
    // Each frame writes the value of the time reached in the frame before: a quarter of the
    // way in, then half way, where ease-out quad has covered 0.4375 and 0.75 of the distance.
    Step(0.25f);
    // Ease-out quad gives 1 - 0.75 * 0.75 = 0.4375, so alpha is 0.775. A fade from the earlier 0.2
    // would stand at 0.55 here.
    EXPECT_NEAR(group->alpha(), 0.6f + 0.4f * 0.4375f, 1e-4f);
    Step(0.25f);
    EXPECT_NEAR(group->alpha(), 0.6f + 0.4f * 0.75f, 1e-4f);
    // Two frames are needed because of the lag: the first writes the value for 0.75 s, the second
    // the end value, and the callback has then run once.
    Step(0.5f, 2);
    EXPECT_NEAR(group->alpha(), 1.0f, 1e-5f);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(UiTween::defaultEase(), Tween::EaseType::easeOutQuad);
}

TEST_F(UiTweenTest, AnchoredAndLocalYMoves) {
    RectTransform* rt = Rect();
    rt->SetAnchoredPosition({10, -2048});
    UiTween::AnchorPos(rt, {0, 0}, 0.3f);
    GameObject* other = GameObject::Create("other");
    other->transform()->SetLocalPosition({5, 1, 2});
    int done = 0;
    UiTween::LocalMoveY(other->transform(), 9, 0.3f, [&] { ++done; });
    // Six frames make 0.6 s, twice the duration, so both moves have ended.
    Step(0.1f, 6);
    EXPECT_EQ(rt->anchoredPosition(), Vector2(0, 0));
    // Only y moves; x and z keep their 5 and 2.
    EXPECT_EQ(other->transform()->localPosition(), Vector3(5, 9, 2));
    EXPECT_EQ(done, 1);
    UiTween::AnchorPosY(rt, 150, 0.2f);
    Step(0.1f, 4);
    EXPECT_EQ(rt->anchoredPosition(), Vector2(0, 150));
}

TEST_F(UiTweenTest, KillStopsWithoutCompleting) {
    auto* group = GameObject::Create("fade")->AddComponent<CanvasGroup>();
    RectTransform* rt = Rect();
    int fadeDone = 0, moveDone = 0;
    UiTween::Fade(group, 0.0f, 1.0f, [&] { ++fadeDone; });
    UiTween::AnchorPos(rt, {100, 0}, 1.0f, [&] { ++moveDone; });
    Step(0.25f, 2);
    EXPECT_TRUE(UiTween::IsTweening(group));
    // Read before the kill, this is the value at which the alpha has to stay frozen.
    const float alpha = group->alpha();
    EXPECT_LT(alpha, 1.0f);
    UiTween::Kill(group);
    EXPECT_FALSE(UiTween::IsTweening(group));
    EXPECT_TRUE(UiTween::IsTweening(rt));  // another target's tween goes on
    // Two more seconds outlast both tweens, so a fade that was still alive would have called back
    // by now.
    Step(0.25f, 8);
    EXPECT_EQ(fadeDone, 0);
    EXPECT_NEAR(group->alpha(), alpha, 1e-6f);
    EXPECT_EQ(moveDone, 1);
    // Killing an ended tween or a null target does nothing.
    UiTween::Kill(Tween::Key(nullptr));
}

TEST_F(UiTweenTest, DelayedCallRunsOnceAndCanBeKilledByTarget) {
    int calls = 0;
    UiTween::DelayedCall(0.5f, [&] { ++calls; });
    GameObject* owner = GameObject::Create("owner");
    int killed = 0;
    // The owner serves as the key for the kill; the first call has none and must survive it.
    UiTween::DelayedCall(0.5f, [&] { ++killed; }, owner);
    // At 0.4 s neither call is due, so the second can still be killed.
    Step(0.2f, 2);
    EXPECT_EQ(calls, 0);
    UiTween::Kill(owner);
    Step(0.2f, 3);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(killed, 0);
    // Another second shows that the call does not repeat.
    Step(0.2f, 5);
    EXPECT_EQ(calls, 1);
}

TEST_F(UiTweenTest, TargetDestroyedMidFadeIsHarmless) {
    auto* group = GameObject::Create("fade")->AddComponent<CanvasGroup>();
    int done = 0;
    UiTween::Fade(group, 0.0f, 1.0f, [&] { ++done; });
    Step(0.25f, 2);
    // The fade is still running when its target goes, and the 1.5 s that follow carry the clock
    // past its end.
    DestroyImmediate(group->gameObject());
    Step(0.25f, 6);
    // The callback may run once or not at all; both are accepted.
    EXPECT_LE(done, 1);
    EXPECT_EQ(UiTween::Fade(nullptr, 1.0f, 1.0f), nullptr);
}
