// The packaged book through the start-up chain as picturebook puts it together: the consent
// prompt of the first start, the back key's walk to the exit popup and its quit, and a store
// that is down or stalls.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/input/ScriptedInput.h"
#include "engine/platform/UrlOpener.h"
#include "player/PlayerStoreBinding.h"
#include "shell/popups/ParentGateNumbers.h"
#include "engine/render/RenderSystem.h"
#include "flipbook/BookTemplate.h"
#include "minigames/MiniGameTypes.h"
#include "player/Player.h"
#include "player/PlayerFactory.h"
#include "services/prefs/UserPreferences.h"
#include "shell/popups/ExitPopup.h"
#include "shell/popups/WindowBase.h"
#include "shell/scenes/SingleStore.h"
#include "shell/scenes/StartUpChain.h"
#include "store/assets/AssetsManager.h"
#include "store/client/StoreSettings.h"
#include "tests/player/BookTestSupport.h"
#include "tests/engine/render/Headless.h"
#include "tools/teststore/TestStore.h"

namespace {

using VodoZadud::Single::SingleStore;

constexpr int kMaxStartFrames = 600;  // ten seconds of the manual clock

// Fixture for the start-up chain: Launch builds it and runs the manual clock, RunUntil and
// PressEscape drive it further, and Restart stands for closing the program and starting it again.
// The headless render system belongs to the fixture and not to the App, so it stays while Restart
// swaps the App.
class StartUpChainTest : public booktest::BookTest {
 protected:
  void SetUp() override {
    rs_ = RenderTest::Headless(Engine::RenderBackend::Null, 320, 240);
    ASSERT_TRUE(rs_);
    // The shared stores are static and outlive an App, so they are dropped before the base set-up
    // and again after the base teardown; otherwise one test could start with the stores of the one
    // before.
    VodoZadud::SharedStores::Forget();
    BookTest::SetUp();
    ZozuVeradi::MiniGames::MiniGameTypes::RegisterAll();
  }
  void TearDown() override {
    // Static too, so a base address set during a test would otherwise still be there for the next
    // one.
    VodoZadud::AssetsManager::baseUrl = nullptr;
    BookTest::TearDown();
    VodoZadud::SharedStores::Forget();
    // Released last, after the base teardown has run.
    rs_.reset();
  }

  // Starts the chain and runs frames until the book is in, its load failed or the prompt waits.
  SingleStore* Launch(bool store = false) {
    // Launch returns the controller, or null if none came up within the frame limit, so callers
    // check the pointer first. A test that wants the book open has to accept the privacy policy
    // beforehand, because a waiting prompt also ends the wait.
    StartUpChain::Config config;
    // Called by the chain when it needs a player; the flip-book template is put into the player's
    // setup before the player is handed over.
    config.makePlayer = [] {
      ZozuVeradi::Player* p = ZozuVeradi::PlayerFactory::Create();
      p->setup.flipBookTemplate = FlipBook::BookTemplate::Create();
      return p;
    };
    config.bookPath = (std::filesystem::path(PB_BINARY_DIR) / "assets/out").string();
    config.store = store;
    // Swaps the controller's quit action for a counter, so that a test can tell whether it was
    // asked to quit. The lambda holds the fixture's address.
    config.onController = [this](SingleStore& c) { c.quit = [this] { ++quits; }; };
    // Registering comes before loading the hand-off scene, and the config is moved away here, so
    // nothing may read it afterwards.
    StartUpChain::Register(std::move(config));
    Engine::SceneManager::LoadScene(StartUpChain::kHandOffScene);
    // The instance is looked up afresh before each frame because it may be null for the first
    // ones. The count is kept for tests that check how long the start took.
    frames = RunUntil([] {
      SingleStore* c = SingleStore::instance.Get();
      return c && (c->isReady || c->loadFailed || c->waitingForConsent());
    });
    return SingleStore::instance.Get();
  }
  // Tests the condition before each step, so a condition that already holds costs no frame and
  // gives 0. Reaching max ends the loop without another test, so a result equal to max is not
  // proof of success; callers look at the state again or require fewer frames.
  template <class Pred>
  int RunUntil(Pred pred, int max = kMaxStartFrames) {
    int i = 0;
    for (; i < max && !pred(); ++i) app_->Step(1.0f / 60.0f);
    return i;
  }
  // The old App is destroyed before the new one is built; a plain assignment of make_unique would
  // have both alive for a moment. Controller pointers from an earlier Launch are invalid
  // afterwards and must be fetched again.
  void Restart() {
    app_.reset();
    VodoZadud::SharedStores::Forget();
    app_ = std::make_unique<Engine::App>();
  }
  // Escape down on the next frame, then a second to settle fades and switches.
  void PressEscape() {
    // The scripted input is a local, so the whole second of steps runs while it still exists.
    Engine::ScriptedInput input;
    input.KeyPress(0, Engine::KeyCode::Escape);
    input.Start();
    for (int i = 0; i < 60; ++i) app_->Step(1.0f / 60.0f);
  }

