/*
 * Drives buttons, toggles, sliders and input fields with scripted pointer and keyboard input, the
 * way a user would. A script assigns events to frame numbers; Tap plays a whole one at once, while
 * tests that check intermediate states call Start and then step a few frames at a time, so the
 * Frame counts have to stay in step with the script. Canvas points pass through Screen() to become
 * pointer positions. Listeners record clicks and values in local variables, which are compared
 * after each stage.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"
#include "engine/render/Mesh.h"
#include "engine/text/Font.h"
#include "tests/engine/ui/UiTestUtil.h"

using namespace Engine;
using namespace UiTest;

namespace {

class ControlsTest : public UiFixture {
protected:
    Button* MakeButton(const char* name, Vector2 pos, Vector2 size = {100, 40}) {
        UI::Image* img = ImageAt(name, root, pos, size);
        auto* b = img->gameObject()->AddComponent<Button>();
        // The target graphic is what the button tints, and the overlap test also reaches it to
        // switch off its raycasts.
        b->SetTargetGraphic(img);
        return b;
    }
    void Tap(Vector2 canvasPoint) {
        ScriptedInput s;
        s.Tap(0, Screen(canvasPoint));
        // The tests check their counters right after Tap, so the press, the release and the
        // resulting click must all be over when Run returns.
        Run(s);
    }
};

}  // namespace

TEST_F(ControlsTest, ButtonClicksAndOverlapOrder) {
    Button* under = MakeButton("under", {0, 0});
    Button* over = MakeButton("over", {30, 0});  // drawn later, on top where they overlap
    int underClicks = 0, overClicks = 0;
    under->onClick().Add([&] { ++underClicks; });
    over->onClick().Add([&] { ++overClicks; });
    Frame();
    // under spans x from -50 to 50 and over from -20 to 80. The point -40 is on under alone, while
    // 20 is on both and must reach one button, not two.
    Tap({-40, 0});
    EXPECT_EQ(underClicks, 1);
    Tap({20, 0});
    EXPECT_EQ(overClicks, 1);
    EXPECT_EQ(underClicks, 1);
    // The lower one takes the pointer where the upper one does not catch it.
    dynamic_cast<UI::Image*>(over->targetGraphic())->SetRaycastTarget(false);
    Tap({20, 0});
    EXPECT_EQ(underClicks, 2);
    // Not interactable (itself or through a group): no click.
    under->SetInteractable(false);
    Tap({-40, 0});
    EXPECT_EQ(underClicks, 2);
    under->SetInteractable(true);
    auto* group = root->gameObject()->AddComponent<CanvasGroup>();
    // The three blocks below work at different levels: a group that is not interactable disables
    // the button, one that does not block raycasts hides it from the pointer, and a disabled event
    // system handles no input. Each is undone before the next, so a missing click has one cause,
    // and the last tap shows that nothing stays blocked.
    group->SetInteractable(false);
    Tap({-40, 0});
    EXPECT_EQ(underClicks, 2);
    EXPECT_FALSE(under->IsInteractable());
    group->SetInteractable(true);
    group->SetBlocksRaycasts(false);
    Tap({-40, 0});
    EXPECT_EQ(underClicks, 2);
    group->SetBlocksRaycasts(true);
    // The whole interface blocked by switching the event system off.
    events->SetEnabled(false);
    Tap({-40, 0});
    EXPECT_EQ(underClicks, 2);
    events->SetEnabled(true);
    Tap({-40, 0});
    EXPECT_EQ(underClicks, 3);
}

TEST_F(ControlsTest, HigherSortingOrderCanvasWins) {
    Button* low = MakeButton("low", {0, 0});
    RectTransform* top = MakeCanvas("Top", 5);
    UI::Image* img = ImageAt("high", top, {0, 0}, {100, 40});
    auto* high = img->gameObject()->AddComponent<Button>();
    int lowClicks = 0, highClicks = 0;
    low->onClick().Add([&] { ++lowClicks; });
    high->onClick().Add([&] { ++highClicks; });
    Frame();
    Tap({0, 0});
    EXPECT_EQ(highClicks, 1);
    EXPECT_EQ(lowClicks, 0);
    // Both canvases cover the same point, so sorting order alone decides. At -5 the second canvas
    // drops below the fixture's own, and the next tap goes to the other button.
    top->gameObject()->GetComponent<Canvas>()->SetSortingOrder(-5);
    Tap({0, 0});
    EXPECT_EQ(lowClicks, 1);
}

TEST_F(ControlsTest, ButtonTintFollowsTheStates) {
    Button* b = MakeButton("b", {0, 0});
    ColorBlock colors;
    // With no fade the tint reaches its target at once; otherwise the colour checks would read a
    // value partway between two states.
    colors.fadeDuration = 0;
    b->SetColors(colors);
    Graphic* g = b->targetGraphic();
    Frame();
    EXPECT_EQ(b->currentSelectionState(), Selectable::SelectionState::Normal);
    ScriptedInput s;
    // Events fall on frames 0, 2, 4 and 6. The steps of 2, 2 and 4 frames below therefore end
    // after the hover, after the press, and after both the release and the move away.
    s.Move(0, Screen({0, 0})).Press(2, Screen({0, 0})).Release(4, Screen({0, 0})).Move(6, Screen({300, 200}));
    s.Start();
    Frame(2);
    EXPECT_EQ(b->currentSelectionState(), Selectable::SelectionState::Highlighted);
    EXPECT_NEAR(g->crossFadeColor().r, colors.highlightedColor.r, 1e-4f);
    Frame(2);
    EXPECT_EQ(b->currentSelectionState(), Selectable::SelectionState::Pressed);
    EXPECT_NEAR(g->crossFadeColor().r, colors.pressedColor.r, 1e-4f);
    Frame(4);
    // The click left the button selected, and it stays so once the pointer has moved off, instead
    // of returning to Normal.
    EXPECT_EQ(b->currentSelectionState(), Selectable::SelectionState::Selected);
    b->SetInteractable(false);
    Frame();
    EXPECT_EQ(b->currentSelectionState(), Selectable::SelectionState::Disabled);
    EXPECT_NEAR(g->crossFadeColor().a, colors.disabledColor.a, 1e-4f);
    // The tint reaches the vertices.
    EXPECT_NEAR(g->drawMesh()->colors32()[0].a, 255 * colors.disabledColor.a, 1.0f);
}

TEST_F(ControlsTest, ToggleGroupKeepsOneOn) {
    auto* group = root->gameObject()->AddComponent<ToggleGroup>();
    std::vector<Toggle*> toggles;
    std::vector<int> changes(3, 0);
    for (int i = 0; i < 3; ++i) {
        UI::Image* img = ImageAt(("t" + std::to_string(i)).c_str(), root, {-150.0f + 150.0f * i, 0}, {100, 40});
        auto* t = img->gameObject()->AddComponent<Toggle>();
        UI::Image* check = ImageAt("check", img->transform(), {0, 0}, {20, 20});
        t->SetGraphic(check);
        t->SetGroup(group);
        // i is captured by value because the loop variable is gone by the time the listener runs;
        // changes outlives the loop and is shared by reference.
        t->onValueChanged().Add([&changes, i](bool) { ++changes[static_cast<std::size_t>(i)]; });
        toggles.push_back(t);
    }
    Frame();
    // Switching off is not allowed: the group turned the first one on.
    EXPECT_TRUE(toggles[0]->isOn());
    Tap({150, 0});
    EXPECT_TRUE(toggles[2]->isOn());
    EXPECT_FALSE(toggles[0]->isOn());
    // The first toggle changed twice: on when the group enforced its rule in the first frame, and
    // off when the third was tapped.
    EXPECT_EQ(changes[0], 2);
    EXPECT_EQ(changes[2], 1);
    // A click on the one that is on leaves it on.
    Tap({150, 0});
    EXPECT_TRUE(toggles[2]->isOn());
    group->SetAllowSwitchOff(true);
    // The same tap that had no effect before now switches the toggle off, which leaves the group
    // with none on.
    Tap({150, 0});
    EXPECT_FALSE(toggles[2]->isOn());
    EXPECT_FALSE(group->AnyTogglesOn());
    // The check mark fades with the state.
    Frame(10);
    EXPECT_NEAR(toggles[2]->graphic()->crossFadeColor().a, 0.0f, 1e-4f);
    toggles[1]->SetIsOnWithoutNotify(true);
    // The silent setter skips the listener, yet the group still has to see the toggle as its
    // active one.
    EXPECT_EQ(changes[1], 0);
    EXPECT_EQ(group->GetFirstActiveToggle(), toggles[1]);
}

TEST_F(ControlsTest, SliderFollowsThePointer) {
    RectTransform* sliderRt = MakeRect("slider", root, {0, 0}, {200, 20});
    auto* slider = sliderRt->gameObject()->AddComponent<Slider>();
    RectTransform* fillArea = MakeRect("fillArea", sliderRt, {0, 0}, {0, 0});
    // Anchors at opposite corners with a zero size make the area follow the slider's full 200
    // units, so the fill and handle can be placed by fractions of it.
    fillArea->SetAnchors({0, 0}, {1, 1});
    UI::Image* fill = ImageAt("fill", fillArea, {0, 0}, {0, 0});
    auto* fillRt = dynamic_cast<RectTransform*>(fill->transform());
    RectTransform* handleArea = MakeRect("handleArea", sliderRt, {0, 0}, {0, 0});
    handleArea->SetAnchors({0, 0}, {1, 1});
    UI::Image* handle = ImageAt("handle", handleArea, {0, 0}, {10, 30});
    sliderRt->gameObject()->AddComponent<UI::Image>();  // the track takes the pointer
    slider->SetFillRect(fillRt);
    slider->SetHandleRect(dynamic_cast<RectTransform*>(handle->transform()));
    slider->SetMaxValue(10);
    std::vector<float> values;
    slider->onValueChanged().Add([&](float v) { values.push_back(v); });
    slider->SetValue(2.5f);
    EXPECT_NEAR(slider->normalizedValue(), 0.25f, 1e-5f);
    // The slider moves the fill by its anchor, not its size: 2.5 of 10 is 0.25, and a quarter of
    // 200 gives the width of 50 checked after the frame.
    EXPECT_NEAR(fillRt->anchorMax().x, 0.25f, 1e-5f);
    Frame();
    EXPECT_NEAR(fillRt->rect().width, 50, 1e-3f);

    // A press on the track jumps there, a drag follows.
    ScriptedInput s;
    s.Press(0, Screen({50, 0})).Move(1, Screen({-100, 0})).Release(2, Screen({-100, 0}));
    s.Start();
    Frame();
    // The track runs from -100 to 100, so a press at 50 is (50 + 100) / 200 = 0.75 of the way, or
    // 7.5. The drag to -100 is the very start, giving 0.
    EXPECT_NEAR(slider->value(), 7.5f, 1e-3f);
    Frame();
    EXPECT_NEAR(slider->value(), 0.0f, 1e-3f);
    Frame(2);
    // At least three values are expected: 2.5 from code, 7.5 from the press and 0 from the drag.
    // Setting the value from code notifies listeners too.
    ASSERT_GE(values.size(), 3u);
    slider->SetWholeNumbers(true);
    slider->SetValue(3.6f);
    // Whole numbers round to the nearest, so 3.6 becomes 4 and not 3; 99 is then held to the
    // maximum of 10.
    EXPECT_EQ(slider->value(), 4.0f);
    slider->SetValue(99);
    EXPECT_EQ(slider->value(), 10.0f);
    EXPECT_NEAR(dynamic_cast<RectTransform*>(handle->transform())->anchorMin().x, 1.0f, 1e-6f);
}

TEST_F(ControlsTest, IntegerInputField) {
    UI::Image* box = ImageAt("field", root, {0, 0}, {200, 40});
    auto* field = box->gameObject()->AddComponent<InputField>();
    RectTransform* textRt = MakeRect("text", box->transform(), {0, 0}, {190, 30});
    auto* text = textRt->gameObject()->AddComponent<Text>();
    text->SetFont(Font::Default());
    auto* placeholder = MakeRect("ph", box->transform(), {0, 0}, {190, 30})->gameObject()->AddComponent<Text>();
    placeholder->SetText("?");
    field->SetTextComponent(text);
    field->SetPlaceholder(placeholder);
    field->SetContentType(InputField::ContentType::IntegerNumber);
    field->SetCharacterLimit(4);
    std::vector<std::string> ended;
    field->onEndEdit().Add([&](const std::string& t) { ended.push_back(t); });
    Frame();
    EXPECT_TRUE(placeholder->enabled());

    ScriptedInput s;
    // The steps below follow these frames: 3 for the tap to give focus, 3 for the two typed
    // pieces, 2 for the backspace, 2 for the "9" and 3 for Return. Changing a frame number here
    // means changing the matching Frame call.
    s.Tap(0, Screen({0, 0})).Text(3, "1x2-").Text(4, "34").KeyPress(6, KeyCode::Backspace).Text(8, "9").KeyPress(10, KeyCode::Return);
    s.Start();
    Frame(3);
    EXPECT_TRUE(field->isFocused());
    EXPECT_EQ(events->currentSelectedGameObject(), box->gameObject());
    Frame(3);
    EXPECT_EQ(field->text(), "1234");  // letters and the inner minus refused, cut at 4
    EXPECT_EQ(text->text(), "1234");
    // The placeholder gives way once there is text; while the field was empty it was enabled.
    EXPECT_FALSE(placeholder->enabled());
    Frame(2);
    EXPECT_EQ(field->text(), "123");
    Frame(2);
    EXPECT_EQ(field->text(), "1239");
    Frame(3);
    EXPECT_FALSE(field->isFocused());
    // Typing and deleting must not report an end of editing; Return does, and just once.
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0], "1239");

    // Escape ends the entry and restores the text from when it was focused.
    ScriptedInput s2;
    s2.Tap(0, Screen({0, 0})).Text(3, "-5").KeyPress(5, KeyCode::Escape);
    Run(s2);
    EXPECT_EQ(field->text(), "1239");
    EXPECT_FALSE(field->isFocused());
    field->SetText("-42");
    EXPECT_EQ(field->text(), "-42");
    // Text set from code passes through the same filter: a leading minus is kept, as in "-42",
    // while the inner minus and the letter of "4-2a" are dropped.
    field->SetText("4-2a");
    EXPECT_EQ(field->text(), "42");
}
