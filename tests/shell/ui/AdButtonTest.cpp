// The cross-promotion button: only apps the tracker has not found installed, slides on the
// main menu, scene changes and the book's show/hide messages, and a tap that reaches the store
// page only through the parents' gate.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/platform/SignalHub.h"
#include "engine/platform/UrlOpener.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "services/prefs/AppSettings.h"
#include "shell/ShellUIFactory.h"
#include "shell/popups/ParentGateNumbers.h"
#include "shell/scenes/ScenesManager.h"
#include "shell/scenes/BookEditorAPIHandler.h"
#include "shell/ui/AdButton.h"
#include "shell/ui/GoToStore.h"
#include "store/ads/AdSignals.h"
#include "store/ads/AdvertisingInstallApps.h"
#include "tests/shell/ShellFixture.h"
#include "tests/shell/GateAnswers.h"

namespace ShellTest {
namespace {

using NuvoraCore::Advertising::AdButton;
using NuvoraCore::Advertising::AdContainer;
using NuvoraCore::Advertising::AdContainerList;
using NuvoraCore::Advertising::AdvertisingInstallApps;
using NuvoraCore::Advertising::WaitAdContainers;
using ShowAdButtonSignal = VodoZadud::Scripts::Advertising::Signals::ShowAdButtonSignal;

// The two resting places lie 450 apart on x. The button is given no hidden position of its own: it
// is placed at kHidden before activation and is expected to return there.
const Engine::Vector2 kHidden{-300, 0};
const Engine::Vector2 kShown{150, 0};

// Drives one button through the signals it listens to: Arrive delivers the app list, MainMenu and
// SceneChange raise the scene events, and 1.1 s of steps lets a slide finish, after which the
// position must equal its target exactly.
class AdButtonTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        Engine::SignalHub::Reset();
        // One test marks "abc" as installed and others need it shown, so the marks are dropped
        // before and after each test.
        AdvertisingInstallApps::ForgetUserPrefs();
        savedPlatform_ = VodoZadud::AppSettings::platform;
        VodoZadud::AppSettings::platform = "desktop";
        Engine::GameObject* go = Engine::GameObject::Create<Engine::RectTransform>("ad-button");
        go->SetActive(false);
        rect = dynamic_cast<Engine::RectTransform*>(go->transform());
        rect->SetAnchoredPosition(kHidden);
        button = go->AddComponent<AdButton>();
        // The same key that Arrive dispatches under; a list sent under another key would not be
        // this button's.
        button->jsonPropertyKey = {"apps"};
        button->_showPosition = kShown;
        // A fixed seed makes the draws the same on every run.
        button->random.seed(7);
        go->SetActive(true);
        Step();
    }
    void TearDown() override {
        Engine::UrlOpener::ResetSpawner();
        VodoZadud::AppSettings::platform = savedPlatform_;
        ShellFixture::TearDown();
        AdvertisingInstallApps::ForgetUserPrefs();
        Engine::SignalHub::Reset();
    }

    // Builds the url scheme as "com.example." plus the name. That is the identifier tests pass
    // when they mark an app as installed, so "numbers" is marked as "com.example.numbers".
    static std::shared_ptr<AdContainerList> Apps(const std::vector<std::string>& names) {
        auto list = std::make_shared<AdContainerList>();
        for (const auto& n : names) {
            auto c = std::make_shared<AdContainer>();
            c->appName = n;
            c->urlscheme = "com.example." + n;
            c->urlappstore = "https://apps.example/" + n;
            list->push_back(c);
        }
        return list;
    }

    // The list is passed as a shared pointer, so the button receives the very object the test
    // holds.
    void Arrive(const std::shared_ptr<AdContainerList>& list) {
        Engine::SignalHub::Get<WaitAdContainers>().Dispatch("apps", list);
    }
    void MainMenu() { BookEditorAPIHandler::MainMenuLoaded().Raise(); }
    void SceneChange() { ScenesManager::onStartSceneChange().Raise(); }
    Engine::Vector2 At() const { return rect->anchoredPosition(); }

