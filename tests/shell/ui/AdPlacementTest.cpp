// Placement of the featured title: the corner button's corner and slides per menu, the daily
// banner on the dinosaur list, removal on entering a dinosaur scene, and the set-up again at the
// next menu. Steps run on the manual clock with the wall clock pinned.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/platform/SignalHub.h"
#include "engine/ui/RectTransform.h"
#include "services/media/InstalledAppChecker.h"
#include "services/prefs/AppSettings.h"
#include "services/prefs/UnixClock.h"
#include "services/prefs/UserPreferences.h"
#include "shell/scenes/ScenesManager.h"
#include "shell/ui/AdBannerQZB.h"
#include "shell/ui/AdBannersPopupLoader.h"
#include "shell/scenes/BookEditorAPIHandler.h"
#include "store/ads/AdSignals.h"
#include "store/ads/PreOrderQZBRelease.h"
#include "tests/shell/ShellFixture.h"

namespace ShellTest {
namespace {

using NuvoraCore::Advertising::AdContainer;
using NuvoraCore::Advertising::AdContainerList;
using NuvoraCore::Advertising::OpeningStoreSignal;
using NuvoraCore::Advertising::TryGetAdContainers;
using NuvoraCore::Advertising::WaitAdContainers;
using Scripts::Advertising::AdBannerQZB;
using Scripts::Advertising::AdBannersPopupLoader;
using Scripts::Advertising::AdButtonQZB;
using Scripts::Advertising::PreOrderQZBRelease;

// Noon leaves twelve hours on either side, so the seconds a test steps cannot cross midnight, and
// one day added lands on the next noon.
constexpr int64_t kNoon = 1'773'144'000; // 2026-03-10 12:00 UTC
// Used both as the app's url scheme in Answer and as the line Install writes, so that installing
// concerns the featured app itself.
constexpr const char* kPackage = "com.example.dino";

// The first three moments change the scene, answer requests and step the clock. The last three
// change a single condition and return early.
enum class Moment { MainMenu, VeruList, VeruScene, NextDay, Install, HideBanner };

// The test stands in for the controller that supplies the apps: requests collect in pendingKeys
// until Answer replies to them. Banner copies and daily-banner signals are recorded too, so a test
// can tell a banner that was created from one that was shown.
class AdPlacementTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        // The hub is reset before the two listeners below are added, so they start on an empty hub
        // and stay for the whole test.
        Engine::SignalHub::Reset();
        // The featured key and the push flag are static, so they are reset here and again in
        // TearDown.
        PreOrderQZBRelease::ResetState();
        VodoZadud::UnixClock::Pin(kNoon);
        savedVersion_ = VodoZadud::AppSettings::appVersion;
        VodoZadud::AppSettings::appVersion = "2.0";
        // Takes the place of a banner template. The copy is returned inactive, so creating one
        // shows nothing: the table below expects one copy and no visible banner after the first
        // main menu.
        AdBannersPopupLoader::Templates()["Popups/AdBanners/QZBOfferPopup"] =
            [this](Engine::Transform* parent) {
                auto* go = Engine::GameObject::Create("offer-banner");
                go->SetActive(false);
                go->transform()->SetParent(parent, false);
                go->AddComponent<AdBannerQZB>();
                copies.push_back(go);
                return go;
            };
        bannerShows_ = Engine::SignalHub::Get<Scripts::Advertising::AdBannerShowOnStartSignal>()
                           .AddListener([this] { ++dailyBanners; });
        // Requests are only noted here. Replying later, from Answer, lets a test check what was
        // asked before anything reacts to a reply.
        asked_ = Engine::SignalHub::Get<TryGetAdContainers>().AddListener(
            [this](std::string key) { pendingKeys.push_back(key); });
    }
    void TearDown() override {
        // The template function captures this fixture, so it must not outlive it.
        AdBannersPopupLoader::Templates().clear();
        // An empty value releases the pinned clock.
        VodoZadud::UnixClock::Pin(std::nullopt);
        VodoZadud::AppSettings::appVersion = savedVersion_;
        ShellFixture::TearDown();
        PreOrderQZBRelease::ResetState();
        Engine::SignalHub::Reset();
    }

