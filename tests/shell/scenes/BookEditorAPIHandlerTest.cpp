// The book-to-app bridge on the player's object: the message format, each command's effect on
// the shell, the preferences, analytics and the player, and refused messages.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/LogCapture.h"
#include "engine/core/Messages.h"
#include "engine/core/Transform.h"
#include "engine/platform/DeviceInfo.h"
#include "engine/platform/SignalHub.h"
#include "engine/platform/UrlOpener.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"
#include "foundation/prefs/Prefs.h"
#include "player/Player.h"
#include "services/analytics/AnalyticsManager.h"
#include "services/analytics/NuvoraAnalytics.h"
#include "services/prefs/AppSettings.h"
#include "services/prefs/UserPreferences.h"
#include "shell/ShellUIFactory.h"
#include "shell/popups/ParentGateNumbers.h"
#include "shell/scenes/BookEditorAPIHandler.h"
#include "shell/scenes/PlayerPreferences.h"
#include "shell/scenes/SingleStore.h"
#include "shell/ui/BaseUIElement.h"
#include "shell/ui/LoadingScreenVeru.h"
#include "shell/ui/MailMessage.h"
#include "shell/ui/PrivacyPolicyAlert.h"
#include "shell/ui/RateManager.h"
#include "shell/ui/UIController.h"
#include "shell/ui/UIUserID.h"
#include "store/ads/AdSignals.h"
#include "tests/shell/ShellFixture.h"
#include "tests/shell/GateAnswers.h"

namespace ShellTest {
namespace {

using Engine::LogLevel;
using VodoZadud::UserPreferences;
using AdButton = VodoZadud::Scripts::Advertising::Signals::ShowAdButtonSignal;

// Puts the bridge on a player next to a real shell interface, without loading a book. Tests send
// text through Send and then look at the effects: preferences, labels, log lines, or the launches
// recorded in spawned. Fades and delayed starts need StepSeconds before their result can be seen.
class BookEditorAPIHandlerTest : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    savedPlatform_ = VodoZadud::AppSettings::platform;
    // Records each launch and reports success, so no mail program or browser is started by a test.
    Engine::UrlOpener::SetSpawner([this](const std::vector<std::string>& argv) {
      spawned.push_back(argv);
      return true;
    });
    canvas = ShellUIFactory::CreateCanvas();
    ui = ShellUIFactory::CreateUIController(canvas->transform());
    auto* buttonGo = Engine::GameObject::Create("rate-button", canvas->transform());
    rateButton = buttonGo->AddComponent<BaseUIElement>();
    ui->rateBtn = rateButton;
    playerObject = Engine::GameObject::Create("Player");
    player = playerObject->AddComponent<ZozuVeradi::Player>();
    // Added after the interface exists, because the bridge looks for its parents' gate among the
    // loaded objects when it starts. The Step(2) below gives it the frames to do so.
    bridge = playerObject->AddComponent<BookEditorAPIHandler>();
    // A known starting language; the locale tests tell a real change from a repeated choice by it.
    User().prefs().Set("language", Value(std::string("English")));
    Step(2);
  }
  // These statics outlive the objects of a test. Left alone, the store and preference pointers
  // could lead the next test to things that are gone, and the site, mail address and platform
  // would change its results.
  void TearDown() override {
    Engine::UrlOpener::ResetSpawner();
    VodoZadud::Single::SingleStore::instance = nullptr;
    ZozuVeradi::Player::userPreferences = nullptr;
    PrivacyPolicyAlert::webSite.clear();
    Mail::contactAddress.clear();
    VodoZadud::AppSettings::platform = savedPlatform_;
    ShellFixture::TearDown();
  }

  static UserPreferences& User() { return *UserPreferences::Instance(); }
  UIUserID& Label() const { return *ui->uiUserID.Get(); }
  // Reads the label's own active flag, whatever the state of its parents.
  bool LabelShown() const { return Label().gameObject()->activeSelf(); }

  // Sends as a book's send-message action does: only names opened to books get through.
  void Send(const std::string& text) {
    // The return value is dropped on purpose: tests judge a message by its effects and its log
    // lines.
    Engine::Messages::SendFromBook(playerObject, "RecieveMessage", text);
  }

  // Presses the right answer, then steps half a second so that the action behind the gate has run
  // by the time the caller checks it.
  void AnswerGate(VodoZadud::ParentGateNumbers* gate) {
    ASSERT_TRUE(PressAnswer(*gate)) << "no right answer on the gate";
    StepSeconds(0.5f);
  }