    Engine::RectTransform* rect = nullptr;
    AdButton* button = nullptr;
    std::string savedPlatform_;
};

TEST_F(AdButtonTest, EachMainMenuDrawsOnlyAppsThatAreNotInstalled) {
    AdvertisingInstallApps::SetAppIsWasBeenInstalled("com.example.numbers", true);
    auto list = Apps({"abc", "numbers", "animals"});
    Arrive(list);
    std::set<std::string> seen;
    // Two of the three apps can be drawn, and thirty rounds are enough for both to turn up with
    // the fixed seed. A single draw of "numbers" would add a third name to the set and fail the
    // comparison.
    for (int i = 0; i < 30; ++i) {
        MainMenu();
        StepSeconds(1.1f);
        ASSERT_TRUE(button->ADContainer);
        seen.insert(button->ADContainer->appName);
        EXPECT_EQ(At().x, kShown.x);
        SceneChange();
        StepSeconds(1.1f);
        EXPECT_EQ(At().x, kHidden.x) << "a scene change hides the button";
    }
    EXPECT_EQ(seen, (std::set<std::string>{"abc", "animals"}));
    // Leaving out installed apps must not shorten the list, since its sender still holds it.
    EXPECT_EQ(list->size(), 3u) << "the controller's list is left alone";
}

TEST_F(AdButtonTest, WhenEveryAppIsInstalledTheButtonStaysHidden) {
    // The only app is installed, so there is nothing to draw and the container stays null even
    // after a main menu.
    AdvertisingInstallApps::SetAppIsWasBeenInstalled("com.example.abc", true);
    Arrive(Apps({"abc"}));
    MainMenu();
    StepSeconds(1.1f);
    EXPECT_FALSE(button->ADContainer);
    EXPECT_EQ(At().x, kHidden.x);
}

TEST_F(AdButtonTest, TheMainMenuBeforeTheAppsShowsTheButtonWhenTheyArrive) {
    MainMenu();
    StepSeconds(1.1f);
    EXPECT_EQ(At().x, kHidden.x);
    // No second main menu is raised: the button has to remember the earlier one and slide in on
    // the arrival alone.
    Arrive(Apps({"abc"}));
    StepSeconds(1.1f);
    EXPECT_EQ(At().x, kShown.x);
}

TEST_F(AdButtonTest, TheBooksHideMessageDuringTheSlideInSlidesItOutAndShowBringsItBack) {
    Arrive(Apps({"abc"}));
    MainMenu();
    // Half a second stops the slide midway, strictly between -300 and 150.
    StepSeconds(0.5f);
    EXPECT_GT(At().x, kHidden.x);
    EXPECT_LT(At().x, kShown.x);
    // The hide message comes while the slide-in is still running. The button must end exactly at
    // the hidden place, so the first slide may not go on pulling it back.
    Engine::SignalHub::Get<ShowAdButtonSignal>().Dispatch(false);
    StepSeconds(1.1f);
    EXPECT_EQ(At().x, kHidden.x);
    EXPECT_FALSE(button->canShow());
    Engine::SignalHub::Get<ShowAdButtonSignal>().Dispatch(true);
    StepSeconds(1.1f);
    EXPECT_EQ(At().x, kShown.x);
    // After a scene change the messages are not followed until the next main menu.
    SceneChange();
    StepSeconds(1.1f);
    Engine::SignalHub::Get<ShowAdButtonSignal>().Dispatch(true);
    StepSeconds(1.1f);
    EXPECT_EQ(At().x, kHidden.x);
}

