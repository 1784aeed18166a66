/*
 * Runs the loading indicator inside a real engine app and checks the colour, size and rotation of
 * its four dots at chosen moments of the cycle. MakeIndicator builds the indicator inactive, the
 * test may change settings, and activating the root then starts the animation. Time moves only
 * through Advance and ShowAt, in fixed frames of 50 ms. The dots form one pulse with a quarter
 * cycle between neighbours, so the expected values are the same few numbers shifted along the row.
 */
#include "player/hud/DotsAnimator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "foundation/tween/Tween.h"

using DotsAnimations::DotsAnimator;
using Type = DotsAnimator::AnimationType;

namespace {

class DotsAnimatorTest : public ::testing::Test {
protected:
    void SetUp() override { app_ = std::make_unique<Engine::App>(); }
    void TearDown() override { app_.reset(); }

    // An inactive indicator with four dots; activate it to start.
    DotsAnimator* MakeIndicator(Type type) {
        root_ = Engine::GameObject::Create<Engine::RectTransform>("Loading");
        // The root stays inactive while dots and type are assigned, because the animator takes its
        // settings when it first wakes.
        root_->SetActive(false);
        for (int i = 0; i < 4; ++i) {
            auto* dot = Engine::GameObject::Create<Engine::RectTransform>("dot" + std::to_string(i), root_->transform());
            auto* image = dot->AddComponent<Engine::UI::Image>();
            // The colour has three different channels, so a test can notice if the animation
            // changes more than the alpha.
            image->SetColor(Engine::Color(0.2f, 0.4f, 0.6f, 1.0f));
            dots_.push_back(image);
        }
        auto* animator = root_->AddComponent<DotsAnimator>();
        for (auto* d : dots_) animator->dots.emplace_back(d);
        animator->animationType = type;
        return animator;
    }
    // Frames of 50 ms. A tween applies its value before it advances, so the frame after a
    // start still shows the start value: `seconds` into the cycle is shown one frame later.
    void Advance(float seconds) {
        // The quotient is rounded because a float division such as 0.3 / 0.05 can land just below
        // 6, and cutting it off would lose a frame.
        for (int i = 0, n = static_cast<int>(std::lround(seconds / 0.05f)); i < n; ++i) app_->Step(0.05f);
    }
    void ShowAt(float seconds) { Advance(seconds + 0.05f); }
    // Counts the tweens of the whole app, not just those of this indicator. Empty entries and
    // stopped tweens still in the list are left out.
    static int RunningTweens() {
        int n = 0, running = 0;
        const auto& list = Tween::GetTweens(n);
        for (int i = 0; i < n; ++i)
            if (list[static_cast<size_t>(i)] && !list[static_cast<size_t>(i)]->stop) ++running;
        return running;
    }
    std::vector<float> Alphas() const {
        std::vector<float> out;
        for (auto* d : dots_) out.push_back(d->color().a);
        return out;
    }
    std::vector<float> Scales() const {
        std::vector<float> out;
        for (auto* d : dots_) out.push_back(d->transform()->localScale().x);
        return out;
    }
    static void ExpectNear(const std::vector<float>& got, const std::vector<float>& want) {
        // Stops before the loop if the lengths differ, since the loop indexes both lists by the
        // length of the first.
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 2e-3f) << "dot " << i;
    }

    std::unique_ptr<Engine::App> app_;
    Engine::GameObject* root_ = nullptr;
    // Non-owning pointers in row order. A test that destroys a dot must also remove it here, as
    // Alphas and Scales read each entry.
    std::vector<Engine::UI::Image*> dots_;
};

TEST_F(DotsAnimatorTest, ScalePulseTravelsAlongTheRow) {
    MakeIndicator(Type::Scale);
    root_->SetActive(true);
    // At f = 0: w = 1, 0.5, 0, 0.5.
    ExpectNear(Alphas(), {0.75f, 0.5f, 0.25f, 0.5f});
    ExpectNear(Scales(), {1.25f, 0.875f, 0.5f, 0.875f});
    EXPECT_FLOAT_EQ(dots_[0]->color().r, 0.2f);  // the colour itself is kept
    EXPECT_FLOAT_EQ(dots_[0]->transform()->localScale().z, 1.0f);

    ShowAt(0.25f);  // a quarter cycle on: the last dot is at its peak
    ExpectNear(Alphas(), {0.5f, 0.25f, 0.5f, 0.75f});
    ExpectNear(Scales(), {0.875f, 0.5f, 0.875f, 1.25f});
    // ShowAt has already spent the extra start frame, so plain Advance is enough here: 0.25 + 0.75
    // shows the cycle at 1 second.
    Advance(0.75f);  // a whole cycle: back where it began
    ExpectNear(Alphas(), {0.75f, 0.5f, 0.25f, 0.5f});
    EXPECT_EQ(RunningTweens(), 1);
}