  Engine::Canvas* canvas = nullptr;
  UIController* ui = nullptr;
  BaseUIElement* rateButton = nullptr;
  Engine::GameObject* playerObject = nullptr;
  ZozuVeradi::Player* player = nullptr;
  BookEditorAPIHandler* bridge = nullptr;
  // One entry per launch, holding the full argument list. The address to open is its last element,
  // which is why tests read back().
  std::vector<std::vector<std::string>> spawned;
  std::string savedPlatform_;
};

// Fixes the message grammar: whitespace of any length separates tokens, and each token needs an
// "=". Parsing uses no scene objects, so this is a plain test without the fixture.
TEST(BookEditorAPIHandlerParse, TokensKeysValuesAndRefusals) {
  struct Case {
    const char* text;
    bool ok;
    const char* method;
    BookEditorAPIHandler::Arguments args;
  };
  // The uneven cases matter most. A second "method" replaces the first, while any other key given
  // twice is refused. In "k=v=w=x" the value is "v" and the rest is dropped. A message without a
  // method still parses and leaves the name empty.
  const Case cases[] = {
      {"  method=analytics \t event=page_open\n\n page=3  ", true, "analytics", {{"event", "page_open"}, {"page", "3"}}},
      {"method=a method=b", true, "b", {}},
      {"k=v=w=x method=m", true, "m", {{"k", "v"}}},
      {"k= method=m", true, "m", {{"k", ""}}},
      {"page=3", true, "", {{"page", "3"}}},
      {"", false, "", {}},
      {"   ", false, "", {}},
      {"method=analytics event", false, "", {}},
      {"method=analytics page=3 page=4", false, "", {}},
  };
  for (const Case& c : cases) {
    // Both outputs start with stale content, so a successful parse has to clear them: "page=3"
    // must return an empty method, not "stale".
    std::string method = "stale";
    BookEditorAPIHandler::Arguments args{{"stale", "x"}};
    std::string error;
    EXPECT_EQ(BookEditorAPIHandler::ParseMessage(c.text, method, args, &error), c.ok) << '"' << c.text << '"';
    if (c.ok) {
      EXPECT_EQ(method, c.method) << c.text;
      EXPECT_EQ(args, c.args) << c.text;
    } else {
      EXPECT_FALSE(error.empty()) << c.text;
    }
  }
}

TEST_F(BookEditorAPIHandlerTest, TheBridgeIsOpenToBooksAndAMessageReachesIt) {
  EXPECT_TRUE(Engine::Messages::IsOpenToBooks("RecieveMessage"));
  EXPECT_TRUE(Engine::Messages::SendFromBook(playerObject, "RecieveMessage", "method=CompleteTutorial"));
  EXPECT_TRUE(User().IsTutorialHandHintComplete());
}

// In the first two cases a valid "method=CompleteTutorial" comes before the broken part, yet the
// tutorial flag stays unset. The whole message is therefore parsed before any command runs. The
// last case parses well and is refused by the command itself.
TEST_F(BookEditorAPIHandlerTest, RefusedMessagesRunNothingAndSayWhy) {
  struct Case {
    const char* text;
    const char* logged;
  };
  const Case cases[] = {
      {"method=CompleteTutorial method=x=y CompleteTutorial", "no \"=\""},
      {"method=CompleteTutorial a=1 a=2", "given twice"},
      {"", "refused"},
      {"method=changeLocale", "needs a locale"},
  };
  for (const Case& c : cases) {
    // A fresh capture for each case, so a line logged by an earlier message cannot satisfy this
    // one.
    Engine::LogCapture log;
    Send(c.text);
    EXPECT_TRUE(log.Contains(c.logged, LogLevel::Error)) << c.text;
    EXPECT_FALSE(User().IsTutorialHandHintComplete()) << c.text;
  }
  EXPECT_EQ(User().Language(), "English");
}