  std::unique_ptr<Engine::RenderSystem> rs_;
  int frames = 0;
  int quits = 0;
};

// The acceptance is not set up here, unlike in the other tests, since its absence is what brings
// up the prompt. Restart leaves the stored preferences alone, which is how the second launch knows
// of the consent given in the first.
TEST_F(StartUpChainTest, TheFirstStartWaitsForConsentAndTheSecondOpensTheBookAtOnce) {
  SingleStore* c = Launch();
  ASSERT_NE(c, nullptr);
  ASSERT_TRUE(c->waitingForConsent());
  ASSERT_TRUE(c->privacyPolicyInfo);
  EXPECT_TRUE(c->privacyPolicyInfo->gameObject()->activeInHierarchy());
  // One second of further frames, to show that the load is held back by the prompt and has not
  // merely been slow to begin.
  for (int i = 0; i < 60; ++i) app_->Step(1.0f / 60.0f);
  EXPECT_FALSE(c->player->Loaded()) << "nothing loads before consent";
  c->privacyPolicyInfo->BtnOkClick();
  RunUntil([c] { return c->isReady || c->loadFailed; });
  ASSERT_TRUE(c->isReady);
  EXPECT_NE(c->player->GetCurrentScene(), nullptr);

  Restart();
  // The old controller went with the old App, so the pointer is taken anew.
  c = Launch();
  ASSERT_NE(c, nullptr);
  EXPECT_FALSE(c->waitingForConsent());
  EXPECT_TRUE(c->isReady) << "consent given before: the book opens without the prompt";
  EXPECT_FALSE(c->privacyPolicyInfo->gameObject()->activeInHierarchy());
}

// Three presses of Escape give open, closed, open. The quit counter is checked while the popup is
// closed, to show that closing it does not quit; the confirmed quit is then read from the App
// after one more step.
TEST_F(StartUpChainTest, EscapeShowsTheExitPopupOnTheCoverClosesItAndItsConfirmQuits) {
  VodoZadud::UserPreferences::Instance()->SetPrivacyPolicyAccepted(true);
  SingleStore* c = Launch();
  ASSERT_TRUE(c && c->isReady);
  // Page indices start at 0 for the first page; -1 stands for the cover.
  ASSERT_EQ(c->player->GetCurrentPageIndex(), -1) << "the book opens on its cover";
  PressEscape();
  ASSERT_TRUE(c->exitPopup->gameObject()->activeInHierarchy());
  PressEscape();
  EXPECT_FALSE(c->exitPopup->gameObject()->activeInHierarchy()) << "an open popup closes first";
  EXPECT_EQ(quits, 0);
  PressEscape();
  ASSERT_TRUE(c->exitPopup->gameObject()->activeInHierarchy());
  c->exitPopup->Quit();
  app_->Step(1.0f / 60.0f);
  EXPECT_TRUE(app_->quitRequested());
}

TEST_F(StartUpChainTest, EscapeOnAPageWalksBackToTheCover) {
  VodoZadud::UserPreferences::Instance()->SetPrivacyPolicyAccepted(true);
  SingleStore* c = Launch();
  ASSERT_TRUE(c && c->isReady);
  c->player->NextPage();
  // The turn is finished only when loading is over and the index has moved from -1 to 0, so both
  // are awaited before the next key press.
  RunUntil([c] { return !c->player->loading && c->player->GetCurrentPageIndex() == 0; });
  ASSERT_EQ(c->player->GetCurrentPageIndex(), 0);
  PressEscape();
  // Going back may load a scene for longer than the second that PressEscape covers.
  RunUntil([c] { return !c->player->loading; });
  EXPECT_EQ(c->player->GetCurrentPageIndex(), -1) << "back from the first page is the cover";
  EXPECT_FALSE(c->exitPopup->gameObject()->activeInHierarchy());
  EXPECT_EQ(quits, 0);
}

TEST_F(StartUpChainTest, TheBooksLinksGoThroughTheParentsGate) {
  VodoZadud::UserPreferences::Instance()->SetPrivacyPolicyAccepted(true);
  std::vector<std::vector<std::string>> spawned;
  // Takes the place of the real launcher: each command line is recorded and reported as started,
  // so no browser opens and an empty list means no link got through.
  Engine::UrlOpener::SetSpawner([&](const std::vector<std::string>& argv) {
    spawned.push_back(argv);
    return true;
  });
  SingleStore* c = Launch();
  ASSERT_TRUE(c && c->isReady);
  ZozuVeradi::PlayerStoreBinding* binding = c->player->setup.playerStoreBinding.Get();
  ASSERT_NE(binding, nullptr);
  ASSERT_TRUE(binding->onOpenUrl) << "the controller answers the book's links";
  binding->onOpenUrl("https://example.org/more");
  // Two thirds of a second for the popup to come up.
  for (int i = 0; i < 40; ++i) app_->Step(1.0f / 60.0f);
  EXPECT_TRUE(c->parentsGatePopup->gameObject()->activeInHierarchy());
  EXPECT_TRUE(spawned.empty()) << "nothing opens before the gate is passed";
  // Escape closes the gate and the link stays closed.
  PressEscape();
  EXPECT_FALSE(c->parentsGatePopup->gameObject()->activeInHierarchy());
  EXPECT_TRUE(spawned.empty());
  Engine::UrlOpener::ResetSpawner();
}

TEST_F(StartUpChainTest, TheBookOpensWhetherTheStoreIsDownOrStalls) {
  VodoZadud::UserPreferences::Instance()->SetPrivacyPolicyAccepted(true);
  struct Case {
    const char* name;
    bool stall;
  };
  // The two cases fail differently: a closed port refuses the connection, while the stalled server
  // takes the request and holds the answer back. The book has to open within the frame limit in
  // both.
  for (const Case& k : {Case{"down", false}, Case{"stalled", true}}) {
    std::unique_ptr<TestStore::Server> server;
    if (k.stall) {
      server = std::make_unique<TestStore::Server>();
      ASSERT_GT(server->Start(), 0);
      server->SetFault(TestStore::Fault::Stall);
      VodoZadud::StoreSettings::Url = server->base();
    } else {
      // A loopback port that nothing listens on.
      VodoZadud::StoreSettings::Url = "http://127.0.0.1:9";
    }
    SingleStore* c = Launch(true);
    ASSERT_NE(c, nullptr) << k.name;
    EXPECT_TRUE(c->isReady) << k.name << ": after " << frames << " frames";
    EXPECT_LT(frames, kMaxStartFrames) << k.name;
    if (server) {
      // Without a logged request the stalled case would prove nothing, since the book might have
      // opened without contacting the store.
      EXPECT_FALSE(server->log().empty()) << "the catalogue was asked for and held";
    }
    // The App goes first and the server after it, so the held request is still open when the App
    // is torn down.
    Restart();
    if (server) server->Stop();
  }
}

}  // namespace
