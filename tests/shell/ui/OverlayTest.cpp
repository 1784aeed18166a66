// The overlays, the progress bar, the spinner, the fading element and the user-id label.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "shell/ShellUIFactory.h"
#include "shell/ui/BaseUIElement.h"
#include "shell/ui/LoadingScreen.h"
#include "shell/ui/LoadingScreenVeru.h"
#include "shell/ui/Preloader.h"
#include "shell/ui/ProgressBar.h"
#include "shell/ui/UIUserID.h"
#include "tests/shell/ShellFixture.h"

namespace ShellTest {
namespace {

// Runs the shell's overlays and small animated elements frame by frame and checks their state
// between the steps. Show and Hide start fades that end in a callback and a change of the active
// state, so the tests look both before and after the expected end. The processing overlay also
// switches the event system off while it is up and has to give it back exactly when it took it.
// Callbacks write to events, whose order shows which of them ran and when.
class OverlayTest : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    canvas = ShellUIFactory::CreateCanvas();
  }
  Engine::Canvas* canvas = nullptr;
  std::vector<std::string> events;
};

TEST_F(OverlayTest, TheProcessingOverlayBlocksInputUntilOneHide) {
  auto* screen = ShellUIFactory::CreateProcessingScreen(canvas->transform());
  screen->Show([this] { events.push_back("first"); });
  EXPECT_TRUE(screen->isShow);
  EXPECT_TRUE(screen->gameObject()->activeSelf());
  EXPECT_FALSE(eventSystem->enabled());
  // The overlay is already up, so this callback runs at once, ahead of the first one, which still
  // waits for the fade. The counter stays at 1, so a single Hide is enough.
  screen->Show([this] { events.push_back("second"); });
  EXPECT_EQ(events, std::vector<std::string>{"second"}) << "a second show only completes";
  EXPECT_EQ(screen->_visibleCounter, 1);
  // The extra frame carries the clock past the end of the 0.25 s fade, so rounding cannot leave it
  // one step short.
  Step(Frames(0.25f) + 1);
  EXPECT_EQ(events, (std::vector<std::string>{"second", "first"}));
  EXPECT_FLOAT_EQ(screen->canvasGroup->alpha(), 1.0f);

  screen->Hide();
  EXPECT_FALSE(screen->isShow);
  EXPECT_FALSE(eventSystem->enabled()) << "input stays off while it fades out";
  Step(Frames(0.25f) + 1);
  EXPECT_FALSE(screen->gameObject()->activeSelf());
  EXPECT_EQ(screen->_visibleCounter, 0);
  EXPECT_TRUE(eventSystem->enabled());
}

TEST_F(OverlayTest, HidingTheProcessingOverlayBeforeAnyShowDoesNothing) {
  auto* screen = ShellUIFactory::CreateProcessingScreen(canvas->transform());
  // Switched off by someone else, so a Hide without a Show must not switch it on again.
  eventSystem->SetEnabled(false);
  screen->Hide();
  Step(Frames(0.5f));
  EXPECT_EQ(screen->_visibleCounter, 0);
  EXPECT_FALSE(screen->gameObject()->activeSelf());
  EXPECT_FALSE(eventSystem->enabled()) << "it gives back no input it did not take";
}

TEST_F(OverlayTest, AShowDuringTheFadeOutKeepsTheOverlayUp) {
  auto* screen = ShellUIFactory::CreateProcessingScreen(canvas->transform());
  screen->Show();
  Step(Frames(0.5f));
  screen->Hide();
  // Stops halfway through the 0.25 s fade-out, while the overlay is still active and holds the
  // input.
  Step(Frames(0.125f));
  screen->Show([this] { events.push_back("up"); });
  // Longer than the rest of the old fade, so an ending that was not cancelled would have switched
  // the overlay off by now.
  Step(Frames(0.5f));
  EXPECT_EQ(events, std::vector<std::string>{"up"});
  EXPECT_TRUE(screen->gameObject()->activeSelf());
  EXPECT_FLOAT_EQ(screen->canvasGroup->alpha(), 1.0f);
  EXPECT_TRUE(screen->isShow);
  EXPECT_FALSE(eventSystem->enabled());
  screen->Hide();
  Step(Frames(0.5f));
  EXPECT_FALSE(screen->gameObject()->activeSelf());
  EXPECT_TRUE(eventSystem->enabled());
}

