// The single-book controller without a book: link routing through the gate to the URL opener,
// "sendEvent://" links into the analytics queue, the back key's order, and the consent prompt.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/platform/UrlOpener.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "engine/platform/Localization.h"
#include "foundation/prefs/Prefs.h"
#include "player/Player.h"
#include "services/analytics/AnalyticsManager.h"
#include "services/analytics/NuvoraAnalytics.h"
#include "services/prefs/UserPreferences.h"
#include "shell/ShellUIFactory.h"
#include "shell/popups/ExitPopup.h"
#include "shell/popups/ParentGateNumbers.h"
#include "shell/popups/WindowBase.h"
#include "shell/scenes/SingleStore.h"
#include "tests/shell/ShellFixture.h"
#include "tests/shell/GateAnswers.h"

namespace ShellTest {
namespace {

using VodoZadud::Single::SingleStore;

// Puts the controller together by hand with a gate, an exit popup and a consent prompt, without
// the start-up chain. Tests set the preferences first and then call Begin, since the controller
// acts on them when it starts.
class SingleStoreTest : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    Engine::UrlOpener::SetSpawner([this](const std::vector<std::string>& argv) {
      spawned.push_back(argv);
      return true;
    });
    canvas = ShellUIFactory::CreateCanvas();
    gate = ShellUIFactory::CreateParentGate(canvas->transform());
    exitPopup = ShellUIFactory::CreateExitPopup(canvas->transform());
    prompt = ShellUIFactory::CreateWindowAlert(canvas->transform());
    Engine::GameObject* go = Engine::GameObject::Create("single");
    // The object stays inactive while its references are filled in. Activating it earlier would
    // start the controller with no popups and with the real quit action.
    go->SetActive(false);
    store = go->AddComponent<SingleStore>();
    store->parentsGatePopup = gate;
    store->exitPopup = exitPopup;
    store->privacyPolicyInfo = prompt;
    // Counts quits instead of ending the process.
    store->quit = [this] { ++quits; };
  }
  void TearDown() override {
    Engine::UrlOpener::ResetSpawner();
    ShellFixture::TearDown();
  }
  // Starts the controller. Preferences, language and the links to other objects have to be set
  // before this call; the two frames let its start code run.
  void Begin() {
    store->gameObject()->SetActive(true);
    Step(2);
  }

  // Presses a right or a wrong answer on the gate and waits for the gate to react. The gate has to
  // be showing already.
  void Answer(bool right) {
      ASSERT_TRUE(PressAnswer(*gate, right));
      StepSeconds(0.5f);
  }

  Engine::Canvas* canvas = nullptr;
  VodoZadud::ParentGateNumbers* gate = nullptr;
  VodoZadud::ExitPopup* exitPopup = nullptr;
  VodoZadud::R3K::WindowAlert* prompt = nullptr;
  SingleStore* store = nullptr;
  std::vector<std::vector<std::string>> spawned;
  int quits = 0;
};

TEST_F(SingleStoreTest, ALinkOpensOnlyAfterARightAnswerAndOnlyForWebAndMail) {
  VodoZadud::UserPreferences::Instance()->SetPrivacyPolicyAccepted(true);
  Begin();
  store->OnOpenUrl("  https://example.org/page?x=1 \n");
  StepSeconds(0.5f);
  ASSERT_TRUE(gate->gameObject()->activeSelf());
  // A wrong answer must use the request up without opening it; the cases below then start with
  // fresh links.
  Answer(false);
  EXPECT_TRUE(spawned.empty()) << "a wrong answer opens nothing";

  struct Case {
    std::string link;
    bool opens;
  };
  // The last two cases still bring up the gate and get a right answer, so it is the kind of link
  // that stops them and not a missing answer.
  const Case cases[] = {{" https://example.org/page?x=1 ", true},
                        {"mailto:parents@example.org", true},
                        {"file:///etc/passwd", false},
                        {"javascript:alert(1)", false}};
  for (const Case& c : cases) {
    // Emptied for each case, so the count of one below belongs to this link alone.
    spawned.clear();
    store->OnOpenUrl(c.link);
    StepSeconds(0.5f);
    ASSERT_TRUE(gate->gameObject()->activeSelf()) << c.link;
    Answer(true);
    if (!c.opens) {
      EXPECT_TRUE(spawned.empty()) << c.link;
      continue;
    }
    ASSERT_EQ(spawned.size(), 1u) << c.link;
    ASSERT_FALSE(spawned[0].empty());
    // The expected address is the link without its outer spaces. For the first case the text runs
    // from index 1 to 28, so 28 - 1 + 1 = 28 characters are compared.
    EXPECT_EQ(spawned[0].back(), c.link.substr(c.link.find_first_not_of(' '),
                                               c.link.find_last_not_of(' ') - c.link.find_first_not_of(' ') + 1));
  }
}

