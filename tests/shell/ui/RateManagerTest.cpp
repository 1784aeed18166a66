// The rating prompts: when the button and the automatic popup appear, the answers with the
// flags they store, and the parents' gate in front of every answer.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/platform/DeviceInfo.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "services/prefs/AppSettings.h"
#include "services/prefs/Preferences.h"
#include "services/prefs/UserPreferences.h"
#include "shell/ShellUIFactory.h"
#include "shell/popups/ParentGateNumbers.h"
#include "shell/popups/RatePopup.h"
#include "shell/ui/BaseUIElement.h"
#include "shell/ui/RateManager.h"
#include "tests/shell/ShellFixture.h"

namespace ShellTest {
namespace {

using VodoZadud::ParentGateNumbers;
using VodoZadud::RateManager;
using VodoZadud::RatePopup;
using VodoZadud::UserPreferences;

// Exercises the rating button, the popup and the parents' gate with the web page, the connection
// check and the error message replaced by recording hooks. A test sets the session number, the
// dinosaur entries and the platform on the shared user preferences, triggers the manager or the
// popup, and steps time before it reads what is visible. Answers travel from the popup to the gate
// and only then to a stored flag or an opened page, so the tests look both before and after the
// gate is answered. The preferences and hooks are shared state, which is why SetUp establishes a
// known start and looping tests reset what they use.
class RateManagerTest : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    // The platform is a static setting that several tests overwrite; TearDown puts this value
    // back.
    savedPlatform_ = VodoZadud::AppSettings::platform;
    Engine::DeviceInfo::SetReachabilityOverride(Engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    // The language name ends up in the address of the rating page, which one test compares in
    // full.
    User().prefs().Set("language", Value(std::string("English")));
    UserPreferences::SetIsRated(false);

    auto* buttonGo = Engine::GameObject::Create("rate-button");
    button = buttonGo->AddComponent<BaseUIElement>();
    // Button and popup both start hidden, so finding one active later means that the code under
    // test showed it.
    buttonGo->SetActive(false);
    auto* popupGo = Engine::GameObject::Create("rate-popup");
    popup = popupGo->AddComponent<RatePopup>();
    popupGo->SetActive(false);
    manager = Engine::GameObject::Create("rate")->AddComponent<RateManager>();
    manager->rateBtn = button;
    manager->ratePopup = popup;

    RateManager::webSite = "https://site.test";
    RateManager::openUrl = [this](const std::string& url) {
      opened.push_back(url);
      return true;
    };
    // Answers at once, inside the call, and reads `connected` at that moment, so a test can change
    // the connection between two presses.
    RatePopup::checkConnection = [this](std::function<void(bool)> done) { done(connected); };
    RatePopup::showConnectionError = [this] { ++connectionErrors; };
  }

  void TearDown() override {
    RateManager::webSite.clear();
    // The hooks capture this fixture, which does not outlive the test, so they must not stay set.
    RateManager::openUrl = nullptr;
    RateManager::subscribeVeruListSceneLoaded = nullptr;
    RatePopup::checkConnection = nullptr;
    RatePopup::showConnectionError = nullptr;
    VodoZadud::AppSettings::platform = savedPlatform_;
    Engine::DeviceInfo::ClearReachabilityOverride();
    ShellFixture::TearDown();
  }

  static UserPreferences& User() { return *UserPreferences::Instance(); }
  // Keeps three states apart: stored true, stored false and never stored. The last one shows that
  // a prompt was left untouched, which a plain bool with a default would hide.
  static std::optional<bool> Flag(const char* key) {
    if (!User().prefs().HasKey(key)) return std::nullopt;
    return User().prefs().Get<bool>(key, false);
  }
  bool PopupOpen() const { return popup->gameObject()->activeSelf(); }
  bool ButtonShown() const { return button->gameObject()->activeSelf(); }

  ParentGateNumbers* AddGate() {
    canvas = ShellUIFactory::CreateCanvas();
    ParentGateNumbers* gate = ShellUIFactory::CreateParentGate(canvas->transform());
    // A fixed seed gives the gate the same sum and the same choices in every run.
    gate->Seed(3);
    popup->_parentGatePopup = gate;
    return gate;
  }
  // The right answer is the sum of the gate's two numbers. For a wrong one it takes the first
  // offered choice that differs: with 3 and 4 and the choices 7, 5 and 9 it would send 5.
  static void Answer(ParentGateNumbers* gate, bool right) {
    const std::string sum = std::to_string(gate->_number1 + gate->_number2);
    if (right) {
      gate->CheckAnswer(sum);
      return;
    }
    for (int v : gate->_answers)
      if (std::to_string(v) != sum) {
        gate->CheckAnswer(std::to_string(v));
        return;
      }
    // FAIL returns from the function without a value, so this helper has to stay void.
    FAIL() << "the gate offers no wrong answer";
  }