TEST_F(OverlayTest, AnOverlaySwitchedOffFromOutsideStillGivesInputBack) {
  auto* screen = ShellUIFactory::CreateProcessingScreen(canvas->transform());
  screen->Show();
  Step(Frames(0.5f));
  // An inactive object cannot be relied on to finish a fade, so the Hide that follows has to clean
  // up on the spot; no frame runs before the checks.
  screen->gameObject()->SetActive(false);
  screen->Hide();
  EXPECT_TRUE(eventSystem->enabled());
  EXPECT_EQ(screen->_visibleCounter, 0);
  screen->Show([this] { events.push_back("up again"); });
  EXPECT_TRUE(screen->gameObject()->activeSelf()) << "a later show works as the first";
  Step(Frames(0.5f));
  EXPECT_EQ(events, std::vector<std::string>{"up again"});
}

// Without a canvas group there is nothing to fade. The callback, the active state and the input
// therefore change within Show and Hide, and the test never steps a frame.
TEST_F(OverlayTest, TheProcessingOverlayWithoutACanvasGroupSwitchesAtOnce) {
  auto* screen = Engine::GameObject::Create("bare")->AddComponent<VodoZadud::Misc::LoadingScreen>();
  screen->gameObject()->SetActive(false);
  screen->Show([this] { events.push_back("up"); });
  EXPECT_EQ(events, std::vector<std::string>{"up"});
  EXPECT_TRUE(screen->gameObject()->activeSelf());
  EXPECT_FALSE(eventSystem->enabled());
  screen->Hide();
  EXPECT_FALSE(screen->gameObject()->activeSelf());
  EXPECT_TRUE(eventSystem->enabled());
  EXPECT_EQ(screen->_visibleCounter, 0);
}

TEST_F(OverlayTest, TheLoadingOverlayFadesInAndOut) {
  auto* screen = ShellUIFactory::CreateLoadingScreen(canvas->transform());
  screen->Show([this] { events.push_back("shown"); });
  EXPECT_TRUE(screen->gameObject()->activeSelf());
  // Together with the step below this places the end of the fade between 0.28 s and a little over
  // 0.31 s.
  Step(Frames(0.28125f));
  EXPECT_TRUE(events.empty());
  EXPECT_GT(screen->canvasGroup->alpha(), 0.5f);
  Step(Frames(0.03125f) + 1);
  EXPECT_EQ(events, std::vector<std::string>{"shown"});
  EXPECT_FLOAT_EQ(screen->canvasGroup->alpha(), 1.0f);
  screen->Hide([this] { events.push_back("hidden"); });
  // The fade-out is the longer one: still active after 0.375 s, gone a little after 0.406 s.
  Step(Frames(0.375f));
  EXPECT_TRUE(screen->gameObject()->activeSelf());
  Step(Frames(0.03125f) + 1);
  EXPECT_EQ(events, (std::vector<std::string>{"shown", "hidden"}));
  EXPECT_FALSE(screen->gameObject()->activeSelf());
}

TEST_F(OverlayTest, AHideThatOvertakesAShowRunsOnlyItsOwnCallback) {
  auto* screen = ShellUIFactory::CreateLoadingScreen(canvas->transform());
  screen->Show([this] { events.push_back("shown"); });
  // The fade-in is still running here, so Hide has to drop it together with its callback.
  Step(Frames(0.125f));
  screen->Hide([this] { events.push_back("hidden"); });
  Step(Frames(0.5f));
  EXPECT_EQ(events, std::vector<std::string>{"hidden"});
  EXPECT_FALSE(screen->gameObject()->activeSelf());
}

