// Show and hide timings of the store popup, the shell popup and the modal window on the
// manual clock, the open-popup stack, and interface input blocked while they animate.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/input/EventSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "shell/ShellUIFactory.h"
#include "shell/popups/AlertPopup.h"
#include "shell/popups/BasePopup.h"
#include "shell/popups/ExitPopup.h"
#include "shell/popups/ParentGateNumbers.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "shell/popups/SettingsPopup.h"
#include "shell/popups/WindowBase.h"
#include "shell/ui/UIController.h"
#include "foundation/formats/HashtableExtensions.h"
#include "foundation/prefs/Prefs.h"
#include "services/analytics/AnalyticsManager.h"
#include "services/analytics/NuvoraAnalytics.h"
#include "tests/shell/ShellFixture.h"

namespace ShellTest {
namespace {

// Checks when popups and windows finish opening and closing by stepping a manual clock to just
// before and just after the expected moment. Callbacks append a name to one list, so a single
// comparison covers whether they ran, how often and in what order. Input goes off when an
// animation starts and comes back when it ends. A popup must be shown and stepped past its opening
// before a test can time its hide. Some tests also touch shared state, such as the current
// controller, the analytics manager and the active-window flag.
class PopupTimingTest : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    canvas = ShellUIFactory::CreateCanvas();
  }
  Engine::Canvas* canvas = nullptr;
  std::vector<std::string> events;
};

TEST_F(PopupTimingTest, AStorePopupShowsInPointFourSecondsBackdropFirst) {
  auto* popup = ShellUIFactory::CreateAlertPopup(canvas->transform());
  popup->Show([this] { events.push_back("shown"); });
  EXPECT_TRUE(popup->gameObject()->activeSelf());
  EXPECT_FALSE(eventSystem->enabled()) << "input is off while it animates";
  Step();  // tweens started between frames take their first step in the next one
  // These step lengths are multiples of 1/64 s, which floating point holds exactly, so the time
  // counted from here adds up without rounding: 0.0625, 0.3125, 0.375 and 0.421875 s. The last two
  // lie on either side of the 0.4 s end.
  Step(Frames(0.0625f));
  EXPECT_GT(popup->fadeScreen->alpha(), 0.1f) << "the backdrop starts at once";
  EXPECT_FLOAT_EQ(popup->content->localPosition().y, -2048.0f) << "the panel waits 0.1 s";
  Step(Frames(0.25f));  // 0.3125 s
  // At 0.3125 s the backdrop is done while the panel, which began 0.1 s later, is still between
  // its start at -2048 and its resting place at 0.
  EXPECT_FLOAT_EQ(popup->fadeScreen->alpha(), 1.0f);
  EXPECT_GT(popup->content->localPosition().y, -2048.0f);
  EXPECT_LT(popup->content->localPosition().y, 0.0f);
  EXPECT_TRUE(events.empty());
  Step(Frames(0.0625f));  // 0.375 s
  EXPECT_TRUE(events.empty()) << "not before 0.4 s";
  Step(Frames(0.046875f));  // 0.421875 s
  EXPECT_EQ(events, std::vector<std::string>{"shown"});
  EXPECT_FLOAT_EQ(popup->content->localPosition().y, 0.0f);
  EXPECT_TRUE(eventSystem->enabled());
}

TEST_F(PopupTimingTest, AStorePopupHideEndsWithTheBackdropThenRunsOnClose) {
  auto* popup = ShellUIFactory::CreateAlertPopup(canvas->transform());
  popup->Show(std::function<void()>());
  StepSeconds(0.5f);
  popup->onClose = [this] { events.push_back("onClose"); };
  popup->Hide([this] { events.push_back("hidden"); });
  EXPECT_FALSE(eventSystem->enabled());
  Step();
  Step(Frames(0.0625f));
  EXPECT_FLOAT_EQ(popup->fadeScreen->alpha(), 1.0f) << "the backdrop follows 0.1 s later";
  EXPECT_LT(popup->content->localPosition().y, 0.0f) << "the panel leads";
  Step(Frames(0.3125f));  // 0.375 s
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(popup->gameObject()->activeSelf());
  Step(Frames(0.046875f));
  // The list also fixes the order: the callback given to this one hide comes before the popup's
  // standing onClose.
  EXPECT_EQ(events, (std::vector<std::string>{"hidden", "onClose"}));
  EXPECT_FALSE(popup->gameObject()->activeSelf());
  EXPECT_TRUE(eventSystem->enabled());
  EXPECT_FALSE(popup->onClose) << "onClose runs once";
}