  BaseUIElement* button = nullptr;
  RatePopup* popup = nullptr;
  RateManager* manager = nullptr;
  // Points to the canvas of the latest AddGate call; each call makes a new one.
  Engine::Canvas* canvas = nullptr;
  std::vector<std::string> opened;
  bool connected = true;
  int connectionErrors = 0;
  std::string savedPlatform_;
};

// Each row is a complete starting state followed by one check. The rows show the button needing a
// dinosaur entry and a session after the first, while the first prompt needs two entries and a
// start from a dinosaur page. The third prompt is due at session 16 and the fourth at session 32
// on Android only. A rating, a dislike or a missing connection silences everything.
TEST_F(RateManagerTest, ButtonAndPromptFollowTheSessionAndTheDinosaurEntries) {
  struct Case {
    const char* name;
    int session;
    int entries;
    bool fromVeru;
    const char* platform;
    std::vector<const char*> spent;  // prompt keys already false
    bool rated;
    bool dislikes;
    bool online;
    bool button;
    const char* cleared;  // the prompt key the opening spends; nullptr: no prompt
  };
  const char* first = "show_native_first_rate";
  const char* third = "show_native_third_rate";
  const char* fourth = "show_native_fourth_rate";
  const std::vector<Case> cases = {
      {"first session", 1, 3, true, "android", {}, false, false, true, false, nullptr},
      {"one entry in session 2", 2, 1, true, "android", {}, false, false, true, true, nullptr},
      {"two entries in session 2", 2, 2, true, "android", {}, false, false, true, true, first},
      {"two entries, not from a dinosaur page", 2, 2, false, "android", {}, false, false, true, true, nullptr},
      {"session 15 is not yet the third", 15, 0, true, "android", {first}, false, false, true, false, nullptr},
      {"session 16", 16, 0, true, "android", {}, false, false, true, false, third},
      {"session 16 with the first due", 16, 2, true, "android", {}, false, false, true, true, first},
      {"session 32 on Android", 32, 0, true, "android", {first, third}, false, false, true, false, fourth},
      {"session 31 on Android", 31, 0, true, "android", {first, third}, false, false, true, false, nullptr},
      {"session 32 elsewhere", 32, 0, true, "ios", {first, third}, false, false, true, false, nullptr},
      {"rated", 16, 2, true, "android", {}, true, false, true, false, nullptr},
      {"not liked", 16, 2, true, "android", {}, false, true, true, false, nullptr},
      {"offline", 16, 2, true, "android", {}, false, false, false, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Deleted rather than set to true: a prompt key that was never stored counts as still due.
    for (const char* key : {"show_rate_button", first, third, fourth}) User().prefs().DeleteKey(key);
    for (const char* key : c.spent) User().prefs().Set(key, Value(false));
    User().prefs().Set("app-session", Value(c.session));
    User().veruEnterCountInSession = c.entries;
    User().isStartFromVeru = c.fromVeru;
    UserPreferences::SetIsRated(c.rated);
    User().SetLikeApp(!c.dislikes);
    VodoZadud::AppSettings::platform = c.platform;
    if (c.online) Engine::DeviceInfo::SetReachabilityOverride(Engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    else Engine::DeviceInfo::SetReachabilityOverride(Engine::NetworkReachability::NotReachable);
    // One manager serves all the rows, so its once-per-run marks have to be lowered or the first
    // prompt would block those after it.
    manager->_isRateShownInSession = false;
    manager->_isRateBtnShownInSession = false;
    button->gameObject()->SetActive(false);
    popup->gameObject()->SetActive(false);
    // The counter is not reset between rows, so only its growth is compared.
    const int shownBefore = User().rateShowCount();

    manager->ShowRateInAvailable();
    // Lets the popup and the button finish appearing before their state is read.
    StepSeconds(0.6f);

    EXPECT_EQ(ButtonShown(), c.button);
    EXPECT_EQ(manager->isRateBtnShownInSession(), c.button);
    if (c.button) {
      EXPECT_EQ(Flag("show_rate_button"), std::optional<bool>(true));
    }
    EXPECT_EQ(PopupOpen(), c.cleared != nullptr);
    // Only an opened popup counts as shown; the button appearing by itself leaves the counter
    // alone.
    EXPECT_EQ(User().rateShowCount(), shownBefore + (c.cleared ? 1 : 0));
    for (const char* key : {first, third, fourth}) {
      // Compares pointers, not text. That works because the rows hold the same three variables
      // that this loop goes through.
      const bool spentBefore = std::find(c.spent.begin(), c.spent.end(), key) != c.spent.end();
      const bool spentNow = c.cleared && std::string(c.cleared) == key;
      // A key must be false if it was spent before or by this opening, and otherwise still due. In
      // session 16 with two entries, the first becomes false while the third stays due, so one
      // opening spends one prompt.
      EXPECT_EQ(Flag(key).value_or(true), !(spentBefore || spentNow)) << key;
    }
  }
}

TEST_F(RateManagerTest, AtMostOnePromptOpensInARunAndEachOnlyOnce) {
  // Session 16 with two entries makes the first and the third prompt due together; the first takes
  // precedence.
  User().prefs().Set("app-session", Value(16));
  User().veruEnterCountInSession = 2;
  User().isStartFromVeru = true;
  manager->ShowRateInAvailable();
  StepSeconds(0.6f);
  ASSERT_TRUE(PopupOpen());
  EXPECT_EQ(Flag("show_native_first_rate"), std::optional<bool>(false));
  popup->Hide();
  StepSeconds(0.6f);
  ASSERT_FALSE(PopupOpen());
  // The third is still due, yet a later dinosaur entry in this run opens nothing.
  User().veruEnterCountInSession = 3;
  manager->ShowRateInAvailable();
  StepSeconds(0.6f);
  EXPECT_FALSE(PopupOpen());
  EXPECT_EQ(User().rateShowCount(), 1);
  // Never stored, so the third prompt was held back and not used up.
  EXPECT_EQ(Flag("show_native_third_rate"), std::nullopt);
}

TEST_F(RateManagerTest, TheSceneManagersHookRunsTheCheck) {
  std::vector<std::function<void()>> subscribers;
  // Set before the second manager is created, because a manager subscribes when it is first
  // enabled. The fixture's own manager was made without this hook, which is why exactly one
  // subscriber is expected.
  RateManager::subscribeVeruListSceneLoaded = [&](std::function<void()> f) { subscribers.push_back(std::move(f)); };
  auto* other = Engine::GameObject::Create("rate2")->AddComponent<RateManager>();
  // It gets no popup: session 2 with one entry is enough for the button but makes no prompt due.
  other->rateBtn = button;
  ASSERT_EQ(subscribers.size(), 1u);
  other->SetEnabled(false);
  other->SetEnabled(true);
  EXPECT_EQ(subscribers.size(), 1u) << "subscribed on the first enable only";
  User().prefs().Set("app-session", Value(2));
  User().veruEnterCountInSession = 1;
  // Stands in for the scene manager announcing that the dinosaur list has loaded.
  subscribers.front()();
  EXPECT_TRUE(ButtonShown());
}

TEST_F(RateManagerTest, AnswersPassTheGateAndStoreTheirFlags) {
  struct Case {
    const char* name;
    bool like;
    bool rightAnswer;
    std::optional<bool> likeApp;  // stored afterwards
    bool buttonHidden;
  };
  const Case cases[] = {
      {"likes it", true, true, true, false},
      {"wrong answer", false, false, true, false},
      {"does not like it", false, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts from "liked", so only an answer that was really stored can turn it to false.
    User().SetLikeApp(true);
    button->gameObject()->SetActive(true);
    button->Show(0.0f, nullptr);
    ParentGateNumbers* gate = AddGate();
    popup->Show(std::function<void()>());
    StepSeconds(0.6f);
    popup->LikeApp(c.like);
    EXPECT_EQ(User().likeApp(), true) << "nothing is stored before the gate is passed";
    StepSeconds(0.6f);
    Answer(gate, c.rightAnswer);
    StepSeconds(1.0f);
    // In the wrong-answer row the user said no, yet the flag stays true because the gate was
    // failed.
    EXPECT_EQ(User().likeApp(), c.likeApp.value());
    // The button goes away only for a dislike that passed the gate.
    EXPECT_EQ(!ButtonShown(), c.buttonHidden);
    if (!c.rightAnswer) {
      EXPECT_FALSE(PopupOpen()) << "a failed gate closes the popup";
    }
    // The next case builds its own canvas and gate, so the old one is switched off first.
    canvas->gameObject()->SetActive(false);
  }
  // Not liked (the last answer): nothing shows by itself again for this version.
  ASSERT_FALSE(User().likeApp());
  // The same state opens the first prompt in the table test above, so only the stored dislike can
  // explain the silence here.
  User().prefs().Set("app-session", Value(16));
  User().veruEnterCountInSession = 2;
  User().isStartFromVeru = true;
  popup->gameObject()->SetActive(false);
  button->gameObject()->SetActive(false);
  manager->ShowRateInAvailable();
  StepSeconds(0.6f);
  EXPECT_FALSE(PopupOpen());
  EXPECT_FALSE(ButtonShown());
}

TEST_F(RateManagerTest, TheRatingPageOpensOnlyThroughTheGateAndWithAConnection) {
  struct Case {
    const char* name;
    bool rightAnswer;
    bool online;
    bool opens;
  };
  const Case cases[] = {
      {"right answer, online", true, true, true},
      {"right answer, offline", true, false, false},
      {"wrong answer", false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    opened.clear();
    connectionErrors = 0;
    connected = c.online;
    // A rating is recorded in two places, the user preferences and the store preferences. Both are
    // cleared so that each case shows whether both are written again.
    UserPreferences::SetIsRated(false);
    preferences->SetRateUs(false);
    ParentGateNumbers* gate = AddGate();
    popup->Show(std::function<void()>());
    StepSeconds(0.6f);
    popup->Rate();
    StepSeconds(0.6f);
    EXPECT_TRUE(opened.empty()) << "the page waits for the gate";
    Answer(gate, c.rightAnswer);
    StepSeconds(1.0f);
    if (c.opens) {
      // The site address comes from SetUp, and the value at the end is the language stored there.
      EXPECT_EQ(opened, std::vector<std::string>{"https://site.test/i/rr0oy?szde=English"});
    } else {
      EXPECT_TRUE(opened.empty());
    }
    EXPECT_EQ(UserPreferences::isRated(), c.opens);
    EXPECT_EQ(preferences->RateUs(), c.opens);
    // The gate comes before the connection check, so a wrong answer never reports a connection
    // error. Only the right answer without a connection does, once.
    EXPECT_EQ(connectionErrors, c.rightAnswer && !c.online ? 1 : 0);
    if (c.opens) {
      EXPECT_FALSE(PopupOpen());
    }
    canvas->gameObject()->SetActive(false);
    // Closed by hand, since a case that opened no page does not promise a closed popup.
    popup->gameObject()->SetActive(false);
  }
}

TEST_F(RateManagerTest, TheRateButtonOpensThePopupOnlyWithAConnection) {
  connected = false;
  // Without a connection the press shows the error in place of the popup.
  manager->OnRateBtnPress();
  StepSeconds(0.6f);
  EXPECT_FALSE(PopupOpen());
  EXPECT_EQ(connectionErrors, 1);
  connected = true;
  manager->OnRateBtnPress();
  StepSeconds(0.6f);
  EXPECT_TRUE(PopupOpen());
  // A press raises the same counter as an automatic opening, but it leaves the once-per-run mark
  // and the prompt keys alone, so a prompt that is due can still open later.
  EXPECT_EQ(User().rateShowCount(), 1);
  EXPECT_FALSE(manager->_isRateShownInSession) << "a press is not the automatic opening";
  EXPECT_EQ(Flag("show_native_first_rate"), std::nullopt);
}

TEST_F(RateManagerTest, PagesSwitchAndTheQuestionFollowsThePlatform) {
  auto* a = Engine::GameObject::Create("like")->AddComponent<VodoZadud::RateView>();
  auto* b = Engine::GameObject::Create("rate")->AddComponent<VodoZadud::RateView>();
  auto* text = Engine::GameObject::Create("question")->AddComponent<Engine::Text>();
  popup->_questionText = text;
  popup->_rateTermAndroid = "android question";
  popup->_rateTermIos = "other question";
  // The question is chosen when the popup is shown, so the platform is set before each Show and no
  // time needs to pass.
  for (const char* platform : {"android", "ios"}) {
    VodoZadud::AppSettings::platform = platform;
    popup->Show(std::function<void()>());
    EXPECT_EQ(text->text(), std::string(platform) == "android" ? "android question" : "other question");
  }
  // The first switch makes `a` the current page, which gives the second one a page to hide.
  popup->SwitchView(a);
  popup->SwitchView(b);
  EXPECT_FALSE(a->gameObject()->activeSelf());
  EXPECT_TRUE(b->gameObject()->activeSelf());
  EXPECT_EQ(popup->currentRateView.Get(), b);
}

}  // namespace
}  // namespace ShellTest
