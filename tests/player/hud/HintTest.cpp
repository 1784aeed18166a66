/*
 * Tests the tooltip alone, on a hand-built parent and without a HUD, canvas or renderer. Options
 * set the box size, font, colour and border; Show and Hide then run a slide, an alpha fade and an
 * optional timer, which the tests follow by stepping frames and reading position, alpha and active
 * state. Several tests pin down when the hidden callback runs: inside the Hide or Show call that
 * ends a tooltip, or when its timer runs out, and at most once.
 */
#include "player/hud/Hint.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/LogCapture.h"
#include "engine/text/Font.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "foundation/tween/Tween.h"

using ZozuVeradi::Hint;

namespace {

// 1/64 s frames: every timing below is a whole number of exactly representable steps.
constexpr float kDt = 1.0f / 64.0f;

// Loads the same font file under a chosen name, so the fonts in these tests differ in name alone
// and a match must come from the name.
std::shared_ptr<Engine::Font> NamedFont(const std::string& name) {
    return Engine::Font::CreateFromFile(std::string(PB_SOURCE_DIR) + "/resources/fonts/DejaVuSans.ttf", name);
}

// Wires the tooltip by hand: the text, border and font list are assigned directly, and a
// CanvasGroup sits on the same object for the fade.
class HintTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A parent 16 x 9 world units at scale one, the tooltip hanging from its top centre.
        auto* parentObject = Engine::GameObject::Create<Engine::RectTransform>("Canvas");
        parent = static_cast<Engine::RectTransform*>(parentObject->transform());
        parent->SetSizeDelta(Engine::Vector2(16.0f, 9.0f));

        auto* go = Engine::GameObject::Create<Engine::RectTransform>("Hint", parent);
        rect = static_cast<Engine::RectTransform*>(go->transform());
        rect->SetAnchors(Engine::Vector2(0.5f, 1.0f), Engine::Vector2(0.5f, 1.0f));
        rect->SetPivot(Engine::Vector2(0.5f, 1.0f));
        group = go->AddComponent<Engine::CanvasGroup>();
        auto* frame = Engine::GameObject::Create<Engine::RectTransform>("Border", rect);
        auto* textObject = Engine::GameObject::Create<Engine::RectTransform>("Text", rect);
        text = textObject->AddComponent<Engine::Text>();
        hint = go->AddComponent<Hint>();
        hint->text = text;
        hint->border = frame;
        alpha = NamedFont("Alpha");
        bravo = NamedFont("Bravo");
        ASSERT_TRUE(alpha && bravo);
        hint->fonts = {alpha, bravo};
        // The tooltip starts inactive, as Show treats an inactive one differently: it resets alpha
        // and begins from the off-screen position.
        go->SetActive(false);
    }

    void Step(int frames) {
        for (int i = 0; i < frames; ++i) app.Step(kDt);
    }
    static int Frames(float seconds) { return static_cast<int>(seconds / kDt + 0.5f); }

    float Y() const { return rect->anchoredPosition().y; }
    // Asks by the tooltip itself as key, so it covers tweens filed under this object and not those
    // of others.
    bool Running() const { return Tween::IsRunning(Tween::Key(hint)); }

    Engine::App app;
    Engine::LogCapture log;
    Engine::RectTransform* parent = nullptr;
    Engine::RectTransform* rect = nullptr;
    Engine::CanvasGroup* group = nullptr;
    Engine::Text* text = nullptr;
    Hint* hint = nullptr;
    std::shared_ptr<Engine::Font> alpha, bravo;
};

// ---- options ----------------------------------------------------------------

TEST_F(HintTest, BoxSizeFollowsTheParentHeight) {
    struct Case {
        int width, height;
        float expectW, expectH;
    };
    // The parent is 9 high, so the full width is 9 x 16 / 9 = 16. A width of 25 gives 25 x 2 % of
    // 16 = 8, and a height of 20 gives 40 % of 9 = 3.6. Zero means the default and not an empty
    // box, so -5, clamped to 0, ends at 1.8 as well.
    const Case cases[] = {
        {0, 0, 16.0f, 1.8f},     // full 16:9 width, 20 % of the height
        {50, 20, 16.0f, 3.6f},   // each unit is 2 %
        {25, 10, 8.0f, 1.8f},
        {150, -5, 32.0f, 1.8f},  // clamped to 100 and 0
        {1, 100, 0.32f, 18.0f},
    };
    for (const Case& c : cases) {
        hint->SetOptions(c.width, c.height, Engine::Color32(0, 0, 0, 255), "", 10, true);
        EXPECT_NEAR(hint->width, c.expectW, 1e-4f) << c.width << "x" << c.height;
        EXPECT_NEAR(hint->height, c.expectH, 1e-4f) << c.width << "x" << c.height;
        EXPECT_NEAR(rect->rect().width, c.expectW, 1e-4f);
        EXPECT_NEAR(rect->rect().height, c.expectH, 1e-4f);
        // The anchors are kept.
        EXPECT_EQ(rect->anchorMin(), Engine::Vector2(0.5f, 1.0f));
        EXPECT_EQ(rect->anchorMax(), Engine::Vector2(0.5f, 1.0f));
    }
}