// These messages are well formed, so they pass the parser and fail only when the command is looked
// up. "completeTutorial" differs from the real command by its first letter alone.
TEST_F(BookEditorAPIHandlerTest, UnknownOrMissingCommandIsNotDefined) {
  const std::pair<const char*, const char*> cases[] = {
      {"method=completeTutorial", "Action with this method name 'completeTutorial' is not defined"},
      {"page=3", "Action with this method name '' is not defined"},
      {"method= x=1", "Action with this method name '' is not defined"},
  };
  for (const auto& [text, logged] : cases) {
    Engine::LogCapture log;
    Send(text);
    EXPECT_EQ(log.Count(logged, LogLevel::Error), 1u) << text;
  }
  EXPECT_FALSE(User().IsTutorialHandHintComplete()) << "the case of a name matters";
}

TEST_F(BookEditorAPIHandlerTest, UserIdLabelFollowsTheSettingsScreen) {
  ASSERT_FALSE(LabelShown());
  Send("method=settingsBtnPressed");
  EXPECT_TRUE(bridge->isSettings());
  // Lets the label's fade run to its end, as the alpha is expected to be 1.
  StepSeconds(1.2f);
  EXPECT_TRUE(LabelShown());
  EXPECT_FLOAT_EQ(Label().canvasGroup->alpha(), 1.0f);

  Send("method=localesTableShow");
  StepSeconds(0.5f);
  EXPECT_FALSE(LabelShown());
  Send("method=localesTableHide");
  StepSeconds(0.5f);
  EXPECT_TRUE(LabelShown()) << "back from the language list inside the settings";

  Send("method=backBtnPressed");
  // The settings flag drops within the call, whereas the label needs time to fade, so only the
  // label check waits.
  EXPECT_FALSE(bridge->isSettings());
  StepSeconds(0.5f);
  EXPECT_FALSE(LabelShown());
  // The same command that brought the label back above must now leave it hidden. The settings flag
  // is what makes the difference.
  Send("method=localesTableHide");
  StepSeconds(0.5f);
  EXPECT_FALSE(LabelShown()) << "outside the settings the label stays hidden";
}

TEST_F(BookEditorAPIHandlerTest, ChangeLocaleSwitchesOnlyToAnotherLanguage) {
  LoadingScreenVeru* loading = ui->loadingScreenVeru.Get();
  // Switched off by hand so that its becoming active again marks a language change.
  loading->gameObject()->SetActive(false);
  Send("method=changeLocale locale=English");
  Step();
  EXPECT_FALSE(loading->gameObject()->activeSelf()) << "the same language changes nothing";
  EXPECT_EQ(User().Language(), "English");

  Send("method=changeLocale locale=German");
  Step();
  EXPECT_TRUE(loading->gameObject()->activeSelf());
  EXPECT_EQ(User().Language(), "German");
}

TEST_F(BookEditorAPIHandlerTest, AnalyticsSendsTheEventWithItsParametersAsText) {
  AnalyticsManager::Instance()->enableAnalytics = true;
  Engine::GameObject* go = Engine::GameObject::Create("analytics");
  // The object stays inactive while the client is configured, so the component starts with its
  // final settings once the object is activated.
  go->SetActive(false);
  auto* client = go->AddComponent<NuvoraAnalytics>();
  client->enableAnalytics = true;
  client->SetUrl("");
  go->SetActive(true);
  Step();
  // The queued records with their names, as the client stores them.
  auto records = [client] {
    client->Save();
    std::vector<std::pair<std::string, Value>> out;
    auto queue = Prefs::Load("user-prefs-sync", false)->GetData();
    for (const auto& [k, v] : *queue) {
      if (!v.IsMap()) continue;
      const Value name = v.AsMap()->Get("event");
      out.emplace_back(name.IsString() ? name.ToStdString() : std::string(), v.AsMap()->Get("params"));
    }
    return out;
  };
  // The queue may already hold records of the client's own, so the test compares sizes before and
  // after and later finds its event by name.
  const std::size_t before = records().size();
  Engine::LogCapture log;
  Send("method=analytics page=3");
  Step();
  EXPECT_EQ(records().size(), before) << "an event without a name is not sent";
  EXPECT_EQ(log.Count(LogLevel::Error), 0u) << "and not logged as a fault";
  Send("  method=analytics   event=page_open  page=3 ");
  Step();
  auto after = records();
  ASSERT_EQ(after.size(), before + 1);
  auto it = std::find_if(after.begin(), after.end(), [](const auto& r) { return r.first == "page_open"; });
  ASSERT_NE(it, after.end());
  ASSERT_TRUE(it->second.IsMap());
  EXPECT_EQ(it->second.AsMap()->Get("page").ToStdString(), "3");
  // "event" becomes the record's name and must not turn up a second time among the parameters.
  EXPECT_FALSE(it->second.AsMap()->Get("event").IsString()) << "the name is not a parameter";
}