    // The order matters: the session number is set before the state object wakes, and that object
    // must have its answer and have chosen the featured key before the button and the loader
    // exist.
    void Build(int session) {
        VodoZadud::UserPreferences::Instance()->SetSession(session);
        auto* stateGo = Engine::GameObject::Create("offer-state");
        stateGo->SetActive(false);
        auto* state = stateGo->AddComponent<PreOrderQZBRelease>();
        state->jsonKeyPreOrder = {"preorder"};
        state->jsonKeyOfferQzb = {"offer"};
        stateGo->SetActive(true);
        Step();
        Answer();
        // Answer gives both keys the same active app, and of the two the offer key is the one
        // chosen.
        ASSERT_EQ(PreOrderQZBRelease::CurrentJsonKey, "offer");

        auto* parentGo = Engine::GameObject::Create<Engine::RectTransform>("pulling-parent");
        auto* buttonGo = Engine::GameObject::Create<Engine::RectTransform>("corner-button");
        // Build never activates the button's object. Tests can therefore read an active button as
        // proof that the loader set it up.
        buttonGo->SetActive(false);
        button = buttonGo->AddComponent<AdButtonQZB>();
        button->_rectTransform = dynamic_cast<Engine::RectTransform*>(buttonGo->transform());
        // Only y differs between the two places, -100 shown and 150 hidden. The x of 200 or -200
        // in the table comes from the corner, not from here.
        button->_showPosition = {0, -100};
        button->_hidePosition = {0, 150};
        auto* loaderGo = Engine::GameObject::Create("loader");
        loader = loaderGo->AddComponent<AdBannersPopupLoader>();
        // The loader's object is active from the start, so its references are filled in before the
        // step that follows.
        loader->pullingParent = dynamic_cast<Engine::RectTransform*>(parentGo->transform());
        loader->adButtonQzb = button;
        Step();
    }

    // The controller's answer to every pending request.
    void Answer() {
        auto list = std::make_shared<AdContainerList>();
        auto app = std::make_shared<AdContainer>();
        app->appName = "Dino";
        app->urlscheme = kPackage;
        app->isActive = true;
        list->push_back(app);
        // The keys are moved out before dispatching, because a reply may cause a new request. That
        // request joins pendingKeys for the next Answer without disturbing the loop.
        auto keys = std::move(pendingKeys);
        // A moved-from vector has unspecified contents, so it is emptied explicitly.
        pendingKeys.clear();
        for (const auto& key : keys) Engine::SignalHub::Get<WaitAdContainers>().Dispatch(key, list);
    }