TEST_F(HintTest, ParentHeightIsMeasuredInWorldUnits) {
    // Doubling the scale makes the parent 18 world units high while its own rectangle still says
    // 9. The expected 32 and 3.6 follow from 18.
    parent->SetLocalScale(Engine::Vector3(2.0f, 2.0f, 2.0f));
    hint->SetOptions(0, 0, Engine::Color32(0, 0, 0, 255), "", 10, true);
    EXPECT_NEAR(hint->width, 32.0f, 1e-4f);
    EXPECT_NEAR(hint->height, 3.6f, 1e-4f);
}

TEST_F(HintTest, FontSizeIsScaledAndTiesGoToEven) {
    // The pairs fit a factor of 2.25. 10 gives 22.5 and goes down to 22, 14 gives 31.5 and goes up
    // to 32, both to the even neighbour. 3 gives 6.75, which is no tie and rounds to 7.
    const std::pair<int, int> cases[] = {{10, 22}, {14, 32}, {2, 4}, {6, 14}, {40, 90}, {0, 0}, {3, 7}};
    for (auto [given, expected] : cases) {
        EXPECT_EQ(Hint::ScaledFontSize(given), expected) << given;
        hint->SetOptions(0, 0, Engine::Color32(0, 0, 0, 255), "", given, true);
        EXPECT_EQ(text->fontSize(), expected) << given;
        // The upper limit for automatic resizing has to follow the font size, or a limit from
        // earlier options would remain.
        EXPECT_EQ(text->resizeTextMaxSize(), expected) << given;
    }
}

TEST_F(HintTest, ColourAndBorder) {
    hint->SetOptions(0, 0, Engine::Color32(0, 0, 255, 128), "", 10, false);
    EXPECT_EQ(Engine::Color32(text->color()), Engine::Color32(0, 0, 255, 128));
    EXPECT_FALSE(hint->border->activeSelf());
    hint->SetOptions(0, 0, Engine::Color32(255, 0, 0, 255), "", 10, true);
    EXPECT_EQ(Engine::Color32(text->color()), Engine::Color32(255, 0, 0, 255));
    EXPECT_TRUE(hint->border->activeSelf());
}

// The order of the calls matters. Bravo is chosen first because it is not the first font, so
// keeping it and falling back to Alpha give different results.
TEST_F(HintTest, FontsAreChosenByNameIgnoringCase) {
    hint->SetOptions(0, 0, Engine::Color32(), "bRAVO", 10, true);
    EXPECT_EQ(text->font(), bravo);
    // No name keeps the current font.
    hint->SetOptions(0, 0, Engine::Color32(), "", 10, true);
    EXPECT_EQ(text->font(), bravo);
    // A name that matches none falls back to the first font.
    hint->SetOptions(0, 0, Engine::Color32(), "Charlie", 10, true);
    EXPECT_EQ(text->font(), alpha);
    // Without a font on the text, no name also gives the first font.
    text->SetFont(nullptr);
    hint->SetOptions(0, 0, Engine::Color32(), "", 10, true);
    EXPECT_EQ(text->font(), alpha);
}

// With an empty list there is no first font to fall back to, so even a name must leave the text's
// font null.
TEST_F(HintTest, NoFontsLeavesTheTextWithoutOne) {
    hint->fonts.clear();
    text->SetFont(nullptr);
    hint->SetOptions(0, 0, Engine::Color32(), "Alpha", 10, true);
    EXPECT_EQ(text->font(), nullptr);
}

// ---- showing and hiding -----------------------------------------------------

TEST_F(HintTest, ShowSlidesInFromTheTopAndFadesIn) {
    EXPECT_FALSE(hint->IsShown());
    // A leftover alpha from earlier use. Show has to reset it, or the tooltip would appear partly
    // visible at once.
    group->SetAlpha(0.7f);
    hint->Show(Hint::Position::Top, "Hello", 0.0f, nullptr);
    EXPECT_TRUE(hint->IsShown());
    EXPECT_EQ(text->text(), "Hello");
    // An inactive tooltip starts transparent, at its start position.
    EXPECT_FLOAT_EQ(group->alpha(), 0.0f);
    EXPECT_FLOAT_EQ(Y(), Hint::kTopStartY);
    // Ease-out: a quarter of the way into the slide it is far past the linear midpoint.
    Step(Frames(0.25f));
    EXPECT_LT(Y(), 100.0f);
    EXPECT_GT(Y(), Hint::kTopShownY);
    // Two frames past the half second, so that the slide has surely landed and no tween is left
    // under the tooltip's key.
    Step(Frames(0.25f) + 2);
    EXPECT_FLOAT_EQ(Y(), Hint::kTopShownY);
    EXPECT_FLOAT_EQ(group->alpha(), 1.0f);
    EXPECT_FALSE(Running());
}

