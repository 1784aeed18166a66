// The install tracker: flags per package id in "user-prefs-advertising", the refresh at start
// and on return from the background, and the polling after a store page was opened. Installed
// apps come from the desktop stand-in's file.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/platform/SignalHub.h"
#include "foundation/prefs/Prefs.h"
#include "services/media/InstalledAppChecker.h"
#include "store/ads/AdSignals.h"
#include "store/ads/AdvertisingInstallApps.h"
#include "tests/store/ads/AdTestSupport.h"

namespace {

using NuvoraCore::Advertising::AdvertisingInstallApps;
using NuvoraCore::Advertising::AppInstalledSignal;
using NuvoraCore::Advertising::OpeningStoreSignal;
using NuvoraCore::Utils::AppChecker::InstalledAppChecker;

// The tracker's table holds these three ids in this order; the start test compares the announced
// list with it element by element.
constexpr const char* kAbc = "com.nuvorawerk.abcbook";
constexpr const char* kAnimals = "com.nuvorawerk.animalsbook";
constexpr const char* kNumbers = "com.nuvorawerk.numbersbook";

class InstallTrackingTest : public AdTests::AdFixture {
protected:
    // The base fixture goes first because it resets the signal hub, which would drop a listener
    // added earlier, and because it points the folders at the new temporary root. Only then are
    // the statically held preferences forgotten, so the next read comes from that root.
    void SetUp() override {
        AdFixture::SetUp();
        AdvertisingInstallApps::ForgetUserPrefs();
        announced_ = Engine::SignalHub::Get<AppInstalledSignal>().AddListener(
            [this](std::string id) { announced.push_back(id); });
    }
    void TearDown() override {
        AdvertisingInstallApps::ForgetUserPrefs();
        AdFixture::TearDown();
    }

    // Each call replaces the whole list, one id per line, so Install({}) leaves an empty file that
    // stands for nothing installed. The stream closes on return, so the next frame reads complete
    // contents.
    void Install(const std::vector<std::string>& ids) {
        std::ofstream out(InstalledAppChecker::InstalledAppsFile(), std::ios::trunc);
        for (const auto& id : ids) out << id << "\n";
    }

    // The zero-length step runs the first frame, so the start refresh is over and its three
    // announcements are already collected when this returns. Tests about later announcements clear
    // the list first.
    AdvertisingInstallApps* MakeTracker() {
        auto* go = Engine::GameObject::Create("tracker");
        auto* tracker = go->AddComponent<AdvertisingInstallApps>();
        app_->Step(0.0f);
        return tracker;
    }

    // Adding 0.5 rounds to the nearest frame count: 3.25 seconds give 13.5, cut to 13 frames. A
    // quarter second is exact in binary, so the stepped time adds up without drift.
    void StepSeconds(float seconds) {
        const int frames = static_cast<int>(seconds / 0.25f + 0.5f);
        for (int i = 0; i < frames; ++i) app_->Step(0.25f);
    }

