// The store link: connectivity first, then the parents' gate, then the analytics event, the
// store-opening signal and the URL opener (web links only).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/platform/SignalHub.h"
#include "engine/platform/UrlOpener.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "foundation/formats/HashtableExtensions.h"
#include "foundation/prefs/Prefs.h"
#include "services/analytics/AnalyticsManager.h"
#include "services/analytics/NuvoraAnalytics.h"
#include "services/prefs/AppSettings.h"
#include "shell/ShellUIFactory.h"
#include "shell/popups/BasePopup.h"
#include "shell/popups/ParentGateNumbers.h"
#include "shell/ui/GoToStore.h"
#include "store/ads/AdSignals.h"
#include "tests/shell/ShellFixture.h"
#include "tests/shell/GateAnswers.h"

namespace ShellTest {
namespace {

using NuvoraCore::Advertising::AdContainer;
using NuvoraCore::Advertising::OpenAppStore;
using NuvoraCore::Advertising::OpeningStoreSignal;
using Scripts::Advertising::AdTypeSendSignal;
using Scripts::Advertising::GoToStore;
using Scripts::Advertising::OpenStoreWithoutParentGate;

// Drives the store link through signals, an ad button and a banner, with the connection check and
// the URL opener replaced by recorders. A request to open the store passes the connection check
// and then the parents' gate; a right answer leads to the analytics event, the opening signal and
// the link. A second signal skips the gate. The fixture records connection checks, opening signals
// and opened links, and reads analytics events back from the stored preferences, so a test can
// tell how far a request came. Settings shared by the whole process are set in SetUp and put back
// in TearDown.
class GoToStoreTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        Engine::SignalHub::Reset();
        // The platform is a static setting, so its old value is kept for TearDown.
        savedPlatform_ = VodoZadud::AppSettings::platform;
        VodoZadud::AppSettings::platform = "desktop";
        // Stands in for starting a program: it keeps the last argument, which is the link, and
        // reports success, so no browser opens during the tests.
        Engine::UrlOpener::SetSpawner([this](const std::vector<std::string>& argv) {
            spawned.push_back(argv.empty() ? std::string() : argv.back());
            return true;
        });
        AnalyticsManager::Instance()->enableAnalytics = true;
        auto* ago = Engine::GameObject::Create("analytics");
        // The client gets its settings while its object is inactive, so they are in place when it
        // goes live.
        ago->SetActive(false);
        client = ago->AddComponent<NuvoraAnalytics>();
        client->enableAnalytics = true;
        client->SetUrl("");
        ago->SetActive(true);

        canvas = ShellUIFactory::CreateCanvas();
        gate = ShellUIFactory::CreateParentGate(canvas->transform());
        noConnection = ShellUIFactory::CreateConnectionErrorPopup(canvas->transform());
        auto* go = Engine::GameObject::Create("store-link");
        // Inactive until the gate, the popup and the connection check are wired.
        go->SetActive(false);
        link = go->AddComponent<GoToStore>();
        link->parentalGateScreen = gate;
        link->connectionAlertScreen = noConnection;
        // Answers at once, within the call, from the current value of online. A test can therefore
        // change the connection between two requests, and probes counts how often the link asked.
        link->checkConnection = [this](std::function<void(bool)> answer) {
            ++probes;
            answer(online);
        };
        go->SetActive(true);
        opening_ = Engine::SignalHub::Get<OpeningStoreSignal>().AddListener(
            [this](std::string scheme) { openings.push_back(scheme); });
        // One frame passes before the test body, so the new components have had a step before
        // signals reach them.
        Step();
    }
    void TearDown() override {
        // The spawner captures this fixture, so it has to be taken out before the fixture is
        // destroyed.
        Engine::UrlOpener::ResetSpawner();
        VodoZadud::AppSettings::platform = savedPlatform_;
        AnalyticsManager::Instance()->enableAnalytics = false;
        ShellFixture::TearDown();
        Engine::SignalHub::Reset();
    }

    // Makes an ad whose two store addresses are chosen by the test. The app name and the scheme
    // are fixed, because the tests look for exactly these in the analytics event and in the
    // opening signal.
    static std::shared_ptr<AdContainer> App(const std::string& store, const std::string& android) {
        auto c = std::make_shared<AdContainer>();
        c->appName = "Animals";
        c->urlscheme = "com.nuvorawerk.animalsbook";
        c->urlappstore = store;
        c->urlandroid = android;
        return c;
    }