TEST_F(HintTest, FadeInTakesAQuarterSecond) {
    hint->Show(Hint::Position::Top, "Hello", 0.0f, nullptr);
    Step(Frames(0.125f));
    EXPECT_GT(group->alpha(), 0.3f);
    EXPECT_LT(group->alpha(), 0.7f);
    Step(Frames(0.125f) + 1);
    EXPECT_FLOAT_EQ(group->alpha(), 1.0f);
}

TEST_F(HintTest, BottomPositionDependsOnTheBoxHeight) {
    // Set directly, without SetOptions, to prove that Show reads the stored height when it works
    // out the resting place: 300 - 1436 = -1136.
    hint->height = 300.0f;
    hint->Show(Hint::Position::Bottom, "Low", 0.0f, nullptr);
    EXPECT_FLOAT_EQ(Y(), Hint::kBottomStartY);
    Step(Frames(0.5f) + 2);
    EXPECT_FLOAT_EQ(Y(), 300.0f - 1436.0f);
    hint->Hide();
    Step(Frames(0.5f) + 2);
    // By now the tooltip is inactive, yet its position must still have reached the hidden place.
    EXPECT_FLOAT_EQ(Y(), Hint::kBottomHiddenY);
}

TEST_F(HintTest, HideSlidesOutFadesAndDeactivates) {
    hint->Show(Hint::Position::Top, "Hello", 0.0f, nullptr);
    Step(Frames(0.5f) + 2);
    hint->Hide();
    // Hide only starts the way out. The object stays active until the fade of 0.1 s is done, so
    // IsShown is still true here.
    EXPECT_TRUE(hint->IsShown());
    // Three frames are about 0.047 s, close to half of the fade-out. The five that follow bring it
    // to 0.125 s, past its end.
    Step(Frames(0.05f));
    EXPECT_GT(group->alpha(), 0.2f);
    EXPECT_LT(group->alpha(), 0.8f);
    Step(Frames(0.05f) + 2);
    EXPECT_FALSE(hint->IsShown());
    EXPECT_FLOAT_EQ(group->alpha(), 0.0f);
}

TEST_F(HintTest, TimeZeroKeepsTheTooltipUntilHide) {
    int hidden = 0;
    hint->Show(Hint::Position::Top, "Stay", 0.0f, [&] { ++hidden; });
    // A full minute, 3840 frames, to show that a time of 0 means no timer rather than one that
    // ends at once.
    Step(Frames(60.0f));
    EXPECT_TRUE(hint->IsShown());
    EXPECT_EQ(hidden, 0);
    hint->Hide();
    EXPECT_EQ(hidden, 1);
    hint->Hide();  // the callback was cleared
    EXPECT_EQ(hidden, 1);
    Step(Frames(0.1f) + 2);
    EXPECT_FALSE(hint->IsShown());
}

TEST_F(HintTest, TimedTooltipHidesAfterItsFadeIn) {
    int hidden = 0;
    hint->Show(Hint::Position::Top, "Five", 5.0f, [&] { ++hidden; });
    // The fade-in ends after 0.25 s (plus the frame that completes it).
    Step(Frames(0.25f) + 1);
    ASSERT_FLOAT_EQ(group->alpha(), 1.0f);
    // The time counts from the end of the fade-in. 17 + 318 frames are about 5.23 s after Show,
    // already more than 5 s, and the tooltip must still be there. The next four frames cross the
    // limit.
    Step(Frames(5.0f) - 2);
    EXPECT_EQ(hidden, 0);
    EXPECT_TRUE(hint->IsShown());
    Step(4);
    EXPECT_EQ(hidden, 1);
    Step(Frames(0.1f) + 2);
    EXPECT_FALSE(hint->IsShown());
    EXPECT_EQ(hidden, 1);
}

TEST_F(HintTest, ShowOverAShownTooltipEndsTheFirstOnceAndRestartsTheSlide) {
    int first = 0, second = 0;
    hint->Show(Hint::Position::Top, "One", 2.0f, [&] { ++first; });
    Step(Frames(0.5f) + 2);
    hint->Show(Hint::Position::Top, "Two", 0.0f, [&] { ++second; });
    // Replacing a tooltip counts as ending it, so the first callback runs inside the second Show.
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(text->text(), "Two");
    // Restarted from the off-screen start; the alpha fade goes on from where it was.
    EXPECT_FLOAT_EQ(Y(), Hint::kTopStartY);
    EXPECT_FLOAT_EQ(group->alpha(), 1.0f);
    // The first tooltip's timer was stopped with it.
    Step(Frames(3.0f));
    EXPECT_TRUE(hint->IsShown());
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
}

