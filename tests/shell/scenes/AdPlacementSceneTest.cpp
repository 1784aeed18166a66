// The promotion in the main scene, end to end: documents and pictures served from a loopback
// server, the main scene built by the start-up chain on the manual clock, and the book's own
// main-menu message. With documents the cross-promotion button and the featured title's
// button slide in and its banner is there; without documents, or without an address, nothing
// of the promotion shows and nothing waits. Every wait is bounded by wall time.

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Messages.h"
#include "engine/core/SceneManager.h"
#include "engine/net/WebRequest.h"
#include "engine/platform/DeviceInfo.h"
#include "engine/platform/SignalHub.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Button.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "player/Player.h"
#include "services/connectivity/InternetChecker.h"
#include "services/prefs/UserPreferences.h"
#include "shell/popups/ParentGateNumbers.h"
#include "shell/scenes/AdPlacement.h"
#include "shell/scenes/BookEditorAPIHandler.h"
#include "shell/scenes/ScenesManager.h"
#include "shell/scenes/SingleStore.h"
#include "shell/scenes/StartUpChain.h"
#include "shell/ui/AdBannerQZB.h"
#include "shell/ui/AdBannersPopupLoader.h"
#include "shell/ui/AdButton.h"
#include "store/ads/AdController.h"
#include "store/ads/AdvertisingInstallApps.h"
#include "store/ads/PreOrderQZBRelease.h"
#include "tests/engine/net/LoopbackServer.h"
#include "tests/services/connectivity/NetTestSupport.h"
#include "tests/shell/ShellFixture.h"

namespace ShellTest {
namespace {

using NuvoraCore::Advertising::AdButton;
using NuvoraCore::Advertising::AdController;
using NuvoraCore::Advertising::AdvertisingInstallApps;
using NuvoraCore::Utils::InternetConnection::InternetChecker;
using Scripts::Advertising::AdBannerQZB;
using Scripts::Advertising::AdBannersPopupLoader;
using Scripts::Advertising::AdButtonQZB;
using Scripts::Advertising::PreOrderQZBRelease;

// Two titles with one icon each, so a finished "apps" key holds two containers. The "IMG/" prefix
// of each picture path is rewritten by Serve to the loopback server's address before the document
// goes out.
constexpr const char* kApps = R"({"adContainers":[
  {"appName":"Farm","urlscheme":"com.example.farm","urlappstore":"https://store.example/farm",
   "images":[{"imageType":"icon","imagePath":"IMG/farm.png","version":false,"locale":"en"}]},
  {"appName":"Zoo","urlscheme":"com.example.zoo","urlappstore":"https://store.example/zoo",
   "images":[{"imageType":"icon","imagePath":"IMG/zoo.png","version":false,"locale":"en"}]}]})";
// One title with two pictures, which still makes a single container. The tests trace its parts:
// the name "Dino" to the banner's container and the banner picture's "Play now" to the label on
// the banner's button.
constexpr const char* kOffer = R"({"adContainers":[
  {"isActive":true,"appName":"Dino","urlscheme":"com.example.dino",
   "images":[{"imageType":"iconbutton","imagePath":"IMG/dino-button.png","version":false,"locale":"en"},
             {"imageType":"banner","imagePath":"IMG/dino-banner.png","version":false,"locale":"en",
              "buttonText":"Play now"}]}]})";