// Covers both popup families, since their Hide calls take different arguments. A second is longer
// than either animation, so a callback that was merely late would be caught, as would input left
// switched off.
TEST_F(PopupTimingTest, HidingAHiddenPopupRunsNothing) {
  auto* popup = ShellUIFactory::CreateAlertPopup(canvas->transform());
  popup->onClose = [this] { events.push_back("onClose"); };
  popup->Hide([this] { events.push_back("hidden"); });
  auto* shell = ShellUIFactory::CreateConnectionErrorPopup(canvas->transform());
  shell->onClose = [this] { events.push_back("shell onClose"); };
  shell->Hide([this] { events.push_back("shell hidden"); }, 0.0f);
  StepSeconds(1.0f);
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(eventSystem->enabled());
}

TEST_F(PopupTimingTest, TheStoreEventOfTheNewestPopupLetsTheBackKeyCloseIt) {
  // The back key hides the popup that last started to show.
  Engine::Ref<VodoZadud::BasePopup> current;
  VodoZadud::BasePopup::onShowStarted().Add(canvas, [&current](VodoZadud::BasePopup* p) { current = p; });
  auto* settings = ShellUIFactory::CreateSettingsPopup(canvas->transform());
  auto* exitPopup = ShellUIFactory::CreateExitPopup(canvas->transform());
  settings->Show();
  StepSeconds(0.5f);
  exitPopup->Show();
  StepSeconds(0.5f);
  ASSERT_EQ(current.Get(), exitPopup);
  EXPECT_EQ(exitPopup->transform()->GetSiblingIndex(), exitPopup->transform()->parent()->childCount() - 1)
      << "the newest draws on top";
  current->Hide();
  StepSeconds(0.5f);
  EXPECT_FALSE(exitPopup->gameObject()->activeSelf());
  EXPECT_TRUE(settings->gameObject()->activeSelf());
}

// The records of the pending-events queue with this event name.
std::vector<MapPtr> Queued(const std::string& name) {
  std::vector<MapPtr> out;
  // Loaded again on each call, so a record queued since the last look is seen. A record without an
  // event name falls back to an empty text and so matches none of the names asked for.
  auto store = Prefs::Load("user-prefs-sync", false);
  for (const auto& [key, record] : *store->GetData())
    if (record.IsMap() && HashtableExtensions::Get<std::string>(record.AsMap(), "event", "") == name)
      out.push_back(record.AsMap());
  return out;
}