    std::vector<std::string> announced;
    Engine::SignalHandle announced_ = 0;
};

// Only one app of the table is installed, yet three ids are announced: at start the signal means
// that an app was checked, and the flag says whether it is there.
TEST_F(InstallTrackingTest, TheFirstFrameRecordsEveryAppOfTheTableAndAnnouncesEach) {
    Install({kNumbers, "com.other.app"});
    AdvertisingInstallApps::SetAppIsWasBeenInstalled(kAbc, true); // stale from an earlier run
    MakeTracker();
    EXPECT_FALSE(AdvertisingInstallApps::GetAppIsWasBeenInstalled(kAbc));
    EXPECT_FALSE(AdvertisingInstallApps::GetAppIsWasBeenInstalled(kAnimals));
    EXPECT_TRUE(AdvertisingInstallApps::GetAppIsWasBeenInstalled(kNumbers));
    EXPECT_FALSE(AdvertisingInstallApps::GetAppIsWasBeenInstalled("com.other.app"))
        << "apps outside the table are not recorded";
    EXPECT_EQ(announced, (std::vector<std::string>{kAbc, kAnimals, kNumbers}));
    // Every write is saved at once.
    auto onDisk = Prefs::Load(AdvertisingInstallApps::PrefsId, false);
    EXPECT_TRUE(onDisk->Get<bool>(std::string(kNumbers) + "_isInstalled", false));
    // A stored false and a missing key both read as false with that default, so only HasKey shows
    // that the app which is not installed was written too.
    EXPECT_TRUE(onDisk->HasKey(std::string(kAbc) + "_isInstalled"));
}

// The file changes before the pause, so the flag is out of date through the paused frame and is
// corrected only by the frame after the return.
TEST_F(InstallTrackingTest, ReturningFromTheBackgroundShowsAnUninstalledAppAgain) {
    Install({kAnimals});
    MakeTracker();
    ASSERT_TRUE(AdvertisingInstallApps::GetAppIsWasBeenInstalled(kAnimals));
    Install({});
    app_->SetPaused(true);
    app_->Step(0.0f);
    EXPECT_TRUE(AdvertisingInstallApps::GetAppIsWasBeenInstalled(kAnimals))
        << "going to the background checks nothing";
    app_->SetPaused(false);
    app_->Step(0.0f);
    EXPECT_FALSE(AdvertisingInstallApps::GetAppIsWasBeenInstalled(kAnimals));
}

TEST_F(InstallTrackingTest, AnAwaitedAppIsFoundWithinOnePassAndThePollingThenEnds) {
    auto* tracker = MakeTracker();
    announced.clear();
    // Dispatching runs the listener at once: the task flag and the routine are checked with no
    // frame in between.
    Engine::SignalHub::Get<OpeningStoreSignal>().Dispatch(kAnimals);
    EXPECT_TRUE(AdvertisingInstallApps::GetTaskIsActive(kAnimals));
    EXPECT_TRUE(tracker->isRoutineStarted());

    // Not installed: the task stays and the polling goes on.
    StepSeconds(10.0f);
    EXPECT_TRUE(tracker->isRoutineStarted());
    EXPECT_TRUE(AdvertisingInstallApps::GetTaskIsActive(kAnimals));
    EXPECT_FALSE(AdvertisingInstallApps::GetAppIsWasBeenInstalled(kAnimals));
    EXPECT_TRUE(announced.empty());

    Install({kAnimals});
    // Three seconds of checks plus one frame of slack reach the awaited app wherever in the pass
    // the file changed.
    StepSeconds(3.25f); // one pass over three apps, one second each
    EXPECT_FALSE(AdvertisingInstallApps::GetTaskIsActive(kAnimals));
    EXPECT_TRUE(AdvertisingInstallApps::GetAppIsWasBeenInstalled(kAnimals));
    EXPECT_EQ(announced, std::vector<std::string>{kAnimals});

    // The next pass sees no task and ends the routine.
    StepSeconds(3.25f);
    EXPECT_FALSE(tracker->isRoutineStarted());
    EXPECT_EQ(announced.size(), 1u);
}

// The dispatch stores a task flag for whatever id it is given, but a pass looks only at ids of the
// table. This flag is therefore never cleared, even with the app installed.
TEST_F(InstallTrackingTest, AppsOutsideTheTableAreNeverAwaitedAndTheirFlagIsKept) {
    auto* tracker = MakeTracker();
    Engine::SignalHub::Get<OpeningStoreSignal>().Dispatch("com.other.app");
    EXPECT_TRUE(AdvertisingInstallApps::GetTaskIsActive("com.other.app"));
    Install({"com.other.app"});
    StepSeconds(3.25f);
    EXPECT_FALSE(tracker->isRoutineStarted()) << "a pass without a table task ends the polling";
    EXPECT_TRUE(AdvertisingInstallApps::GetTaskIsActive("com.other.app"));
}

TEST_F(InstallTrackingTest, APendingTaskSurvivesARestartAndAnyStoreOpeningPollsItAgain) {
    MakeTracker();
    Engine::SignalHub::Get<OpeningStoreSignal>().Dispatch(kAbc);
    StepSeconds(1.0f);
    Restart();
    AdvertisingInstallApps::ForgetUserPrefs();
    ASSERT_TRUE(AdvertisingInstallApps::GetTaskIsActive(kAbc)) << "read back from the file";
    // Restart resets the hub and with it the listener from SetUp, so the test has to subscribe
    // again before the new tracker starts.
    announced_ = Engine::SignalHub::Get<AppInstalledSignal>().AddListener(
        [this](std::string id) { announced.push_back(id); });
    auto* tracker = MakeTracker();
    announced.clear();
    Install({kAbc});
    // The empty id names no app. The pass it starts still finds the task for kAbc left from the
    // previous run, because polling goes by the stored flags and not by the id that was sent.
    Engine::SignalHub::Get<OpeningStoreSignal>().Dispatch("");
    EXPECT_FALSE(AdvertisingInstallApps::UserPrefs().HasKey("_taskIsActive")) << "no flag for an empty id";
    EXPECT_TRUE(tracker->isRoutineStarted()) << "an empty id restarts the polling too";
    StepSeconds(3.25f);
    EXPECT_FALSE(AdvertisingInstallApps::GetTaskIsActive(kAbc));
    EXPECT_EQ(announced, std::vector<std::string>{kAbc});
}

// The tracker is disabled after its first frame, so this covers one that was already listening.
// The opening leaves no task flag behind either, so no later pass would pick it up.
TEST_F(InstallTrackingTest, ADisabledTrackerIgnoresStoreOpenings) {
    auto* tracker = MakeTracker();
    tracker->SetEnabled(false);
    Engine::SignalHub::Get<OpeningStoreSignal>().Dispatch(kNumbers);
    EXPECT_FALSE(AdvertisingInstallApps::GetTaskIsActive(kNumbers));
    EXPECT_FALSE(tracker->isRoutineStarted());
}

} // namespace