// Runs the promotion against a local server. SetUp installs the routes, Serve fills in documents,
// StartMainScene loads the scene and hands over the player, and BookMainMenu triggers the slides.
// Serve has to come before StartMainScene, because a document that was answered with 404 is not
// fetched again. The route handlers run on the server's own threads while the test steps the app,
// hence the mutex around the shared maps.
class AdPlacementSceneTest : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    // The signal hub, the featured-title state and the ad preferences are reached through static
    // calls and outlive a test, so they are cleared here as well as in TearDown.
    Engine::SignalHub::Reset();
    PreOrderQZBRelease::ResetState();
    AdvertisingInstallApps::ForgetUserPrefs();
    Engine::DeviceInfo::SetReachabilityOverride(Engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    savedProbe_ = InternetChecker::Google204;
    // The picture is 6 wide and 4 high, and the first test looks for that width on the button's
    // texture. The bytes are stored before the server starts and do not change afterwards, so the
    // picture route reads them without the lock.
    auto png = ServiceTests::SmallPng(6, 4);
    png_.assign(png.begin(), png.end());
    auto& s = server_.server();
    s.Get("/generate_204", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
    // The captured word is the document key: "/promo/apps.json" looks up "apps". The request is
    // counted before the lookup, so one that ends in 404 is counted too, which the test without
    // documents relies on.
    s.Get(R"(/promo/(\w+)\.json)", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard<std::mutex> lock(mutex_);
      ++asked_[req.matches[1]];
      auto it = documents_.find(req.matches[1]);
      if (it == documents_.end()) {
        res.status = 404;
        return;
      }
      res.set_content(it->second, "application/json");
    });
    // Each picture name gets the same bytes. The class [\w-] lets a hyphen through, as
    // "dino-button" needs.
    s.Get(R"(/img/([\w-]+)\.png)", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(png_, "image/png");
    });
    server_.Start();
    // The connectivity probe now leads to the 204 route above, so the check does not depend on an
    // outside network. The address is a static, which is why SetUp saved the old value for
    // TearDown.
    InternetChecker::Google204 = server_.url("/generate_204");
  }

  // The server is stopped before the statics are undone. The last three resets come after the base
  // TearDown, so that anything changed while the shell is taken down is cleared as well.
  void TearDown() override {
    server_.Stop();
    VodoZadud::Single::SingleStore::instance = nullptr;
    AdBannersPopupLoader::Templates().clear();
    InternetChecker::Google204 = savedProbe_;
    Engine::DeviceInfo::ClearReachabilityOverride();
    ShellFixture::TearDown();
    PreOrderQZBRelease::ResetState();
    AdvertisingInstallApps::ForgetUserPrefs();
    Engine::SignalHub::Reset();
  }

  // Rewrites a copy of the document, so the shared constants stay as they are: "IMG/farm.png"
  // becomes the server's address followed by "/img/farm.png". The loop searches from the start
  // each time and ends because the inserted path is in lower case and does not match "IMG/". The
  // lock is taken only for the map write.
  void Serve(const std::string& key, std::string json) {
    for (std::size_t at = json.find("IMG/"); at != std::string::npos; at = json.find("IMG/"))
      json.replace(at, 4, server_.url("/img/"));
    std::lock_guard<std::mutex> lock(mutex_);
    documents_[key] = json;
  }
  // A key that was not requested gives 0, since operator[] adds a zero entry. That write is one
  // more reason to hold the lock here.
  int Asked(const std::string& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    return asked_[key];
  }

  // The main scene as the chain builds it, with a player that holds no book.
  void StartMainScene(const std::string& adsUrl) {
    VodoZadud::UserPreferences::Instance()->SetSession(6);
    StartUpChain::Config config;
    config.makePlayer = [] { return Engine::GameObject::Create("Player")->AddComponent<ZozuVeradi::Player>(); };
    config.adsUrl = adsUrl;
    // Hands the fixture the player the chain has made. The pointer also serves as the signal that
    // the scene is ready, which the loop below waits for.
    config.onController = [this](VodoZadud::Single::SingleStore& store) { player = store.player.Get(); };
    StartUpChain::Register(std::move(config));
    Engine::SceneManager::LoadScene(StartUpChain::kMainScene);
    // Stops at the first step that yields a player and gives up after ten. A failed ASSERT leaves
    // only this helper, so the tests wrap the call in ASSERT_NO_FATAL_FAILURE to stop as well.
    for (int i = 0; i < 10 && !player; ++i) Step();
    ASSERT_NE(player, nullptr);
  }

  // Steps the app until the condition holds, or returns false once the limit of 10.0 has run out.
  // Replies come over a real socket, so a fixed number of manual clock steps could not tell when
  // they have arrived.
  bool Until(const std::function<bool()>& done) { return ServiceTests::StepUntil(*app_, done, 10.0, kDt); }

  // The book's "OnMainMenuLoaded", sent as its send-message action does, then the slides.
  void BookMainMenu() {
    ASSERT_TRUE(Engine::Messages::SendFromBook(player->gameObject(), "RecieveMessage", "method=OnMainMenuLoaded"));
    // Long enough for the slides to finish, because the tests then compare positions for exact
    // equality.
    StepSeconds(1.2f);
  }

  // The view must sit on a RectTransform, as interface elements do; the result of the cast is used
  // directly.
  static Engine::Vector2 At(const Engine::Behaviour* view) {
    return dynamic_cast<Engine::RectTransform*>(view->transform())->anchoredPosition();
  }

  TestSupport::LoopbackServer server_;
  std::string png_;
  // Guards documents_ and asked_, which the server's handlers and the test both use.
  std::mutex mutex_;
  std::map<std::string, std::string> documents_;
  std::map<std::string, int> asked_;
  std::string savedProbe_;
  // Not owned. It stays null until the chain calls onController.
  ZozuVeradi::Player* player = nullptr;
};