    // Presses a right or wrong answer on the gate, then runs half a second so that what follows
    // the answer can finish. The ASSERT leaves this helper and not the calling test, which goes on
    // to its own checks.
    void Answer(bool right) {
        ASSERT_TRUE(PressAnswer(*gate, right));
        StepSeconds(0.5f);
    }

    // Returns the recorded analytics events of one name. The client saves first, so events it
    // still holds in memory are in the store when it is read. Nothing is taken out, so the counts
    // add up over a whole test.
    std::vector<MapPtr> Queued(const std::string& name) {
        client->Save();
        std::vector<MapPtr> out;
        auto store = Prefs::Load("user-prefs-sync", false);
        // The store may hold other kinds of values too, so records that are not maps are passed
        // over before the event name is read.
        for (const auto& [key, record] : *store->GetData())
            if (record.IsMap() &&
                HashtableExtensions::Get<std::string>(record.AsMap(), "event", "") == name)
                out.push_back(record.AsMap());
        return out;
    }

    Engine::Canvas* canvas = nullptr;
    VodoZadud::ParentGateNumbers* gate = nullptr;
    ConnectionErrorPopup* noConnection = nullptr;
    GoToStore* link = nullptr;
    NuvoraAnalytics* client = nullptr;
    // What the connection check answers; tests set it to false to go offline.
    bool online = true;
    int probes = 0;
    std::vector<std::string> spawned;
    // The schemes sent with the opening signal. They are kept apart from spawned, because the
    // signal also goes out for a link that the opener then refuses.
    std::vector<std::string> openings;
    Engine::SignalHandle opening_ = 0;
    std::string savedPlatform_;
};

// The request has to stop at the first stage: one check, the popup, and neither gate, signal, link
// nor event.
TEST_F(GoToStoreTest, WithoutConnectionOnlyTheNoConnectionPopupShows) {
    online = false;
    Engine::SignalHub::Get<OpenAppStore>().Dispatch(App("https://apps.example/animals", ""));
    StepSeconds(0.5f);
    EXPECT_EQ(probes, 1);
    EXPECT_TRUE(noConnection->gameObject()->activeSelf());
    EXPECT_FALSE(gate->gameObject()->activeSelf());
    EXPECT_TRUE(openings.empty());
    EXPECT_TRUE(spawned.empty());
    EXPECT_TRUE(Queued("parentgate_tapon_ads_true").empty());
}

TEST_F(GoToStoreTest, AWrongAnswerOpensNothingAndARightOneReportsAndOpensTheStorePage) {
    // Sent before the tap, because the link remembers this name and reports it as the scene of the
    // event.
    Engine::SignalHub::Get<AdTypeSendSignal>().Dispatch("MainMenu");
    Engine::SignalHub::Get<OpenAppStore>().Dispatch(
        App("https://apps.example/animals", "https://play.example/animals"));
    StepSeconds(0.5f);
    ASSERT_TRUE(gate->gameObject()->activeSelf());
    // A wrong answer ends this request, which is why the signal is sent again below to bring the
    // gate back.
    Answer(false);
    EXPECT_TRUE(spawned.empty());
    EXPECT_TRUE(openings.empty());
    EXPECT_TRUE(Queued("parentgate_tapon_ads_true").empty());

    Engine::SignalHub::Get<OpenAppStore>().Dispatch(
        App("https://apps.example/animals", "https://play.example/animals"));
    StepSeconds(0.5f);
    ASSERT_TRUE(gate->gameObject()->activeSelf());
    Answer(true);
    // The signal carries the app's scheme, while the opener gets the store address: two different
    // fields of the same ad.
    EXPECT_EQ(openings, std::vector<std::string>{"com.nuvorawerk.animalsbook"});
    EXPECT_EQ(spawned, std::vector<std::string>{"https://apps.example/animals"})
        << "the desktop takes the store address, not the Android one";
    auto events = Queued("parentgate_tapon_ads_true");
    ASSERT_EQ(events.size(), 1u);
    MapPtr params = HashtableExtensions::Get<MapPtr>(events[0], "params", nullptr);
    ASSERT_TRUE(params);
    EXPECT_EQ(HashtableExtensions::Get<std::string>(params, "name", ""), "Animals");
    EXPECT_EQ(HashtableExtensions::Get<std::string>(params, "scene", ""), "MainMenu");
}