TEST_F(HintTest, ShowDuringTheFadeOutBringsItBack) {
    hint->Show(Hint::Position::Top, "One", 0.0f, nullptr);
    Step(Frames(0.5f) + 2);
    hint->Hide();
    // Two frames into the fade-out, before it can deactivate the object. The new Show has to
    // cancel that pending step, or the second tooltip would be switched off shortly after it
    // appeared.
    Step(2);
    hint->Show(Hint::Position::Bottom, "Two", 0.0f, nullptr);
    Step(Frames(0.5f) + 2);
    EXPECT_TRUE(hint->IsShown());
    EXPECT_FLOAT_EQ(group->alpha(), 1.0f);
}

TEST_F(HintTest, CallbacksThatHideOrShowRunOnlyOnce) {
    // A callback that stops its own tooltip (as an action does when it ends).
    int calls = 0;
    // The stored callback must be cleared before it is called. If it were still set, the Hide
    // inside it would call it again and recurse without end.
    hint->Show(Hint::Position::Top, "One", 0.0f, [&] {
        ++calls;
        hint->Hide();
    });
    hint->Hide();
    EXPECT_EQ(calls, 1);

    // The same through Show.
    int again = 0;
    hint->Show(Hint::Position::Top, "Two", 0.0f, [&] {
        ++again;
        hint->Hide();
    });
    // Here the nested Hide runs in the middle of Show. The new tooltip must win over it and still
    // be visible with its own text after the slide.
    hint->Show(Hint::Position::Top, "Three", 0.0f, nullptr);
    EXPECT_EQ(again, 1);
    Step(Frames(0.5f) + 2);
    EXPECT_TRUE(hint->IsShown());
    EXPECT_EQ(text->text(), "Three");
}

TEST_F(HintTest, DemonstrationsWaitASecond) {
    hint->ShowBottom();
    // 58 frames are about 0.91 s, still within the delay of one second. Thirteen more make about
    // 1.11 s, just beyond it.
    Step(Frames(0.9f));
    EXPECT_FALSE(hint->IsShown());
    Step(Frames(0.2f));
    ASSERT_TRUE(hint->IsShown());
    EXPECT_EQ(text->text(), "Text");
    EXPECT_EQ(hint->position, Hint::Position::Bottom);
    EXPECT_NEAR(hint->width, 16.0f, 1e-4f);
    // The demonstration uses real options: 3.6 is 40 % of the parent's 9 units, which is a height
    // of 20, and the font size 90 is what a given size of 40 scales to.
    EXPECT_NEAR(hint->height, 3.6f, 1e-4f);
    EXPECT_EQ(text->fontSize(), 90);
    EXPECT_EQ(Engine::Color32(text->color()), Engine::Color32(0, 0, 255, 255));
    EXPECT_TRUE(hint->border->activeSelf());

    hint->HideHint();
    Step(Frames(0.9f));
    EXPECT_TRUE(hint->IsShown());
    // 77 frames in total, about 1.2 s, cover the delay of one second and the 0.1 s fade-out after
    // it.
    Step(Frames(0.3f));
    EXPECT_FALSE(hint->IsShown());

    hint->ShowTop();
    Step(Frames(1.1f));
    ASSERT_TRUE(hint->IsShown());
    EXPECT_EQ(hint->position, Hint::Position::Top);
    // It shows for 30 s.
    Step(Frames(29.0f));
    EXPECT_TRUE(hint->IsShown());
    // About 31.6 s after the call. The delay of 1 s, the fade-in of 0.25 s, the 30 s and the
    // fade-out of 0.1 s add up to 31.35 s, so the tooltip is gone by now, while at about 30.1 s it
    // was still up.
    Step(Frames(1.5f));
    EXPECT_FALSE(hint->IsShown());
}

TEST_F(HintTest, DestroyedTooltipLeavesItsTweensHarmless) {
    int hidden = 0;
    hint->Show(Hint::Position::Top, "Bye", 1.0f, [&] { ++hidden; });
    Step(3);
    // Destroyed during the slide and the fade-in. The hint pointer must not be used after this, so
    // the test reads nothing but its local counter.
    Engine::Destroy(hint->gameObject());
    Step(Frames(2.0f));
    // The two seconds stepped cover the whole life the tooltip would have had. Destruction does
    // not count as hiding, so the callback stays silent.
    EXPECT_EQ(hidden, 0);
}

}  // namespace
