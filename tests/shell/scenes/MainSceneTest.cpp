// The main scene as the start-up chain builds it: the shell's registry, the rating prompts and
// the processing overlay are in place, so the book's messages for the user-id label, the
// contact mail and the rate button have their effect there.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/LogCapture.h"
#include "engine/core/Messages.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Transform.h"
#include "engine/platform/DeviceInfo.h"
#include "engine/platform/UrlOpener.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"
#include "player/Player.h"
#include "player/actions/SwipeAction.h"
#include "services/prefs/UserPreferences.h"
#include "shell/popups/BasePopup.h"
#include "shell/popups/ExitPopup.h"
#include "shell/popups/ParentGateNumbers.h"
#include "shell/popups/RatePopup.h"
#include "shell/scenes/BookEditorAPIHandler.h"
#include "shell/scenes/ScenesManager.h"
#include "shell/scenes/SingleStore.h"
#include "shell/scenes/StartUpChain.h"
#include "shell/ui/BaseUIElement.h"
#include "shell/ui/LoadingScreen.h"
#include "shell/ui/MailMessage.h"
#include "shell/ui/RateManager.h"
#include "shell/ui/UIController.h"
#include "shell/ui/UIUserID.h"
#include "tests/shell/ShellFixture.h"
#include "tests/shell/GateAnswers.h"

namespace ShellTest {
namespace {

using VodoZadud::RateManager;
using VodoZadud::RatePopup;
using VodoZadud::Single::SingleStore;
using VodoZadud::UserPreferences;

// Loads the real main scene through StartUpChain and drives it with book messages, button presses
// and the back key. Launches and quitting are replaced, so the tests can look at what would have
// been opened without leaving the process.
class MainSceneTest : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    // Records the arguments of a launch and reports success, so no browser or mail program starts
    // and tests can count what was opened.
    Engine::UrlOpener::SetSpawner([this](const std::vector<std::string>& argv) {
      spawned.push_back(argv);
      return true;
    });
    Engine::DeviceInfo::SetReachabilityOverride(Engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    Mail::contactAddress = "parents@example.org";
    // The preferences have to be in place before LoadScene, because the controller reads them as
    // it starts. Without the accepted policy it would put up the consent prompt in front of what
    // these tests look at.
    UserPreferences* user = UserPreferences::Instance();
    user->prefs().Set("language", Value(std::string("English")));
    user->SetPrivacyPolicyAccepted(true);
    UserPreferences::SetIsRated(false);

    StartUpChain::Config config;
    config.makePlayer = [] { return Engine::GameObject::Create("Player")->AddComponent<ZozuVeradi::Player>(); };
    // Quitting becomes an empty call, so a back key that gets as far as quitting cannot end the
    // test run.
    config.onController = [](SingleStore& c) { c.quit = [] {}; };
    StartUpChain::Register(std::move(config));
    Engine::SceneManager::LoadScene(StartUpChain::kMainScene);
    // The controller appears some frames after LoadScene, so the loop steps until its instance is
    // set, ten frames at most. The asserts below turn a scene that never came up into a clear
    // failure; a fatal failure in SetUp also skips the test body.
    for (int i = 0; i < 10 && !SingleStore::instance; ++i) Step();
    store = SingleStore::instance.Get();
    ASSERT_NE(store, nullptr);
    ASSERT_NE(store->player.Get(), nullptr);
    // A further second lets the start-up run on before the registry and the rating prompts are
    // read from their static instances.
    StepSeconds(1.0f);
    ui = UIController::instance.Get();
    rate = RateManager::instance.Get();
    ASSERT_NE(ui, nullptr) << "the main scene makes the registry";
    ASSERT_NE(rate, nullptr) << "the main scene makes the rating prompts";
  }
  // What is reset here is static and would reach into the next test. Some of the hooks hold
  // lambdas that capture this fixture or a test's local variables, so leaving them set would let
  // later code call into objects that are gone. The fixture's own teardown comes last, after the
  // hooks are off.
  void TearDown() override {
    Engine::UrlOpener::ResetSpawner();
    Engine::DeviceInfo::ClearReachabilityOverride();
    Mail::contactAddress.clear();
    RatePopup::checkConnection = nullptr;
    RatePopup::showConnectionError = nullptr;
    RateManager::subscribeVeruListSceneLoaded = nullptr;
    ZozuVeradi::Actions::SwipeAction::appOverlayShown = nullptr;
    SingleStore::instance = nullptr;
    ShellFixture::TearDown();
  }