// The event is raised for every status, even an unknown one; only the count and the flag depend on
// it. "free" and "paid" count, "notfree" or no status does not, and "Free" is reported as unknown
// because case matters.
TEST_F(BookEditorAPIHandlerTest, VeruEnteredCountsFreeAndPaidAndRaisesItsEvent) {
  int raised = 0;
  auto handle = BookEditorAPIHandler::VeruSceneEntered().Add([&raised] { ++raised; });
  struct Case {
    const char* text;
    int count;
    bool fromVeru;
    bool unknown;
  };
  const Case cases[] = {
      {"method=veruEntered", 0, false, false},
      {"method=veruEntered status=notfree", 0, false, false},
      {"method=veruEntered status=free", 1, true, false},
      {"method=veruEntered status=paid", 1, true, false},
      {"method=veruEntered status=Free", 0, false, true},
  };
  int expectedRaised = 0;
  for (const Case& c : cases) {
    // Reset for each case, so the expected count is that of one message: "paid" gives 1, not 2
    // after "free".
    User().veruEnterCountInSession = 0;
    User().isStartFromVeru = false;
    Engine::LogCapture log;
    Send(c.text);
    ++expectedRaised;
    EXPECT_EQ(raised, expectedRaised) << c.text;
    EXPECT_EQ(User().veruEnterCountInSession, c.count) << c.text;
    EXPECT_EQ(User().isStartFromVeru, c.fromVeru) << c.text;
    EXPECT_EQ(log.Contains("is unknown veru status!"), c.unknown) << c.text;
  }
  BookEditorAPIHandler::VeruSceneEntered().Remove(handle);
  Send("method=veruEntered");
  EXPECT_EQ(raised, expectedRaised) << "a removed handler hears nothing";
}

// Three set-ups in turn: a bridge with no player, a bridge on a player, and a store that names the
// player. The event must be raised once in each, whether or not the language call can be made.
TEST_F(BookEditorAPIHandlerTest, MainMenuLoadedAsksThePlayerThenRaisesItsEvent) {
  int raised = 0;
  auto handle = BookEditorAPIHandler::MainMenuLoaded().Add([&raised] { ++raised; });
  {
    // Neither an edition controller nor a player of its own: only the event.
    Engine::GameObject* lone = Engine::GameObject::Create("lone");
    lone->AddComponent<BookEditorAPIHandler>();
    Engine::LogCapture log;
    Engine::Messages::SendFromBook(lone, "RecieveMessage", "method=OnMainMenuLoaded");
    EXPECT_EQ(raised, 1);
    EXPECT_TRUE(log.Contains("No player")) << "without a player only the event";
    EXPECT_FALSE(log.Contains("SetCurrentLanguageAs"));
  }
  {
    // A book opened on its own: the player the bridge sits on, reading the user's language.
    PlayerPreferences::Attach();
    Engine::LogCapture log;
    Send("method=OnMainMenuLoaded");
    // The player has no book, so its language call ends in this log line. The line still proves
    // that the call was made, and with the user's language.
    EXPECT_EQ(raised, 2);
    EXPECT_TRUE(log.Contains("\"English\" locale isn't implemented in SetCurrentLanguageAs project action"))
        << "the player's language call ran with the user's language";
  }
  Engine::GameObject* storeGo = Engine::GameObject::Create("single");
  // Kept inactive so that the store does not start up. The test needs only its player field, and
  // sets the static instance by hand.
  storeGo->SetActive(false);
  auto* store = storeGo->AddComponent<VodoZadud::Single::SingleStore>();
  store->player = player;
  VodoZadud::Single::SingleStore::instance = store;
  {
    Engine::LogCapture log;
    Send("method=OnMainMenuLoaded");
    EXPECT_EQ(raised, 3);
    EXPECT_TRUE(log.Contains("SetCurrentLanguageAs project action")) << "the player's language call ran";
  }
  BookEditorAPIHandler::MainMenuLoaded().Remove(handle);
}