TEST_F(SingleStoreTest, SendEventLinksBecomeAnalyticsEventsWithoutTheGate) {
  VodoZadud::UserPreferences::Instance()->SetPrivacyPolicyAccepted(true);
  AnalyticsManager::Instance()->enableAnalytics = true;
  Engine::GameObject* go = Engine::GameObject::Create("analytics");
  // Kept inactive until its settings are made, in the same way as the controller's object. Both
  // the manager and the client have a switch of their own, and both are turned on here.
  go->SetActive(false);
  auto* client = go->AddComponent<NuvoraAnalytics>();
  client->enableAnalytics = true;
  client->SetUrl("");
  go->SetActive(true);
  Begin();
  store->OnOpenUrl("sendEvent://book_open");
  store->OnOpenUrl("sendEvent://page,level:3,title:intro");
  // After the scheme the text is split at commas: the first piece is the event's name, the rest
  // are key:value pairs. Here "flag" has no colon and gives no parameter, "level:4:9" gives 4, and
  // the later "level:5" does not replace it.
  store->OnOpenUrl("sendEvent://page,flag,level:4:9,level:5");
  Step();
  EXPECT_FALSE(gate->gameObject()->activeSelf()) << "events need no gate";
  // The queue is read from the stored preferences below, so the client has to save what it holds
  // first.
  client->Save();
  auto queue = Prefs::Load("user-prefs-sync", false)->GetData();
  // These are plain pointers into records owned by the queue, so queue must stay alive as long as
  // they are used.
  std::vector<const ValueMap*> ours;
  for (const auto& [k, v] : *queue) {
    if (!v.IsMap()) continue;
    const Value name = v.AsMap()->Get("event");
    // Other events may be in the same queue, so the two names sent above are picked out. The
    // checks by position rely on the queue keeping the order of sending.
    if (name.IsString() && (name.ToStdString() == "book_open" || name.ToStdString() == "page"))
      ours.push_back(v.AsMap().get());
  }
  ASSERT_EQ(ours.size(), 3u);
  // Queued records keep their parameters in a map of their own until the upload.
  auto text = [](const ValueMap* m, const char* key) {
    const Value params = m->Get("params");
    if (!params.IsMap()) return std::string("<none>");
    const Value v = params.AsMap()->Get(key);
    return v.IsString() ? v.ToStdString() : std::string("<none>");
  };
  EXPECT_EQ(text(ours[0], "level"), "<none>");
  EXPECT_EQ(text(ours[1], "level"), "3") << "values stay text";
  EXPECT_EQ(text(ours[1], "title"), "intro");
  EXPECT_EQ(text(ours[2], "level"), "4") << "text after a second colon is dropped; the first value is kept";
  EXPECT_EQ(text(ours[2], "flag"), "<none>");
  EXPECT_TRUE(spawned.empty());
}

TEST_F(SingleStoreTest, BackKeyClosesAPopupThenShowsTheExitPopupWhoseConfirmQuits) {
  VodoZadud::UserPreferences::Instance()->SetPrivacyPolicyAccepted(true);
  Begin();
  store->OnOpenUrl("https://example.org/");
  StepSeconds(0.5f);
  ASSERT_TRUE(gate->gameObject()->activeSelf());
  // The gate was waiting for an answer about the link. Closing it with the back key has to count
  // as a refusal, which the empty list of launches below confirms.
  store->OnBackKey();
  StepSeconds(0.5f);
  EXPECT_FALSE(gate->gameObject()->activeSelf()) << "the open popup closes first";
  EXPECT_FALSE(exitPopup->gameObject()->activeSelf());
  EXPECT_TRUE(spawned.empty());
  store->OnBackKey();
  StepSeconds(0.5f);
  EXPECT_TRUE(exitPopup->gameObject()->activeSelf()) << "without a book page the exit popup shows";
  EXPECT_EQ(quits, 0);
  store->OnBackKey();
  StepSeconds(0.5f);
  EXPECT_FALSE(exitPopup->gameObject()->activeSelf()) << "the back key closes the exit popup too";
  // Without an exit popup there is nobody to ask, so the next back key must go straight to
  // quitting. Until here the count has stayed at 0.
  store->exitPopup = nullptr;
  store->OnBackKey();
  EXPECT_EQ(quits, 1) << "without an exit popup the app quits";
}