TEST_F(AdPlacementSceneTest, ServedDocumentsBringTheButtonsAndTheBannerToTheMainMenu) {
  Serve("apps", kApps);
  Serve("offer", kOffer);
  ASSERT_NO_FATAL_FAILURE(StartMainScene(server_.url("/promo")));
  auto* controller = Engine::GameObject::FindObjectOfType<AdController>();
  auto* button = Engine::GameObject::FindObjectOfType<AdButton>(true);
  // The corner button is still inactive before the main menu, so the search has to take in
  // inactive objects, which the true argument asks for.
  auto* corner = Engine::GameObject::FindObjectOfType<AdButtonQZB>(true);
  auto* loader = Engine::GameObject::FindObjectOfType<AdBannersPopupLoader>(true);
  ASSERT_TRUE(controller && button && corner && loader);
  // The resting place is recorded before anything moves. It is used twice: to show that finished
  // downloads alone move nothing, and at the end to show that the button slid all the way back.
  const Engine::Vector2 hidden = At(button);
  EXPECT_NE(hidden.x, button->_showPosition.x);

  // Both keys are ready once their pictures are on disk; the offer is the featured title.
  ASSERT_TRUE(Until([&] {
    // A key's list is tested for null before its size is read, as it may not be there yet. The
    // sizes 2 and 1 are the container counts of the two served documents.
    auto apps = controller->downloadedContainers(AdPlacement::kAppsKey);
    auto offer = controller->downloadedContainers(AdPlacement::kOfferKey);
    return apps && apps->size() == 2 && offer && offer->size() == 1;
  }));
  // The "preorder" document is not served in this test, so the offer is what becomes the featured
  // title.
  EXPECT_EQ(PreOrderQZBRelease::CurrentJsonKey, AdPlacement::kOfferKey);
  EXPECT_EQ(At(button).x, hidden.x) << "nothing shows before the main menu";
  EXPECT_FALSE(corner->gameObject()->activeSelf());

  BookMainMenu();
  ASSERT_TRUE(button->ADContainer);
  // Which of the two titles is drawn is left open, so either name passes.
  EXPECT_TRUE(button->ADContainer->appName == "Farm" || button->ADContainer->appName == "Zoo");
  EXPECT_EQ(At(button).x, button->_showPosition.x);
  EXPECT_EQ(At(button).y, button->_showPosition.y);
  auto* picture = button->_rawImage.Get();
  ASSERT_TRUE(picture && picture->texture());
  EXPECT_EQ(picture->texture()->width(), 6) << "the served picture, from its local file";

  // The featured title: its corner button top left at x 200, its banner made from the template.
  EXPECT_TRUE(corner->gameObject()->activeSelf());
  EXPECT_EQ(At(corner).x, 200.0f);
  EXPECT_EQ(At(corner).y, corner->_showPosition.y);
  ASSERT_TRUE(corner->_rawImage && corner->_rawImage->texture());
  // The banner already exists here although it is inactive. Making it and showing it are separate
  // steps, and the tap further down does the second.
  AdBannerQZB* banner = loader->ADBannerQzb.Get();
  ASSERT_NE(banner, nullptr);
  ASSERT_TRUE(banner->adContainer());
  EXPECT_EQ(banner->adContainer()->appName, "Dino");
  EXPECT_EQ(banner->typeName(), "sale");
  EXPECT_FALSE(banner->gameObject()->activeSelf()) << "never on its own on the main menu";
  ASSERT_TRUE(banner->buttonText);
  EXPECT_EQ(banner->buttonText->text(), "Play now");
  ASSERT_TRUE(banner->rawImage && banner->rawImage->texture());

  // The corner button's tap opens the banner.
  auto* tap = corner->gameObject()->GetComponent<Engine::Button>();
  ASSERT_NE(tap, nullptr);
  // Raising the click event directly runs the button's handlers without any pointer input or hit
  // test.
  tap->onClick().Raise();
  StepSeconds(0.5f);
  EXPECT_TRUE(banner->gameObject()->activeSelf());

  // The cross-promotion button's tap asks the main scene's parents' gate before any store page.
  auto* gate = Engine::GameObject::FindObjectOfType<VodoZadud::ParentGateNumbers>(true);
  ASSERT_NE(gate, nullptr);
  // The parent's name shows that this is the gate on the main scene's own canvas and not one made
  // elsewhere.
  EXPECT_EQ(gate->transform()->parent()->gameObject()->name(), "ShellCanvas");
  EXPECT_FALSE(gate->gameObject()->activeSelf());
  button->gameObject()->GetComponent<Engine::Button>()->onClick().Raise();
  EXPECT_TRUE(Until([&] { return gate->gameObject()->activeSelf(); }));

  // A book scene change slides the cross-promotion button out again.
  ScenesManager::onStartSceneChange().Raise();
  StepSeconds(1.2f);
  EXPECT_EQ(At(button).x, hidden.x);
}