TEST_F(BookEditorAPIHandlerTest, ContactUsOpensTheMailOnlyPastTheGate) {
  Mail::contactAddress = "help@example.org";
  VodoZadud::ParentGateNumbers* gate = ui->parentalGatePopup.Get();
  Send("method=contactUsPressed");
  StepSeconds(0.5f);
  ASSERT_TRUE(gate->gameObject()->activeSelf());
  EXPECT_TRUE(spawned.empty()) << "nothing before the answer";
  AnswerGate(gate);
  ASSERT_EQ(spawned.size(), 1u);
  EXPECT_EQ(spawned[0].back(), Mail::ContactUsRequest());
  // rfind with position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(spawned[0].back().rfind("mailto:help@example.org", 0), 0u);
}

// Runs without the fixture, so it saves the platform and clears the site itself.
TEST(BookEditorAPIHandlerPrivacy, ThePageFollowsThePlatformWord) {
  const std::string saved = VodoZadud::AppSettings::platform;
  PrivacyPolicyAlert::webSite = "https://makers.example.org";
  // Only "android" has a page of its own; "ios" and any other word tried here share privacy.html.
  const std::pair<const char*, const char*> cases[] = {
      {"android", "https://makers.example.org/privacy_android.html"},
      {"ios", "https://makers.example.org/privacy.html"},
      {"linux", "https://makers.example.org/privacy.html"},
  };
  for (const auto& [platform, url] : cases) {
    VodoZadud::AppSettings::platform = platform;
    EXPECT_EQ(BookEditorAPIHandler::PrivacyPageUrl(), url) << platform;
  }
  PrivacyPolicyAlert::webSite.clear();
  // Without a site the result is empty, not a bare "/privacy.html", so a caller can tell that
  // there is nothing to open.
  EXPECT_EQ(BookEditorAPIHandler::PrivacyPageUrl(), "");
  VodoZadud::AppSettings::platform = saved;
}

TEST_F(BookEditorAPIHandlerTest, ShowPrivacyPassesTheGateFoundAtStart) {
  PrivacyPolicyAlert::webSite = "https://makers.example.org";
  VodoZadud::AppSettings::platform = "linux";
  // The gate is taken from the bridge's own field, which the privacy command uses and which the
  // test empties later on.
  VodoZadud::ParentGateNumbers* gate = bridge->parentGatePopup.Get();
  ASSERT_NE(gate, nullptr) << "found among the loaded objects";
  Send("method=showPrivacy");
  StepSeconds(0.5f);
  ASSERT_TRUE(gate->gameObject()->activeSelf());
  EXPECT_TRUE(spawned.empty());
  AnswerGate(gate);
  ASSERT_EQ(spawned.size(), 1u);
  EXPECT_EQ(spawned[0].back(), "https://makers.example.org/privacy.html");

  // Without a gate the page opens at once.
  bridge->parentGatePopup = nullptr;
  Send("method=showPrivacy");
  // No step lies between the command and this check, so without a gate the page has to open within
  // the call.
  ASSERT_EQ(spawned.size(), 2u);
  EXPECT_EQ(spawned[1].back(), "https://makers.example.org/privacy.html");

  // Without the makers' site nothing opens.
  PrivacyPolicyAlert::webSite.clear();
  Engine::LogCapture log;
  Send("method=showPrivacy");
  EXPECT_EQ(spawned.size(), 2u);
  EXPECT_TRUE(log.Contains("privacy page cannot open"));
}

TEST_F(BookEditorAPIHandlerTest, RateButtonShowAsksTheManagerAndHideFadesTheButton) {
  // Sets the state for showing the button: online, not yet rated, app liked, and the button
  // allowed. The override is cleared at the end of the test because this fixture's TearDown does
  // not do it.
  Engine::DeviceInfo::SetReachabilityOverride(Engine::NetworkReachability::ReachableViaLocalAreaNetwork);
  UserPreferences::SetIsRated(false);
  User().SetLikeApp(true);
  auto* managerGo = Engine::GameObject::Create("rate");
  auto* manager = managerGo->AddComponent<VodoZadud::RateManager>();
  // The manager and the interface registry share one button, so the show and hide commands act on
  // the same object.
  manager->rateBtn = rateButton;
  manager->SetCanShowRateBtn(true);
  rateButton->gameObject()->SetActive(false);
  ASSERT_FALSE(manager->isRateBtnShownInSession());
  Send("method=rateBtnShow");
  StepSeconds(0.6f);
  EXPECT_TRUE(manager->isRateBtnShownInSession());
  EXPECT_TRUE(rateButton->gameObject()->activeSelf());

  Send("method=rateBtnHide");
  StepSeconds(0.6f);
  EXPECT_FALSE(rateButton->gameObject()->activeSelf());
  Engine::DeviceInfo::ClearReachabilityOverride();
}