TEST_F(PopupTimingTest, HideWithAnEventSendsItThenHides) {
  AnalyticsManager::Instance()->enableAnalytics = true;
  Engine::GameObject* go = Engine::GameObject::Create("analytics");
  // The object stays inactive while the client is added and its flag set, so the client first
  // becomes active with analytics already on.
  go->SetActive(false);
  auto* client = go->AddComponent<NuvoraAnalytics>();
  client->enableAnalytics = true;
  go->SetActive(true);

  auto* popup = ShellUIFactory::CreateAlertPopup(canvas->transform());
  popup->Show(std::function<void()>());
  StepSeconds(0.5f);
  popup->Hide([this] { events.push_back("hidden"); }, "alert_closed", nullptr);
  ASSERT_EQ(Queued("alert_closed").size(), 1u) << "sent at once, before the hide ends";
  MapPtr params = HashtableExtensions::Get<MapPtr>(Queued("alert_closed")[0], "params", nullptr);
  ASSERT_TRUE(params);
  EXPECT_FALSE(params->Contains(Value("button"))) << "no parameters of its own";
  StepSeconds(0.5f);
  EXPECT_EQ(events, std::vector<std::string>{"hidden"});

  popup->Show(std::function<void()>());
  StepSeconds(0.5f);
  auto table = std::make_shared<ValueMap>();
  table->Set(Value("button"), Value("ok"));
  table->Set(Value(7), Value(3));
  popup->Hide(nullptr, "alert_answered", table);
  ASSERT_EQ(Queued("alert_answered").size(), 1u);
  params = HashtableExtensions::Get<MapPtr>(Queued("alert_answered")[0], "params", nullptr);
  ASSERT_TRUE(params);
  EXPECT_EQ(HashtableExtensions::Get<std::string>(params, "button", ""), "ok");
  EXPECT_TRUE(params->Contains(Value("7"))) << "keys travel as text";
  EXPECT_FALSE(table->Contains(Value("index"))) << "the caller's table is left alone";
}

TEST_F(PopupTimingTest, AShellPopupWithDelayedSlideStacksInTheRegistry) {
  // The controller has to exist before the popups show, because it keeps the list of open popups
  // that the counts below read.
  auto* ui = Engine::GameObject::Create("ui")->AddComponent<UIController>();
  ASSERT_EQ(UIController::instance.Get(), ui);
  auto* first = ShellUIFactory::CreateConnectionErrorPopup(canvas->transform());
  auto* second = ShellUIFactory::CreateConnectionErrorPopup(canvas->transform());
  auto* panel = first->content.Get();
  first->Show([this] { events.push_back("first shown"); });
  EXPECT_EQ(ui->PopupsAtScene(), 1);
  EXPECT_FALSE(eventSystem->enabled());
  Step(Frames(0.28125f));
  EXPECT_TRUE(events.empty());
  Step(Frames(0.046875f));
  EXPECT_EQ(events, std::vector<std::string>{"first shown"});
  EXPECT_TRUE(eventSystem->enabled());
  EXPECT_FLOAT_EQ(panel->localPosition().y, 0.0f);
  second->Show();
  StepSeconds(0.5f);
  EXPECT_EQ(ui->PopupsAtScene(), 2);
  ASSERT_EQ(ui->_popupsAtScene.back().Get(), second);

  events.clear();
  first->onClose = [this] { events.push_back("onClose"); };
  // Hides the older popup from below the newer one. It leaves the list at once, so the count falls
  // from 2 to 1 while its panel still waits out the one second given here.
  first->Hide([this] { events.push_back("hidden"); }, 1.0f);
  EXPECT_EQ(ui->PopupsAtScene(), 1);
  StepSeconds(0.5f);
  EXPECT_FLOAT_EQ(first->fadeScreen->alpha(), 0.0f) << "the backdrop fades at once";
  StepSeconds(0.4375f);  // 0.9375 s
  EXPECT_FLOAT_EQ(panel->localPosition().y, 0.0f) << "the panel waits a second";
  EXPECT_TRUE(events.empty());
  StepSeconds(0.3125f);  // 1.25 s
  EXPECT_TRUE(events.empty());
  // The total is now 0.5 + 0.4375 + 0.3125 + 0.09375 = 1.34375 s. Nothing had run at 1.25 s, so
  // after the one-second wait the slide takes between 0.25 and 0.34375 s.
  StepSeconds(0.09375f);  // 1.34375 s
  EXPECT_EQ(events, (std::vector<std::string>{"hidden", "onClose"}));
  EXPECT_FALSE(first->gameObject()->activeSelf());
  EXPECT_FLOAT_EQ(panel->localPosition().y, -2048.0f);
}