TEST_F(AdButtonTest, ATapOpensTheShownAppsStorePageOnlyPastTheGate) {
    std::vector<std::string> spawned;
    // Records the last argument, which is the page address, in place of starting a process.
    // Returning true reports a successful launch.
    Engine::UrlOpener::SetSpawner([&](const std::vector<std::string>& argv) {
        spawned.push_back(argv.back());
        return true;
    });
    auto* canvas = ShellUIFactory::CreateCanvas();
    auto* gate = ShellUIFactory::CreateParentGate(canvas->transform());
    auto* go = Engine::GameObject::Create("store-link");
    go->SetActive(false);
    auto* link = go->AddComponent<Scripts::Advertising::GoToStore>();
    link->parentalGateScreen = gate;
    // The connection check answers yes at once, so only the gate decides whether the page opens.
    link->checkConnection = [](std::function<void(bool)> answer) { answer(true); };
    go->SetActive(true);

    // With "abc" installed only "animals" can be drawn, which makes the expected address
    // independent of the random draw.
    AdvertisingInstallApps::SetAppIsWasBeenInstalled("com.example.abc", true);
    Arrive(Apps({"abc", "animals"}));
    MainMenu();
    StepSeconds(1.1f);
    // Nothing here connects the button to the link object directly; the tap has to reach it by
    // itself and bring up the gate.
    button->TryGoToStore();
    StepSeconds(0.5f);
    ASSERT_TRUE(gate->gameObject()->activeSelf());
    EXPECT_TRUE(spawned.empty()) << "nothing opens before the gate is passed";
    ASSERT_TRUE(PressAnswer(*gate));
    StepSeconds(0.5f);
    // The whole list is compared, so opening the right page twice would fail as well.
    EXPECT_EQ(spawned, std::vector<std::string>{"https://apps.example/animals"});
}

} // namespace
} // namespace ShellTest

#include "shell/ui/AdPanelIcon.h"
#include "shell/ui/ContentPositionConfigure.h"

namespace ShellTest {
namespace {

TEST_F(AdButtonTest, AnIconHandsItsAppToThePressCallbackAndShowsNoPictureWithoutOne) {
    auto* icon = Engine::GameObject::Create("icon")->AddComponent<NuvoraCore::Advertising::AdPanelIcon>();
    auto apps = Apps({"abc", "animals"});
    std::vector<std::string> pressed;
    // The icon is given the second app of the list, "animals", and must hand that same one back
    // when pressed.
    icon->InitIcon((*apps)[1], [&](std::shared_ptr<AdContainer> app) {
        // A null app is recorded as a marker, so it shows up as a failed comparison and not as a
        // crash.
        pressed.push_back(app ? app->appName : "<null>");
    });
    EXPECT_FALSE(icon->loadedTexture()) << "the app has no picture of the icon type";
    icon->PressIcon();
    icon->PressIcon();
    // Two presses give two calls: the callback is not used up by the first.
    EXPECT_EQ(pressed, (std::vector<std::string>{"animals", "animals"}));
}

TEST_F(AdButtonTest, BannerContentMovesHalfItsHeightDownAndAgainOnEachEnable) {
    auto* contentGo = Engine::GameObject::Create<Engine::RectTransform>("content");
    auto* content = dynamic_cast<Engine::RectTransform*>(contentGo->transform());
    content->SetSizeDelta({400, 300});
    // Starting away from zero shows that the position is replaced, not shifted: with a height of
    // 300, y becomes -150, where moving down from 50 would give -100. x goes from 50 to 0.
    content->SetAnchoredPosition({50, 50});
    auto* go = Engine::GameObject::Create("configure");
    auto* configure = go->AddComponent<Scripts::Advertising::ContentPositionConfigure>();
    configure->content = content;
    go->SetActive(false);
    go->SetActive(true);
    EXPECT_EQ(content->anchoredPosition().y, 50) << "nothing before the first configuration";
    configure->ConfigureCurrentPositionToContent();
    EXPECT_EQ(content->anchoredPosition().x, 0);
    EXPECT_EQ(content->anchoredPosition().y, -150);
    content->SetAnchoredPosition({20, 20});
    content->SetSizeDelta({400, 100});
    // After the first configuration each enable repeats it with the current height: 100 gives -50,
    // whatever position was set in between.
    go->SetActive(false);
    go->SetActive(true);
    EXPECT_EQ(content->anchoredPosition().y, -50);
}

} // namespace
} // namespace ShellTest