TEST_F(BookEditorAPIHandlerTest, BannerCommandsDispatchTheAdButtonSignal) {
  std::vector<bool> got;
  auto handle = Engine::SignalHub::Get<AdButton>().AddListener([&got](bool show) { got.push_back(show); });
  Send("method=OnShowBanner");
  Send("method=OnHideBanner");
  Send("method=OnShowBanner extra=1");
  Engine::SignalHub::Get<AdButton>().RemoveListener(handle);
  // One signal per command, in order and without a step in between, so they are dispatched within
  // the call. The extra argument changes nothing.
  EXPECT_EQ(got, (std::vector<bool>{true, false, true}));
}

TEST_F(BookEditorAPIHandlerTest, OpenFreeVeruStartsTheBookAtADrawnDinosaurAfterADelay) {
  Engine::GameObject* storeGo = Engine::GameObject::Create("single");
  storeGo->SetActive(false);
  auto* store = storeGo->AddComponent<VodoZadud::Single::SingleStore>();
  store->player = player;
  VodoZadud::Single::SingleStore::instance = store;

  // A fixed seed makes the draws repeat from run to run.
  bridge->random.seed(7);
  bridge->veruList.clear();
  for (int i = 0; i < 3; ++i) {
    Engine::LogCapture log;
    Send("method=OpenFreeVeru");
    EXPECT_FALSE(log.Contains("did not take")) << "nothing before the delay";
    // Longer than the start delay, so the attempt and its log line fall inside this iteration's
    // capture.
    StepSeconds(0.2f);
    // No book is loaded here, so the player takes no method; the name is what counts.
    EXPECT_EQ(log.Count("The book did not take StartWithAnkilozavr"), 1u) << "an empty list always starts there";
  }

  // Ankilozavr is a candidate besides the list, so two listed names give three possible starts.
  bridge->veruList = {"Diplodok", "Spinozavr"};
  std::vector<std::string> seen;
  // With an even draw, one given name stays away for 60 rounds with a chance of (2/3)^60, about 3
  // in 100 billion, so the final check on all three names is a fair one.
  for (int i = 0; i < 60; ++i) {
    Engine::LogCapture log;
    Send("method=OpenFreeVeru");
    StepSeconds(0.2f);
    int hits = 0;
    for (const char* name : {"Diplodok", "Spinozavr", "Ankilozavr"}) {
      // The log line ends in the method name, "StartWith" plus the dinosaur, so it shows which
      // name was drawn without a loaded book.
      if (log.Contains(std::string("did not take StartWith") + name)) {
        ++hits;
        if (std::find(seen.begin(), seen.end(), name) == seen.end()) seen.push_back(name);
      }
    }
    ASSERT_EQ(hits, 1) << "one start per command, from the candidates only";
  }
  EXPECT_EQ(seen.size(), 3u) << "every candidate can be drawn";
}

TEST_F(BookEditorAPIHandlerTest, WithoutTheShellInterfaceCommandsLogAndDoNothing) {
  // The main scene may run without the shell's interface registry or the rating prompts.
  UIController::instance = nullptr;
  Mail::contactAddress = "help@example.org";
  // The first three commands go through the interface registry and the last needs a rating
  // manager, which this test does not create.
  const char* commands[] = {"method=settingsBtnPressed", "method=contactUsPressed", "method=rateBtnHide",
                            "method=rateBtnShow"};
  for (const char* text : commands) {
    Engine::LogCapture log;
    Send(text);
    StepSeconds(1.2f);
    // Exactly one warning and no error: a missing interface is an accepted state for the bridge,
    // but each ignored command leaves a trace.
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u) << text;
    EXPECT_EQ(log.Count(LogLevel::Error), 0u) << text;
  }
  // Only the registry pointer was cleared. The interface objects still exist through ui, so the
  // test can check that none of them was touched.
  EXPECT_FALSE(LabelShown());
  EXPECT_FALSE(ui->parentalGatePopup->gameObject()->activeSelf());
  EXPECT_TRUE(spawned.empty()) << "no mail without the gate";
  // Put back before TearDown, so the shell is taken down in the state in which SetUp left it.
  UIController::instance = ui;
}

}  // namespace
}  // namespace ShellTest