// Goes past the gate, so each address reaches the opener's check directly. The last row starts
// like a good web link but holds a line break, which is enough to refuse it.
TEST_F(GoToStoreTest, OnlyWebStoreLinksReachTheUrlOpener) {
    struct Case {
        std::string url;
        bool opens;
    };
    const std::vector<Case> cases = {
        {"https://apps.example/a", true},
        {"http://apps.example/a", true},
        {"mailto:someone@example.org", false},
        {"file:///etc/passwd", false},
        {"itms-apps://apps.example/a", false},
        {"", false},
        {"https://apps.example/a\nrm", false},
    };
    for (const Case& c : cases) {
        // Both lists are emptied for each row, so the counts of 0 and 1 belong to one address.
        spawned.clear();
        openings.clear();
        Engine::SignalHub::Get<OpenStoreWithoutParentGate>().Dispatch(App(c.url, ""));
        Step();
        EXPECT_FALSE(gate->gameObject()->activeSelf()) << c.url;
        EXPECT_EQ(openings.size(), 1u) << "the opening is announced either way: " << c.url;
        EXPECT_EQ(spawned.size(), c.opens ? 1u : 0u) << c.url;
    }
}

TEST_F(GoToStoreTest, AndroidTakesItsOwnStoreAddress) {
    // Changed after the link has started, so this also shows that the address is chosen when the
    // store opens and not at start-up.
    VodoZadud::AppSettings::platform = "android";
    Engine::SignalHub::Get<OpenStoreWithoutParentGate>().Dispatch(
        App("https://apps.example/animals", "https://play.example/animals"));
    Step();
    EXPECT_EQ(spawned, std::vector<std::string>{"https://play.example/animals"});
}

// Sends each of the three signals the link reacts to elsewhere in these tests. No check, no
// remembered scene and no opened link means that none of them arrived.
TEST_F(GoToStoreTest, ADisabledLinkListensToNothing) {
    link->SetEnabled(false);
    Engine::SignalHub::Get<OpenAppStore>().Dispatch(App("https://apps.example/animals", ""));
    Engine::SignalHub::Get<OpenStoreWithoutParentGate>().Dispatch(App("https://apps.example/a", ""));
    Engine::SignalHub::Get<AdTypeSendSignal>().Dispatch("Page1");
    Step();
    EXPECT_EQ(probes, 0);
    EXPECT_TRUE(link->type().empty());
    EXPECT_TRUE(spawned.empty());
}

} // namespace
} // namespace ShellTest

#include "shell/ui/AdBannerQZB.h"
#include "shell/ui/AdButton.h"
#include "shell/ui/AdButtonTapEvent.h"
#include "store/ads/PreOrderQZBRelease.h"