// Sends one bar through several values, each tween starting where the last one ended. The slider
// never shows less than 0.1, so 5% and 0% both stand at 0.1 while progress and text keep the true
// value. The text cuts off instead of rounding: 0.999 gives "99%", so "100%" appears only when the
// work is done.
TEST_F(OverlayTest, TheProgressBarShowsPercentAndAFloor) {
  auto* bar = ShellUIFactory::CreateProgressBar(canvas->transform());
  struct Case {
    float to;
    const char* text;
    float slider;
  };
  for (const Case& c : {Case{0.05f, "5%", 0.1f}, Case{0.5f, "50%", 0.5f}, Case{0.999f, "99%", 0.999f},
                        Case{1.0f, "100%", 1.0f}, Case{0.0f, "0%", 0.1f}}) {
    bool done = false;
    bar->SetProgress(c.to, [&done] { done = true; }, 0.25f);
    Step(Frames(0.25f) + 1);
    EXPECT_TRUE(done);
    EXPECT_FLOAT_EQ(bar->progress, c.to);
    EXPECT_EQ(bar->progressText->text(), c.text);
    EXPECT_FLOAT_EQ(bar->progressSlider->value(), c.slider);
  }
}

TEST_F(OverlayTest, TheProgressBarTweensFromWhereItStands) {
  auto* bar = ShellUIFactory::CreateProgressBar(canvas->transform());
  bar->SetProgress(0.4f, nullptr, 1.0f);
  Step(Frames(0.5f));
  // Half of the 1 s on the way from 0 to 0.4.
  EXPECT_NEAR(bar->progress, 0.2f, 0.02f) << "linear";
  bool first = false, second = false;
  bar->SetProgress(0.8f, [&second] { second = true; }, 0.5f);
  Step(1);
  // The new tween covers 0.6 in 0.5 s, so the tolerance leaves room for the one frame it has
  // already moved.
  EXPECT_NEAR(bar->progress, 0.2f, 0.03f) << "the new tween starts from the current value";
  Step(Frames(0.5f));
  EXPECT_FALSE(first);
  EXPECT_TRUE(second);
  // Had the first tween kept running, it would still be pulling the value towards 0.4.
  EXPECT_FLOAT_EQ(bar->progress, 0.8f);
}

// Apply takes the position as a fraction of a turn, so the looks can be checked without running
// time. Of four dots, dot 0 is in front at 0 with the highest alpha and scale, dot 2 is opposite
// with the lowest, and dot 1 lies midway: (0.9 + 0.2) / 2 = 0.55 and (1.25 + 0.5) / 2 = 0.875.
TEST_F(OverlayTest, SpinnerDotsFollowTheirPhase) {
  auto* spinner = ShellUIFactory::CreatePreloader(canvas->transform(), 4);
  spinner->minAlpha = 0.2f;
  spinner->maxAplha = 0.9f;
  spinner->Apply(0.0f);
  auto alpha = [&](int i) { return spinner->dots[static_cast<std::size_t>(i)]->color().a; };
  auto scale = [&](int i) { return spinner->dots[static_cast<std::size_t>(i)]->transform()->localScale(); };
  EXPECT_NEAR(alpha(0), 0.9f, 1e-5f);
  EXPECT_NEAR(scale(0).x, 1.25f, 1e-5f);
  EXPECT_NEAR(scale(0).y, 1.25f, 1e-5f);
  EXPECT_FLOAT_EQ(scale(0).z, 1.0f);
  EXPECT_NEAR(alpha(2), 0.2f, 1e-5f);
  EXPECT_NEAR(scale(2).x, 0.5f, 1e-5f);
  EXPECT_NEAR(alpha(1), 0.55f, 1e-5f);
  EXPECT_NEAR(scale(1).x, 0.875f, 1e-5f);
  spinner->Apply(0.25f);
  EXPECT_NEAR(alpha(3), 0.9f, 1e-5f) << "a quarter turn brings dot 3 to the front";
  EXPECT_NEAR(alpha(1), 0.2f, 1e-5f);
}