TEST_F(SingleStoreTest, ASavedLanguageBecomesTheCurrentOneAndGivesTheLocale) {
  VodoZadud::UserPreferences::Instance()->SetPrivacyPolicyAccepted(true);
  ASSERT_TRUE(Engine::Localization::Instance().HasLanguage("German"));
  VodoZadud::UserPreferences::Instance()->SetLanguage("German");
  // Set back to English after the language is saved, so the "de" found later must come from the
  // controller reading the saved name as it starts.
  Engine::Localization::Instance().SetCurrentLanguage("en");
  Begin();
  EXPECT_EQ(Engine::Localization::Instance().currentLanguageCode(), "de");
  EXPECT_EQ(SingleStore::locale, "de");
  // The locale is static, so it is put back for the tests that follow. Failed EXPECTs do not leave
  // the test, so this line is still reached.
  SingleStore::locale = "en";
}

TEST_F(SingleStoreTest, TheStartedControllerGivesThePlayerTheChosenLanguagesCode) {
  VodoZadud::UserPreferences::Instance()->SetPrivacyPolicyAccepted(true);
  struct Case {
    const char* saved;
    const char* code;
  };
  // An unknown saved name falls back to English.
  const Case cases[] = {{"German", "de"}, {"English", "en"}, {"Klingon", "en"}};
  for (const Case& c : cases) {
    // Written straight into the preferences, which takes the unknown third name as readily as the
    // other two.
    VodoZadud::UserPreferences::Instance()->prefs().Set("language", Value(std::string(c.saved)));
    Engine::GameObject* playerObject = Engine::GameObject::Create("Player");
    auto* player = playerObject->AddComponent<ZozuVeradi::Player>();
    Engine::GameObject* go = Engine::GameObject::Create("single");
    go->SetActive(false);
    auto* controller = go->AddComponent<SingleStore>();
    controller->player = player;
    controller->canLoadGameOnAwake = false;
    // The player starts with a value that none of the cases expects. An "en" afterwards was
    // therefore set by the controller and is not a leftover.
    ASSERT_EQ(player->locale(), "default");
    go->SetActive(true);
    Step(2);
    EXPECT_EQ(player->locale(), c.code) << c.saved;
    EXPECT_EQ(SingleStore::locale, c.code) << c.saved;
    Engine::Destroy(go);
    Engine::Destroy(playerObject);
    // Destroy takes effect with a later step, so one is made here to have this pair gone before
    // the next case creates objects with the same names.
    Step();
  }
  SingleStore::locale = "en";
  Engine::Localization::Instance().SetCurrentLanguage("en");
}

TEST_F(SingleStoreTest, TheFirstStartAsksForConsentAndTheSecondDoesNot) {
  Begin();
  EXPECT_TRUE(prompt->gameObject()->activeSelf());
  // The prompt alone is not enough: the book must also stay unset until the answer is given.
  EXPECT_EQ(store->currentBook, nullptr) << "nothing loads before consent";
  prompt->BtnOkClick();
  Step(2);
  EXPECT_TRUE(VodoZadud::UserPreferences::Instance()->privacyPolicyAccepted());
  EXPECT_NE(store->currentBook, nullptr) << "consent starts the load";

  // The next run over the same folder.
  app_.reset();
  // The order matters: the old app goes first, then the shared stores, and then a new app is made.
  // The second run thus cannot lean on values held in memory, and the consent has to come from
  // what was saved in the folder.
  VodoZadud::SharedStores::Forget();
  app_ = std::make_unique<Engine::App>();
  // The canvas, the prompt and the controller of the first run went with its app, so new ones are
  // made. The gate and exit popup members are not renewed and still point into the first run, so
  // nothing after this may use them.
  canvas = ShellUIFactory::CreateCanvas();
  prompt = ShellUIFactory::CreateWindowAlert(canvas->transform());
  Engine::GameObject* go = Engine::GameObject::Create("single");
  go->SetActive(false);
  store = go->AddComponent<SingleStore>();
  store->privacyPolicyInfo = prompt;
  store->quit = [this] { ++quits; };
  Begin();
  EXPECT_FALSE(prompt->gameObject()->activeSelf());
  // The load starts here without a press on the prompt, which shows that the saved consent was
  // found.
  EXPECT_NE(store->currentBook, nullptr);
}

}  // namespace
}  // namespace ShellTest