    void Do(Moment m) {
        switch (m) {
        case Moment::MainMenu:
            ScenesManager::onStartSceneChange().Raise();
            BookEditorAPIHandler::MainMenuLoaded().Raise();
            break;
        case Moment::VeruList:
            ScenesManager::onStartSceneChange().Raise();
            ScenesManager::onVeruListSceneLoaded().Raise();
            break;
        case Moment::VeruScene:
            ScenesManager::onStartSceneChange().Raise();
            BookEditorAPIHandler::VeruSceneEntered().Raise();
            break;
        case Moment::NextDay:
            // 86'400 seconds is one day. Nothing is raised or stepped, so the new day shows only
            // at the next menu.
            VodoZadud::UnixClock::Advance(86'400);
            return;
        case Moment::Install: {
            // Opening the stream replaces the file's contents, and leaving the block closes it.
            // What is already on screen stays; the installed app counts at the next set-up.
            std::ofstream out(NuvoraCore::Utils::AppChecker::InstalledAppChecker::InstalledAppsFile());
            out << kPackage << "\n";
            return;
        }
        case Moment::HideBanner:
            if (loader->ADBannerQzb) loader->ADBannerQzb->Hide();
            StepSeconds(1.0f);
            return;
        }
        // Answered after both signals, so a request caused by either one gets its reply before the
        // 1.2 s in which the slides finish.
        Answer();
        StepSeconds(1.2f);
    }

    bool BannerShowing() const {
        // False both when there is no banner and when there is one that is hidden.
        return loader->ADBannerQzb && loader->ADBannerQzb->gameObject()->activeSelf();
    }

    AdButtonQZB* button = nullptr;
    AdBannersPopupLoader* loader = nullptr;
    std::vector<Engine::GameObject*> copies;
    std::vector<std::string> pendingKeys;
    int dailyBanners = 0;
    Engine::SignalHandle bannerShows_ = 0;
    Engine::SignalHandle asked_ = 0;
    std::string savedVersion_;
};

TEST_F(AdPlacementTest, CornersBannerAndRemovalFollowTheMenus) {
    Build(6);
    struct Row {
        Moment moment;
        bool buttonShown;  // slid to the show position
        float anchorX;     // 0 top left, 1 top right
        float x;
        bool bannerShowing;
        int dailyBanners;
        std::size_t copies;
    };
    // The rows form one continuous run, each starting from the state the last one left. An x of
    // 200 is measured from the left edge and -200 from the right, so the button sits equally far
    // in at both corners. The last two rows still expect the corner to change although the button
    // is off.
    const std::vector<Row> rows = {
        {Moment::MainMenu, true, 0, 200, false, 0, 1},   // never a banner on the main menu
        {Moment::VeruList, true, 1, -200, true, 1, 1},   // the day's banner
        {Moment::HideBanner, true, 1, -200, false, 1, 1},
        {Moment::MainMenu, true, 0, 200, false, 1, 1},
        {Moment::VeruList, true, 1, -200, false, 1, 1},  // same day: only the button
        {Moment::VeruScene, false, 1, -200, false, 1, 1},
        {Moment::MainMenu, true, 0, 200, false, 1, 2},   // set up again with a new copy
        {Moment::NextDay, true, 0, 200, false, 1, 2},
        {Moment::VeruList, true, 1, -200, true, 2, 2},   // a new day, a new banner
        {Moment::HideBanner, true, 1, -200, false, 2, 2},
        {Moment::Install, true, 1, -200, false, 2, 2},
        {Moment::VeruScene, false, 1, -200, false, 2, 2},
        {Moment::MainMenu, false, 0, 200, false, 2, 2},  // installed: nothing is set up
        {Moment::VeruList, false, 1, -200, false, 2, 2},
    };
    int i = 0;
    for (const Row& r : rows) {
        Do(r.moment);
        auto* rect = dynamic_cast<Engine::RectTransform*>(button->transform());
        // The height alone is not enough: a button switched off while at -100 must count as not
        // shown.
        const bool shown = button->gameObject()->activeSelf() && rect->anchoredPosition().y == -100;
        EXPECT_EQ(shown, r.buttonShown) << "row " << i;
        EXPECT_EQ(rect->anchorMin().x, r.anchorX) << "row " << i;
        EXPECT_EQ(rect->anchorMax().x, r.anchorX) << "row " << i;
        EXPECT_EQ(rect->anchorMin().y, 1.0f) << "row " << i;
        EXPECT_EQ(rect->anchoredPosition().x, r.x) << "row " << i;
        EXPECT_EQ(BannerShowing(), r.bannerShowing) << "row " << i;
        EXPECT_EQ(dailyBanners, r.dailyBanners) << "row " << i;
        EXPECT_EQ(copies.size(), r.copies) << "row " << i;
        ++i;
    }
    ASSERT_EQ(copies.size(), 2u);
    // The object itself is still there to be asked; only its banner component was removed.
    EXPECT_EQ(copies[0]->GetComponent<AdBannerQZB>(), nullptr)
        << "the first copy lost its banner component when the dinosaur scene was entered";
}

TEST_F(AdPlacementTest, BeforeTheSixthSessionNeitherButtonNorBannerIsSetUp) {
    // One session short of the six that the table test uses. The featured key is still chosen, as
    // Build asserts, so the session number is what holds the placement back.
    Build(5);
    Do(Moment::MainMenu);
    Do(Moment::VeruList);
    EXPECT_FALSE(button->gameObject()->activeSelf());
    EXPECT_TRUE(copies.empty());
    EXPECT_EQ(dailyBanners, 0);
}

TEST_F(AdPlacementTest, WithoutAFeaturedKeyTheMenusAskForNothing) {
    Build(6);
    // Set after Build, which itself requires the offer key.
    PreOrderQZBRelease::CurrentJsonKey = PreOrderQZBRelease::NoneKey;
    // Raised directly because Do would call Answer and empty pendingKeys before it could be
    // checked.
    BookEditorAPIHandler::MainMenuLoaded().Raise();
    ScenesManager::onVeruListSceneLoaded().Raise();
    EXPECT_TRUE(pendingKeys.empty());
    EXPECT_FALSE(loader->isInit());
}

TEST_F(AdPlacementTest, TheBooksHideAndShowMessagesSlideTheCornerButton) {
    Build(6);
    Do(Moment::MainMenu);
    auto* rect = dynamic_cast<Engine::RectTransform*>(button->transform());
    ASSERT_EQ(rect->anchoredPosition().y, -100);
    // The message alone moves the button, from -100 to 150 and back, with no scene event in
    // between.
    Engine::SignalHub::Get<VodoZadud::Scripts::Advertising::Signals::ShowAdButtonSignal>().Dispatch(false);
    StepSeconds(1.2f);
    EXPECT_EQ(rect->anchoredPosition().y, 150);
    Engine::SignalHub::Get<VodoZadud::Scripts::Advertising::Signals::ShowAdButtonSignal>().Dispatch(true);
    StepSeconds(1.2f);
    EXPECT_EQ(rect->anchoredPosition().y, -100);
}

TEST_F(AdPlacementTest, AMissingTemplateCreatesNoBanner) {
    // Cleared before Build, so the loader has no template from the start. The dinosaur list is
    // then the menu where a daily banner would be due.
    AdBannersPopupLoader::Templates().clear();
    Build(6);
    Do(Moment::VeruList);
    EXPECT_EQ(loader->ADBannerQzb.Get(), nullptr);
    EXPECT_EQ(dailyBanners, 0);
    EXPECT_TRUE(button->gameObject()->activeSelf()) << "the button does not need the banner";
}

} // namespace
} // namespace ShellTest