TEST_F(AdPlacementSceneTest, TheDinosaurListShowsTheDaysBannerAndTheBooksDinosaurSceneRemovesIt) {
  Serve("apps", kApps);
  Serve("offer", kOffer);
  ASSERT_NO_FATAL_FAILURE(StartMainScene(server_.url("/promo")));
  auto* controller = Engine::GameObject::FindObjectOfType<AdController>();
  auto* corner = Engine::GameObject::FindObjectOfType<AdButtonQZB>(true);
  auto* loader = Engine::GameObject::FindObjectOfType<AdBannersPopupLoader>(true);
  ASSERT_TRUE(controller && corner && loader);
  // Only the offer is awaited, since this test looks at nothing from the "apps" document.
  ASSERT_TRUE(Until([&] {
    auto offer = controller->downloadedContainers(AdPlacement::kOfferKey);
    return offer && offer->size() == 1;
  }));
  BookMainMenu();
  ASSERT_TRUE(loader->ADBannerQzb);
  EXPECT_FALSE(loader->ADBannerQzb->gameObject()->activeSelf());

  // The book reaches its first page: the button moves to the top right, the day's banner shows.
  ASSERT_NE(ScenesManager::instance.Get(), nullptr);
  // Called directly on the manager to report page 0 as reached, so no real book has to be loaded.
  ScenesManager::instance->DoneSceneChange(0);
  StepSeconds(1.2f);
  auto* rect = dynamic_cast<Engine::RectTransform*>(corner->transform());
  // With the anchor at the right edge, x = -200 lies 200 inside that edge, the mirror image of x =
  // 200 on the main menu.
  EXPECT_EQ(rect->anchorMin().x, 1.0f);
  EXPECT_EQ(At(corner).x, -200.0f);
  EXPECT_EQ(At(corner).y, corner->_showPosition.y);
  ASSERT_TRUE(loader->ADBannerQzb);
  // The object is kept in a local because "veruEntered" empties the loader's reference. The checks
  // below need it to show that the component is gone from an object that still exists.
  Engine::GameObject* copy = loader->ADBannerQzb->gameObject();
  EXPECT_TRUE(copy->activeSelf());
  EXPECT_FALSE(PreOrderQZBRelease::CanShowPopupOnStart()) << "today's banner is spent";

  // The book's "veruEntered" slides the button out and takes the banner's component away.
  ASSERT_TRUE(Engine::Messages::SendFromBook(player->gameObject(), "RecieveMessage", "method=veruEntered"));
  StepSeconds(1.2f);
  EXPECT_EQ(At(corner).y, corner->_hidePosition.y);
  EXPECT_EQ(loader->ADBannerQzb.Get(), nullptr);
  EXPECT_EQ(copy->GetComponent<AdBannerQZB>(), nullptr);
  EXPECT_FALSE(loader->isInit());
}