TEST_F(PopupTimingTest, AShellPopupBehindTheGateRunsOnCloseWhenTheGateFails) {
  // The gate belongs to the controller, so the controller is built by the factory here and not
  // added as a bare component.
  auto* ui = ShellUIFactory::CreateUIController(canvas->transform());
  auto* popup = ShellUIFactory::CreateConnectionErrorPopup(canvas->transform());
  popup->canShowParentalGateBeforeShow = true;
  popup->onClose = [this] { events.push_back("onClose"); };
  popup->Show();
  StepSeconds(0.5f);
  EXPECT_FALSE(popup->gameObject()->activeSelf());
  ASSERT_TRUE(ui->parentalGatePopup->gameObject()->activeSelf());
  // Closing the gate unanswered counts as failing it. The popup was never shown, so it is not in
  // the open list and its onClose runs without a hide.
  ui->parentalGatePopup->HideFromClose();
  StepSeconds(0.5f);
  EXPECT_EQ(events, std::vector<std::string>{"onClose"});
  EXPECT_FALSE(popup->gameObject()->activeSelf());
  EXPECT_EQ(ui->PopupsAtScene(), 0);
  EXPECT_FALSE(popup->onClose) << "spent: a later hide must not run it again";
}

TEST_F(PopupTimingTest, AWindowGrowsWithAnOvershootAndHidesAfterItsBackdrop) {
  auto* window = ShellUIFactory::CreateWindowAlert(canvas->transform());
  Engine::Transform* panel = window->content->transform();
  window->Show([this] { events.push_back("shown"); });
  EXPECT_TRUE(VodoZadud::R3K::WindowBase::windowIsActive);
  Step(Frames(0.09375f));
  EXPECT_FLOAT_EQ(panel->localScale().x, 0.0f) << "the panel waits 0.1 s";
  EXPECT_GT(window->fadeScreen->alpha(), 0.2f);
  float largest = 0.0f;
  // The scale passes 1 and comes back within the animation, so it is sampled on each frame; a look
  // at the end would only see the final 1.
  for (int i = 0; i < Frames(0.5f); ++i) {
    Step();
    largest = std::max(largest, panel->localScale().x);
  }
  EXPECT_GT(largest, 1.02f) << "out-back overshoots";
  EXPECT_LT(largest, 1.2f);
  Step(Frames(0.03125f));
  EXPECT_EQ(events, std::vector<std::string>{"shown"});
  EXPECT_FLOAT_EQ(panel->localScale().x, 1.0f);
  EXPECT_FLOAT_EQ(window->content->alpha(), 1.0f);
  EXPECT_FLOAT_EQ(window->fadeScreen->alpha(), 1.0f);

  events.clear();
  window->onClose = [this] { events.push_back("onClose"); };
  // The qualified name calls the base class's Hide directly, the one that takes a callback.
  window->WindowBase::Hide([this] { events.push_back("hidden"); });
  Step(Frames(0.5625f));
  EXPECT_TRUE(events.empty());
  // The flag stays set for the length of the hide and drops only at its end, between 0.5625 and
  // 0.625 s.
  EXPECT_TRUE(VodoZadud::R3K::WindowBase::windowIsActive);
  Step(Frames(0.0625f));
  EXPECT_EQ(events, (std::vector<std::string>{"hidden", "onClose"}));
  EXPECT_FALSE(window->gameObject()->activeSelf());
  EXPECT_FALSE(VodoZadud::R3K::WindowBase::windowIsActive);
  EXPECT_TRUE(eventSystem->enabled());
}