TEST_F(OverlayTest, TheSpinnerTurnsWhileEnabledAndStopsWhenDisabled) {
  auto* spinner = ShellUIFactory::CreatePreloader(canvas->transform(), 4);
  ASSERT_TRUE(spinner->animationTween);
  Step(Frames(0.25f) + 1);
  EXPECT_GT(spinner->dots[3]->color().a, 0.95f) << "a quarter of the 1 s turn";
  // One full turn later the same dot has to be in front again.
  Step(Frames(1.0f));
  EXPECT_GT(spinner->dots[3]->color().a, 0.95f) << "it loops";
  spinner->gameObject()->SetActive(false);
  EXPECT_FALSE(spinner->animationTween);
  // Set while the spinner is off, because the turn time is read when it is enabled. With no tween
  // the dots stay fully visible, as the alpha of 1 shows.
  spinner->animationTime = 0.0f;
  spinner->gameObject()->SetActive(true);
  Step(3);
  EXPECT_FALSE(spinner->animationTween) << "a turn of no time runs nothing";
  EXPECT_FLOAT_EQ(spinner->dots[0]->color().a, 1.0f);
}

TEST_F(OverlayTest, ASceneChangeFadesElementsOutAndTheirButtonsStopAtOnce) {
  Engine::GameObject* go = Engine::GameObject::Create("rate", canvas->transform());
  auto* group = go->AddComponent<Engine::CanvasGroup>();
  go->AddComponent<Engine::UI::Image>();
  auto* button = go->AddComponent<Engine::Button>();
  auto* element = go->AddComponent<BaseUIElement>();
  element->canvasGroup = group;
  Step(1);  // the element subscribes when it starts
  BaseUIElement::onStartSceneChange().Raise();
  // Checked before a frame has passed: the button must refuse taps at once, although the element
  // stays visible for the 0.5 s fade.
  EXPECT_FALSE(button->interactable());
  Step(Frames(0.25f));
  EXPECT_NEAR(group->alpha(), 0.5f, 0.05f);
  EXPECT_TRUE(go->activeSelf());
  Step(Frames(0.25f) + 1);
  EXPECT_FALSE(go->activeSelf());
  // Showing the element again also has to undo what the scene change did to its button.
  element->Show(0.5f, [this] { events.push_back("shown"); });
  EXPECT_TRUE(go->activeSelf());
  EXPECT_TRUE(button->interactable());
  Step(Frames(0.5f) + 1);
  EXPECT_EQ(events, std::vector<std::string>{"shown"});
  EXPECT_FLOAT_EQ(group->alpha(), 1.0f);
  Engine::Object::Destroy(go);
  // Lets the destruction complete before the event is raised again. No check follows; the test
  // passes if the raise does not reach the dead element.
  Step(1);
  BaseUIElement::onStartSceneChange().Raise();  // a destroyed element is no longer called
  Step(1);
}

TEST_F(OverlayTest, TheUserIdLabelShowsTheIdAndCompletesBeforeItGoes) {
  VodoZadud::UserPreferences::Instance()->SetUserID("user-42");
  auto* label = ShellUIFactory::CreateUserIdLabel(canvas->transform());
  // A fade of 0.5 s after a delay of 0.25 s: alpha is still 0 when the delay ends and 1 after
  // another half second.
  label->Show(0.5f, 0.25f);
  EXPECT_EQ(label->text->text(), "user-42");
  EXPECT_TRUE(label->gameObject()->activeSelf());
  Step(Frames(0.25f));
  EXPECT_FLOAT_EQ(label->canvasGroup->alpha(), 0.0f) << "it waits for the delay";
  Step(Frames(0.5f) + 1);
  EXPECT_FLOAT_EQ(label->canvasGroup->alpha(), 1.0f);
  bool activeInCompletion = false;
  // Reads the active state from inside the callback, because a check after the step could not tell
  // whether the label was switched off before or after completing.
  label->Hide(0.25f, [&] { activeInCompletion = label->gameObject()->activeSelf(); });
  Step(Frames(0.25f) + 1);
  EXPECT_TRUE(activeInCompletion);
  EXPECT_FALSE(label->gameObject()->activeSelf());
}

}  // namespace
}  // namespace ShellTest