#include "shell/ui/PushPopupShowDispatcher.h"

namespace ShellTest {
namespace {

using Scripts::Advertising::PushPopupShowDispatcher;

TEST_F(AdPlacementTest, APushStartShowsTheOfferBannerOnceAtTheFirstMainMenu) {
    struct Case {
        bool push;
        bool installed;
        bool shows;
    };
    // Only a push start with the app not yet installed shows the banner. The other two cases each
    // change one of those conditions.
    for (const Case c : {Case{true, false, true}, Case{false, false, false}, Case{true, true, false}}) {
        copies.clear();
        pendingKeys.clear();
        // Removes the list an earlier case may have written, so that each case starts with nothing
        // installed.
        std::remove(NuvoraCore::Utils::AppChecker::InstalledAppChecker::InstalledAppsFile().c_str());
        if (c.installed) Do(Moment::Install);
        // Set before the dispatcher's object is activated, so the flag is in place when it starts.
        PreOrderQZBRelease::ShowDownloadQzbGamePopupByPush = c.push;
        auto* go = Engine::GameObject::Create("push");
        go->SetActive(false);
        auto* push = go->AddComponent<PushPopupShowDispatcher>();
        push->jsonKeyPreOrder = {"preorder"};
        go->SetActive(true);
        Step();
        BookEditorAPIHandler::MainMenuLoaded().Raise();
        // The request is made in all three cases; whether a banner follows is decided only after
        // the reply.
        ASSERT_EQ(pendingKeys, std::vector<std::string>{"preorder"});
        Answer();
        StepSeconds(1.0f);
        // No loader is built in this test, so any copy was made on behalf of the dispatcher.
        EXPECT_EQ(copies.size(), c.shows ? 1u : 0u) << c.push << c.installed;
        if (c.shows) {
            ASSERT_TRUE(push->ADBannerQzb);
            EXPECT_TRUE(copies[0]->activeSelf());
            EXPECT_EQ(push->ADBannerQzb->typeName(), "sale");
            EXPECT_FALSE(PreOrderQZBRelease::ShowDownloadQzbGamePopupByPush) << "spent";
            // The push banner uses up the day's allowance, so no daily banner follows it on the
            // same day.
            EXPECT_FALSE(PreOrderQZBRelease::CanShowPopupOnStart()) << "today's banner is used";
            BookEditorAPIHandler::MainMenuLoaded().Raise();
            EXPECT_TRUE(pendingKeys.empty()) << "only the first main menu";
        }
        // A scene change removes the dispatcher and the banner's component.
        ScenesManager::onStartSceneChange().Raise();
        // The components are checked after a frame, which gives their removal time to take effect.
        Step();
        EXPECT_EQ(go->GetComponent<PushPopupShowDispatcher>(), nullptr);
        if (c.shows) {
            EXPECT_EQ(copies[0]->GetComponent<AdBannerQZB>(), nullptr);
        }
        Engine::GameObject::Destroy(go);
        Step();
        // Clears the day the banner was last shown. Otherwise the later cases could show nothing
        // merely because today's banner was used, and would prove nothing about the push or the
        // installed app.
        PreOrderQZBRelease::SetLastBannerPopupShowDay(0);
    }
}

} // namespace
} // namespace ShellTest