  // Takes the way a book's message takes, through the player's object, so the bridge there and the
  // handlers behind it are tested together instead of the UI being called directly.
  void Send(const std::string& text) {
    Engine::Messages::SendFromBook(store->player->gameObject(), "RecieveMessage", text);
  }
  // A failed ASSERT leaves this helper but not the test that called it, so callers still check the
  // result themselves. The half second gives the gate time to pass the answer on.
  void AnswerGate(VodoZadud::ParentGateNumbers* gate) {
    ASSERT_TRUE(PressAnswer(*gate)) << "no right answer on the gate";
    StepSeconds(0.5f);
  }
  // A later session in which the child entered a dinosaur page of the book.
  static void ReturningReader(int entries) {
    UserPreferences* user = UserPreferences::Instance();
    // Session 2 gets past the first-session rule that keeps the rate button away. The number of
    // entries then decides how far the prompts go: with 1 the button shows alone, with 2 the first
    // rating popup opens as well.
    user->prefs().Set("app-session", Value(2));
    user->veruEnterCountInSession = entries;
    user->isStartFromVeru = true;
  }
  // Asks for activity in the whole hierarchy, so an active object under a hidden parent counts as
  // not shown. A null pointer also counts as not shown, so a missing object passes an
  // EXPECT_FALSE; tests that rely on absence check the pointer separately where it matters.
  bool Shown(const Engine::Behaviour* b) const { return b && b->gameObject()->activeInHierarchy(); }