TEST_F(AdPlacementSceneTest, WithoutDocumentsNothingShowsAndNothingWaits) {
  ASSERT_NO_FATAL_FAILURE(StartMainScene(server_.url("/promo")));
  auto* button = Engine::GameObject::FindObjectOfType<AdButton>(true);
  auto* corner = Engine::GameObject::FindObjectOfType<AdButtonQZB>(true);
  auto* loader = Engine::GameObject::FindObjectOfType<AdBannersPopupLoader>(true);
  ASSERT_TRUE(button && corner && loader);
  const Engine::Vector2 hidden = At(button);
  // Every key was asked for and answered 404.
  ASSERT_TRUE(Until([&] {
    // The count goes up inside the server's handler, before the app has dealt with the reply, so
    // the test also waits until no request is active. A missing request manager counts as idle.
    auto* requests = app_->Find<Engine::WebRequestManager>();
    return Asked("apps") == 1 && Asked("offer") == 1 && Asked("preorder") == 1 &&
           (!requests || requests->activeCount() == 0);
  }));
  BookMainMenu();
  EXPECT_FALSE(button->ADContainer);
  EXPECT_EQ(At(button).x, hidden.x);
  EXPECT_FALSE(corner->gameObject()->activeSelf());
  EXPECT_EQ(loader->ADBannerQzb.Get(), nullptr);
  // An empty parent shows that no banner was made at all, where a check on visibility would also
  // pass for a hidden one.
  EXPECT_EQ(loader->pullingParent->childCount(), 0) << "no banner copy";
  EXPECT_EQ(PreOrderQZBRelease::CurrentJsonKey, PreOrderQZBRelease::NoneKey);
  EXPECT_EQ(Asked("apps"), 1) << "a failed document is not fetched again";
}

TEST_F(AdPlacementSceneTest, WithoutAnAddressNothingOfThePromotionIsMade) {
  // The "apps" document is available, so the empty address is the only thing that keeps the
  // promotion away.
  Serve("apps", kApps);
  ASSERT_NO_FATAL_FAILURE(StartMainScene(""));
  int menus = 0;
  const Engine::EventHandle counting = BookEditorAPIHandler::MainMenuLoaded().Add([&menus] { ++menus; });
  BookMainMenu();
  // Gives a late request time to appear before the count is expected to be 0.
  StepSeconds(1.0f);
  EXPECT_EQ(menus, 1) << "the book's message still reaches the bridge";
  // Inactive objects are searched too, so null means the object is not there, not that it is
  // hidden.
  EXPECT_EQ(Engine::GameObject::FindObjectOfType<AdController>(true), nullptr);
  EXPECT_EQ(Engine::GameObject::FindObjectOfType<AdButton>(true), nullptr);
  EXPECT_EQ(Engine::GameObject::FindObjectOfType<AdBannersPopupLoader>(true), nullptr);
  EXPECT_EQ(Engine::GameObject::Find("AdCanvas"), nullptr);
  EXPECT_EQ(Asked("apps"), 0);
  // The event is static and its handler refers to a local variable, so it must be removed before
  // the test returns.
  BookEditorAPIHandler::MainMenuLoaded().Remove(counting);
}

// The address is given once without and once with a closing slash. Both must yield exactly one
// slash before the key.
TEST(AdPlacementAddressTest, EachKeysDocumentLiesUnderTheAddress) {
  EXPECT_EQ(AdPlacement::DocumentUrl("http://127.0.0.1:9/promo", "apps"), "http://127.0.0.1:9/promo/apps.json");
  EXPECT_EQ(AdPlacement::DocumentUrl("https://promo.example/", "offer"), "https://promo.example/offer.json");
}

}  // namespace
}  // namespace ShellTest