TEST_F(DotsAnimatorTest, AlphaPulseLeavesTheSizeAlone) {
    MakeIndicator(Type::Alpha);
    root_->SetActive(true);
    ShowAt(0.5f);
    ExpectNear(Alphas(), {0.25f, 0.5f, 0.75f, 0.5f});
    ExpectNear(Scales(), {1.0f, 1.0f, 1.0f, 1.0f});
}

TEST_F(DotsAnimatorTest, RotateTurnsEveryDotClockwiseOncePerCycle) {
    MakeIndicator(Type::Rotate);
    root_->SetActive(true);
    ShowAt(0.25f);
    // Clockwise rotation is negative, and the angle is read back between 0 and 360: a quarter turn
    // of -90 reads as 270, and three quarters, -270, as 90.
    for (auto* d : dots_) EXPECT_NEAR(d->transform()->localEulerAngles().z, 270.0f, 0.1f);
    Advance(0.5f);
    for (auto* d : dots_) EXPECT_NEAR(d->transform()->localEulerAngles().z, 90.0f, 0.1f);
    ExpectNear(Alphas(), {1.0f, 1.0f, 1.0f, 1.0f});
}

TEST_F(DotsAnimatorTest, EnableDisableEnableLeavesOneAnimation) {
    DotsAnimator* animator = MakeIndicator(Type::Scale);
    root_->SetActive(true);
    Advance(0.1f);
    root_->SetActive(false);
    EXPECT_FALSE(animator->animationTween());
    Advance(0.1f);
    EXPECT_EQ(RunningTweens(), 0);
    // Stopping leaves the dots as they were last drawn instead of resetting them.
    const std::vector<float> frozen = Alphas();
    Advance(0.2f);
    ExpectNear(Alphas(), frozen);

    root_->SetActive(true);
    // Off and on without a frame in between is the case most likely to leave two tweens running on
    // the same dots.
    animator->SetEnabled(false);
    animator->SetEnabled(true);
    Advance(0.05f);
    EXPECT_EQ(RunningTweens(), 1);
    ASSERT_TRUE(animator->animationTween());
    EXPECT_FALSE(animator->animationTween()->stop);
}

TEST_F(DotsAnimatorTest, SettingsAreTakenWhenTheIndicatorWakes) {
    DotsAnimator* animator = MakeIndicator(Type::Alpha);
    animator->minAlpha = 0.0f;
    animator->maxAplha = 1.0f;
    root_->SetActive(true);
    ExpectNear(Alphas(), {1.0f, 0.5f, 0.0f, 0.5f});
    // Later changes reach neither the timing nor the range.
    animator->animationTime = 4.0f;
    animator->minAlpha = 0.5f;
    animator->SetEnabled(false);
    animator->SetEnabled(true);
    // Enabling again restarts the cycle from its beginning. Half a second is half of the original
    // 1 second cycle; with a time of 4 the pulse would be only an eighth of the way, and with the
    // new minimum no alpha could be below 0.5.
    ShowAt(0.5f);
    ExpectNear(Alphas(), {0.0f, 0.5f, 1.0f, 0.5f});
}

TEST_F(DotsAnimatorTest, DestroyedDotIsSkipped) {
    MakeIndicator(Type::Scale);
    root_->SetActive(true);
    Engine::DestroyImmediate(dots_[1]->gameObject());
    dots_.erase(dots_.begin() + 1);
    ShowAt(0.25f);
    // The values are those of the four-dot row at a quarter cycle, 0.5, 0.25, 0.5, 0.75, without
    // the second. Spreading the pulse over three dots would give different numbers.
    ExpectNear(Alphas(), {0.5f, 0.5f, 0.75f});  // dots 0, 2 and 3 keep their places in the row
}

}  // namespace