  // Plain pointers into the loaded scene, filled by SetUp. They are good until TearDown takes the
  // app down.
  SingleStore* store = nullptr;
  UIController* ui = nullptr;
  RateManager* rate = nullptr;
  std::vector<std::vector<std::string>> spawned;
};

// Compares pointers, not looks: the registry, the rating prompts and the controller must share one
// gate and one rate button. A second copy would look right on screen, yet the controller would be
// closing or checking the wrong one.
TEST_F(MainSceneTest, TheRegistryHoldsTheScenesOwnGateAndOverlays) {
  EXPECT_EQ(ui->parentalGatePopup.Get(), store->parentsGatePopup.Get());
  EXPECT_EQ(ui->loadingScreenVeru.Get(), store->loadingScreen.Get());
  ASSERT_NE(ui->uiUserID.Get(), nullptr);
  ASSERT_NE(ui->rateBtn.Get(), nullptr);
  EXPECT_EQ(rate->rateBtn.Get(), ui->rateBtn.Get());
  ASSERT_NE(rate->ratePopup.Get(), nullptr);
  EXPECT_EQ(rate->ratePopup->_parentGatePopup.Get(), store->parentsGatePopup.Get());
  ASSERT_NE(store->processingScreen.Get(), nullptr);
  ASSERT_NE(store->connectionErrorPopup.Get(), nullptr);
  EXPECT_FALSE(Shown(ui->uiUserID.Get()));
  EXPECT_FALSE(Shown(ui->rateBtn.Get()));
  EXPECT_FALSE(store->processingScreen->isShow);
}

TEST_F(MainSceneTest, SettingsShowTheUserIdAndBackHidesIt) {
  // Capture starts before the first message, so the count at the end covers both showing and
  // hiding the label.
  Engine::LogCapture log;
  Send("method=settingsBtnPressed");
  // Long enough for the fade to finish, as the alpha check expects exactly full opacity.
  StepSeconds(1.5f);
  UIUserID* label = ui->uiUserID.Get();
  ASSERT_TRUE(Shown(label));
  EXPECT_FLOAT_EQ(label->canvasGroup->alpha(), 1.0f);
  EXPECT_NE(label->text->text().find(UserPreferences::Instance()->UserID()), std::string::npos);
  Send("method=backBtnPressed");
  StepSeconds(1.0f);
  EXPECT_FALSE(Shown(label));
  EXPECT_EQ(log.Count(Engine::LogLevel::Warning), 0u) << "nothing is missing from the scene";
}

TEST_F(MainSceneTest, ContactUsOpensTheMailOnlyAfterTheGate) {
  Send("method=contactUsPressed");
  StepSeconds(0.5f);
  VodoZadud::ParentGateNumbers* gate = ui->parentalGatePopup.Get();
  ASSERT_TRUE(Shown(gate));
  // The gate is already up at this point, so an empty list shows that the mail waits for the
  // answer and is not merely covered by the gate.
  EXPECT_TRUE(spawned.empty());
  AnswerGate(gate);
  ASSERT_EQ(spawned.size(), 1u);
  EXPECT_EQ(spawned[0].back(), Mail::ContactUsRequest());
  // Searching backwards from position 0 can match at the very start and nowhere else, so this is a
  // test for the prefix. The line above compares the whole request.
  EXPECT_EQ(spawned[0].back().rfind("mailto:parents@example.org", 0), 0u);
}

TEST_F(MainSceneTest, RateButtonShowsByTheRulesAndHidesOnTheBooksWord) {
  BaseUIElement* button = ui->rateBtn.Get();
  // The first session: the rules keep the button away.
  UserPreferences::Instance()->prefs().Set("app-session", Value(1));
  // The entry count is already 1 here, so a lack of entries cannot be what holds the button back
  // in the first session.
  UserPreferences::Instance()->veruEnterCountInSession = 1;
  Send("method=rateBtnShow");
  StepSeconds(1.0f);
  EXPECT_FALSE(Shown(button));

  ReturningReader(1);
  Send("method=rateBtnShow");
  StepSeconds(1.0f);
  ASSERT_TRUE(Shown(button));
  EXPECT_FLOAT_EQ(button->canvasGroup->alpha(), 1.0f);
  EXPECT_FALSE(Shown(rate->ratePopup.Get())) << "one dinosaur entry shows no prompt";
  Send("method=rateBtnHide");
  StepSeconds(1.0f);
  EXPECT_FALSE(Shown(button));
}

TEST_F(MainSceneTest, TheFirstPageSceneChangeRunsTheRatingCheck) {
  ReturningReader(2);
  // Raises the event itself instead of switching scenes, which shows that the rating check hangs
  // on this event and needs no message from the book.
  ScenesManager::onVeruListSceneLoaded().Raise();
  StepSeconds(1.0f);
  EXPECT_TRUE(Shown(ui->rateBtn.Get()));
  RatePopup* popup = rate->ratePopup.Get();
  ASSERT_TRUE(Shown(popup)) << "two entries from a dinosaur page open the first prompt";
  ASSERT_NE(popup->_questionText.Get(), nullptr);
  EXPECT_FALSE(popup->_questionText->text().empty());
  EXPECT_TRUE(Shown(popup->currentRateView.Get()));
  EXPECT_EQ(store->currentPopup.Get(), popup) << "the shown store popup is the one the back key closes";
  // One back key must do one thing. With the popup shown it closes that, and the exit popup has to
  // stay away until a further press.
  store->OnBackKey();
  StepSeconds(1.0f);
  EXPECT_FALSE(Shown(popup));
  EXPECT_FALSE(Shown(store->exitPopup.Get())) << "the back key closed the popup and did nothing more";
}

TEST_F(MainSceneTest, ThePressedRateButtonWithoutAConnectionShowsTheConnectionError) {
  bool online = false;
  // The stub answers at once and reads online by reference, so the same hook says no to the first
  // press and yes to the second after the variable is changed.
  RatePopup::checkConnection = [&online](std::function<void(bool)> done) { done(online); };
  ReturningReader(1);
  Send("method=rateBtnShow");
  StepSeconds(1.0f);
  ASSERT_TRUE(Shown(ui->rateBtn.Get()));
  Engine::Button* press = ui->rateBtn->gameObject()->GetComponent<Engine::Button>();
  ASSERT_NE(press, nullptr);
  press->Press();
  StepSeconds(1.0f);
  EXPECT_TRUE(Shown(store->connectionErrorPopup.Get()));
  EXPECT_FALSE(Shown(rate->ratePopup.Get()));

  // The error is put away before the second press. The last checks then show that this press did
  // not bring it back, rather than that it was never hidden.
  store->connectionErrorPopup->Hide();
  StepSeconds(1.0f);
  online = true;
  press->Press();
  StepSeconds(1.0f);
  EXPECT_FALSE(Shown(store->connectionErrorPopup.Get()));
  EXPECT_TRUE(Shown(rate->ratePopup.Get()));
}

TEST_F(MainSceneTest, TheBooksSwipesWaitWhileAnOverlayOrPopupOfTheAppIsUp) {
  // A reference to the static hook that the scene has filled. The assert tests that a function is
  // set, since calling an empty std::function would throw.
  const auto& held = ZozuVeradi::Actions::SwipeAction::appOverlayShown;
  ASSERT_TRUE(held) << "the main scene tells the book's swipes";
  EXPECT_FALSE(held()) << "nothing is up after the start";
  struct Case {
    const char* name;
    std::function<void()> show;
    std::function<void()> hide;
  };
  VodoZadud::ParentGateNumbers* gate = ui->parentalGatePopup.Get();
  const std::vector<Case> cases = {
      {"the blocking overlay", [this] { store->processingScreen->Show(); }, [this] { store->processingScreen->Hide(0.0f); }},
      {"the connection error", [this] { store->connectionErrorPopup->Show(); },
       [this] { store->connectionErrorPopup->Hide(); }},
      {"the rate popup", [this] { rate->ratePopup->Show(); }, [this] { rate->ratePopup->Hide(); }},
      {"the parents' gate", [gate] { gate->Show([] {}, [] {}); }, [gate] { gate->Hide(); }},
  };
  // The cases run one after another in the same scene, so each hide has to bring the hook back to
  // false. Otherwise the next case would find it true already and its show would prove nothing.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.show();
    StepSeconds(0.5f);
    EXPECT_TRUE(held());
    c.hide();
    StepSeconds(1.0f);
    EXPECT_FALSE(held());
  }
}

}  // namespace
}  // namespace ShellTest