namespace ShellTest {
namespace {

// Follows one ad through both of its events: the tap itself and the passed gate. They have to name
// the same scene, or the two could not be matched up in the analytics.
TEST_F(GoToStoreTest, ATapIsReportedAndTheStoreLinkReportsTheSameScene) {
    auto* go = Engine::GameObject::Create("ad-button");
    go->SetActive(false);
    auto* button = go->AddComponent<NuvoraCore::Advertising::AdButton>();
    button->jsonPropertyKey = {"apps"};
    auto* tap = go->AddComponent<Scripts::Advertising::AdButtonTapEvent>();
    go->SetActive(true);
    button->ADContainer = App("https://apps.example/animals", "");
    tap->OnTapButton(button);
    auto taps = Queued("tapon_ads");
    ASSERT_EQ(taps.size(), 1u);
    MapPtr params = HashtableExtensions::Get<MapPtr>(taps[0], "params", nullptr);
    ASSERT_TRUE(params);
    EXPECT_EQ(HashtableExtensions::Get<std::string>(params, "name", "<none>"), "Animals");
    // No player runs here, so the scene name is empty on both events.
    const std::string scene = HashtableExtensions::Get<std::string>(params, "scene", "<none>");
    EXPECT_EQ(link->type(), scene);
    // From here the button goes the usual way over the connection check and the gate, so a right
    // answer is needed before the second event exists.
    button->TryGoToStore();
    StepSeconds(0.5f);
    ASSERT_TRUE(gate->gameObject()->activeSelf());
    Answer(true);
    auto passed = Queued("parentgate_tapon_ads_true");
    ASSERT_EQ(passed.size(), 1u);
    params = HashtableExtensions::Get<MapPtr>(passed[0], "params", nullptr);
    ASSERT_TRUE(params);
    EXPECT_EQ(HashtableExtensions::Get<std::string>(params, "scene", "<none>"), scene);
}

// Takes one banner through a failed and a successful tap. The offer state is static, so it is
// reset before use and again at the end.
TEST_F(GoToStoreTest, TheBannerStaysOpenWithoutConnectionAndClosesOnceTheStorePageOpens) {
    Scripts::Advertising::PreOrderQZBRelease::ResetState();
    Scripts::Advertising::PreOrderQZBRelease::QzbIsAvailableToOffer = true;
    auto* go = Engine::GameObject::Create("banner");
    go->transform()->SetParent(canvas->transform(), false);
    go->SetActive(false);
    auto* banner = go->AddComponent<Scripts::Advertising::AdBannerQZB>();
    banner->Init("offer", App("https://apps.example/dino", ""), false);
    EXPECT_EQ(banner->typeName(), "sale");
    banner->Show();
    StepSeconds(0.5f);
    ASSERT_TRUE(go->activeSelf());
    EXPECT_EQ(Queued("show_push_banner").size(), 1u);

    online = false;
    banner->OpenQZBLink();
    StepSeconds(0.5f);
    EXPECT_TRUE(noConnection->gameObject()->activeSelf());
    EXPECT_TRUE(go->activeSelf()) << "no connection leaves the banner open";
    EXPECT_TRUE(spawned.empty());
    // The popup is closed before the next try, so the second tap starts from the bare banner.
    noConnection->Hide();
    StepSeconds(0.5f);

    online = true;
    banner->OpenQZBLink();
    StepSeconds(0.5f);
    ASSERT_TRUE(gate->gameObject()->activeSelf());
    Answer(true);
    // Gives the banner time to finish closing before its active state is read.
    StepSeconds(1.0f);
    EXPECT_EQ(spawned, std::vector<std::string>{"https://apps.example/dino"});
    EXPECT_FALSE(go->activeSelf()) << "the store opening closes the banner";
    // Two taps, two events: the one without connection counts as well, so the tap is reported
    // before the outcome is known.
    EXPECT_EQ(Queued("tapon_push_banner").size(), 2u);
    Scripts::Advertising::PreOrderQZBRelease::ResetState();
}

} // namespace
} // namespace ShellTest

#include "engine/input/PointerEventData.h"
#include "engine/ui/Image.h"
#include "shell/ui/BannerButtonController.h"

namespace ShellTest {
namespace {

// Calls the pointer handlers directly in the order of a real click. Down and up swap which of the
// two pictures is enabled and leave the store link alone; the click is what taps the banner.
TEST_F(GoToStoreTest, TheBannerButtonShowsItsPressedPictureAndItsClickTapsTheBanner) {
    auto* go = Engine::GameObject::Create("banner");
    go->transform()->SetParent(canvas->transform(), false);
    auto* banner = go->AddComponent<Scripts::Advertising::AdBannerQZB>();
    banner->Init("offer", App("https://apps.example/dino", ""), false);
    auto* main = Engine::GameObject::Create("main")->AddComponent<Engine::UI::Image>();
    auto* pressed = Engine::GameObject::Create("pressed")->AddComponent<Engine::UI::Image>();
    auto* controller = go->AddComponent<Scripts::Advertising::BannerButtonController>();
    controller->mainImage = main;
    controller->pressedImage = pressed;
    controller->adBannerQzb = banner;
    Engine::PointerEventData pointer;
    controller->OnPointerDown(pointer);
    EXPECT_FALSE(main->enabled());
    EXPECT_TRUE(pressed->enabled());
    controller->OnPointerUp(pointer);
    EXPECT_TRUE(main->enabled());
    EXPECT_FALSE(pressed->enabled());
    EXPECT_EQ(probes, 0);
    controller->OnPointerClick(pointer);
    // No frame has passed since the click: the whole way from the button over the banner to the
    // connection check runs within the call.
    EXPECT_EQ(probes, 1) << "the click asks the store link";
    EXPECT_EQ(Queued("tapon_push_banner").size(), 1u);
}

} // namespace
} // namespace ShellTest