TEST_F(PopupTimingTest, AnAlertWithOnlyAnOkActionRunsItOnceHoweverItCloses) {
  auto* window = ShellUIFactory::CreateWindowAlert(canvas->transform());
  // One window serves both rounds, first closed by its button and then by a plain hide. With no
  // cancel action given, the plain hide falls back to the ok action.
  for (bool byButton : {true, false}) {
    int ok = 0;
    window->Show("Yes", "", "Read me", [&ok] { ++ok; }, nullptr, nullptr);
    EXPECT_TRUE(window->isOpen);
    EXPECT_EQ(window->lblOk->text(), "Yes");
    EXPECT_EQ(window->lblCancel->text(), "") << "an empty text shows nothing";
    StepSeconds(0.7f);
    if (byButton)
      window->BtnOkClick();
    else
      window->Hide();
    // Checked before any time is stepped: the action runs inside the closing call and not once the
    // window has gone.
    EXPECT_EQ(ok, 1);
    EXPECT_FALSE(window->isOpen);
    StepSeconds(0.7f);
    window->Hide();
    EXPECT_EQ(ok, 1) << "not again";
    EXPECT_FALSE(window->gameObject()->activeSelf());
  }
}

TEST_F(PopupTimingTest, AnAlertButtonRunsOnlyItsOwnAction) {
  auto* window = ShellUIFactory::CreateWindowAlert(canvas->transform());
  int ok = 0, cancel = 0;
  window->Show([&ok] { ++ok; }, [&cancel] { ++cancel; }, nullptr);
  StepSeconds(0.7f);
  window->BtnOkClick();
  StepSeconds(0.7f);
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(cancel, 0);
  window->Show([&ok] { ++ok; }, [&cancel] { ++cancel; }, nullptr);
  StepSeconds(0.7f);
  window->Hide();  // any other close runs the cancel action
  StepSeconds(0.7f);
  // The counters carry over from the first showing, so ok staying at 1 means that the second close
  // ran the cancel action alone.
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(cancel, 1);
}

TEST_F(PopupTimingTest, AnAlertPopupRunsItsButtonCallbackOnceHidden) {
  auto* popup = ShellUIFactory::CreateAlertPopup(canvas->transform());
  int clicks = 0;
  // The first three arguments are translation keys, which is why the texts read back differ from
  // what is passed in.
  popup->Show("settings_title", "exit_title", "ok", [&clicks] { ++clicks; });
  EXPECT_EQ(popup->titleText->text(), "Settings");
  EXPECT_EQ(popup->messageText->text(), "Leave the app?");
  EXPECT_EQ(popup->buttonText->text(), "OK");
  StepSeconds(0.5f);
  popup->OnButton();
  // The click waits for the hide to end at about 0.4 s: at 0.25 s nothing has run, at 0.5 s the
  // callback has, and it has been cleared.
  StepSeconds(0.25f);
  EXPECT_EQ(clicks, 0);
  StepSeconds(0.25f);
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(popup->onButtonClick);
}

TEST_F(PopupTimingTest, SettingsSlidersWriteTheVolumesAtOnce) {
  preferences->SetMusicVolume(0.3f);
  preferences->SetSoundFXVolume(0.6f);
  auto* popup = ShellUIFactory::CreateSettingsPopup(canvas->transform());
  popup->Show();
  StepSeconds(0.5f);
  EXPECT_FLOAT_EQ(popup->musicSlider->value(), 0.3f);
  EXPECT_FLOAT_EQ(popup->sfxSlider->value(), 0.6f);
  popup->musicSlider->SetValue(0.8f);
  // Read without stepping time or closing the popup, so the value has to be written by the slider
  // change itself.
  EXPECT_FLOAT_EQ(preferences->MusicVolume(), 0.8f);
  popup->sfxSlider->SetValue(0.1f);
  EXPECT_FLOAT_EQ(preferences->SoundFXVolume(), 0.1f);
}

TEST_F(PopupTimingTest, TheExitPopupQuitsOnConfirm) {
  auto* popup = ShellUIFactory::CreateExitPopup(canvas->transform());
  popup->Show();
  StepSeconds(0.5f);
  EXPECT_FALSE(app_->quitRequested());
  // Quit raises the application's request flag, which lets the test go on; reading it before as
  // well shows that opening the popup did not raise it.
  popup->Quit();
  EXPECT_TRUE(app_->quitRequested());
}

}  // namespace
}  // namespace ShellTest
