#include "engine/platform/AndroidBridge.h"

#include "engine/core/App.h"
#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/LogCapture.h"
#include "engine/core/Messages.h"
#include "engine/io/Files.h"
#include "engine/io/Folders.h"
#include "tests/engine/platform/ScopedEnv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

using namespace Engine;

namespace {

// Receives the plug-in's answers by name, as the permission manager does.
class AnswerSink : public Behaviour {
public:
    std::vector<std::string> answers;
    void OnAnswer(const std::string& data) { answers.push_back(data); }
};
// Runs during static initialisation, before the tests. Without it the name OnAnswer could not be
// resolved to the method. The variable exists just to trigger the call, hence maybe_unused.
[[maybe_unused]] const bool registered =
    Messages::Register<AnswerSink>("OnAnswer", &AnswerSink::OnAnswer);

class AndroidBridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so it needs a writable buffer that
        // ends in them.
        std::string tmpl = (std::filesystem::temp_directory_path() / "pb-bridge-XXXXXX").string();
        root_ = mkdtemp(tmpl.data());
        Folders::UseRoot(root_);
        AndroidBridge::UseDesktop();
    }
    void TearDown() override {
        // The chosen bridges and the folder root are static and outlive the fixture, so a fake or
        // a temporary root left in place would leak into the next test.
        AndroidBridge::UseDesktop();
        Folders::Reset();
        std::filesystem::remove_all(root_);
    }
    std::string root_;
};

TEST_F(AndroidBridgeTest, DesktopGrantsEverythingAndAnswersNextFrame) {
    App app;
    GameObject* host = GameObject::Create("PermissionHost");
    auto* sink = host->AddComponent<AnswerSink>();
    auto& permissions = AndroidBridge::permissions();
    permissions.SetHostCallbackObjectName("PermissionHost");
    EXPECT_TRUE(permissions.HasPermission("android.permission.CAMERA"));
    EXPECT_TRUE(permissions.ShouldShowRequestPermission("android.permission.CAMERA"));

    // The empty second entry is accepted and does not show up among the rejects in the answer
    // below.
    permissions.GrantPermission({std::string("android.permission.CAMERA"), std::nullopt}, "OnAnswer");
    EXPECT_TRUE(sink->answers.empty()); // asynchronous, like the plug-in
    app.Step(0.016f);
    ASSERT_EQ(sink->answers.size(), 1u);
    // The text is compared whole, so even the spacing of the JSON matters here.
    EXPECT_EQ(sink->answers[0], R"({"result": "PERMISSION_GRANTED", "rejects": []})");
}

TEST_F(AndroidBridgeTest, DesktopSettingsWithExitQuitsTheApp) {
    App app;
    LogCapture log;
    AndroidBridge::permissions().OpenSettings(false);
    EXPECT_FALSE(app.quitRequested());
    // Both calls log a warning, but just the one with true asks the app to quit, which makes two
    // warnings in all.
    AndroidBridge::permissions().OpenSettings(true);
    EXPECT_TRUE(app.quitRequested());
    EXPECT_EQ(log.Count(LogLevel::Warning), 2u);
}

TEST_F(AndroidBridgeTest, DesktopShareWritesThePictureAndTextAndLogs) {
    Files::WriteAtomic(root_ + "/shot.png", std::string_view("PNGDATA"));
    LogCapture log;
    auto& share = AndroidBridge::share();
    EXPECT_TRUE(share.Share("Look at this", root_ + "/shot.png", "Subject"));
    // Each share takes the next number for both its picture and its text file, so the second does
    // not overwrite the first.
    EXPECT_TRUE(share.Share("Second", root_ + "/shot.png", ""));
    std::string dir = Folders::persistentDataPath() + "/shared";
    EXPECT_EQ(Files::List(dir), (std::vector<std::string>{"shared-1.png", "shared-1.txt",
                                                          "shared-2.png", "shared-2.txt"}));
    EXPECT_EQ(Files::ReadAllText(dir + "/shared-1.png").value_or(""), "PNGDATA");
    // A subject goes on top, followed by a blank line. With an empty subject the file holds the
    // text alone, as in shared-2.txt.
    EXPECT_EQ(Files::ReadAllText(dir + "/shared-1.txt").value_or(""), "Subject\n\nLook at this");
    EXPECT_EQ(Files::ReadAllText(dir + "/shared-2.txt").value_or(""), "Second");
    EXPECT_EQ(log.Count("Shared to", LogLevel::Info), 2u);
    // The cast needs the desktop bridge to be the current one, which SetUp ensures.
    EXPECT_EQ(static_cast<DesktopShareBridge&>(share).lastSharedPath(), dir + "/shared-2.png");

    // A missing picture still shares the text, with a warning.
    EXPECT_TRUE(share.Share("Only text", root_ + "/none.png", ""));
    EXPECT_TRUE(log.Contains("picture not found", LogLevel::Warning));
    // The number 3 is used up although no picture was copied.
    EXPECT_EQ(Files::ReadAllText(dir + "/shared-3.txt").value_or(""), "Only text");
    EXPECT_FALSE(Files::Exists(dir + "/shared-3.png"));
}

TEST_F(AndroidBridgeTest, CountryComesFromTheLocale) {
    ScopedEnv all("LC_ALL", nullptr);
    ScopedEnv address("LC_ADDRESS", nullptr);
    ScopedEnv lang("LANG", "de_AT.UTF-8");
    EXPECT_EQ(AndroidBridge::country().GetCountryCode(), "AT");
    {
        // LC_ALL wins over LANG, and the region comes back in capitals: en_gb gives GB. The
        // override ends with the block, or the C locale below would not be seen.
        ScopedEnv a("LC_ALL", "en_gb");
        EXPECT_EQ(AndroidBridge::country().GetCountryCode(), "GB");
    }
    ScopedEnv c("LANG", "C.UTF-8");
    ScopedEnv l("LANGUAGE", nullptr);
    ScopedEnv m("LC_MESSAGES", nullptr);
    EXPECT_EQ(AndroidBridge::country().GetCountryCode(), "");
    EXPECT_EQ(DesktopCountryBridge::RegionOfLocale("pt_BR@x"), "BR");
    // Latn names a script and not a region, so there is no country to return.
    EXPECT_EQ(DesktopCountryBridge::RegionOfLocale("sr_Latn"), "");
    EXPECT_EQ(DesktopCountryBridge::RegionOfLocale("en"), "");
}

TEST_F(AndroidBridgeTest, DesktopNotificationsAreLoggedAndTracked) {
    LogCapture log;
    auto& n = static_cast<DesktopNotificationBridge&>(AndroidBridge::notifications());
    n.ScheduleNotification(7, "Come back", "A new story waits", 3600, true);
    n.ScheduleNotification(8, "Other", "text", 60, false);
    EXPECT_EQ(n.scheduled().size(), 2u);
    EXPECT_TRUE(log.Contains("Come back"));
    n.CancelNotification(7);
    // An id that was never scheduled is ignored: nothing is removed and no cancel line is logged,
    // so the count below stays at 1.
    n.CancelNotification(99);
    EXPECT_EQ(n.scheduled().size(), 1u);
    EXPECT_EQ(n.scheduled().count(8), 1u);
    EXPECT_EQ(log.Count("cancelled"), 1u);
}

TEST_F(AndroidBridgeTest, DesktopCannotOpenOtherApps) {
    EXPECT_FALSE(AndroidBridge::misc().CanOpenURL("otherapp://"));
    EXPECT_FALSE(AndroidBridge::misc().OpenPackage("com.example.other"));
}

TEST_F(AndroidBridgeTest, FakesReplaceTheDesktopOnesUntilReset) {
    auto fake = std::make_shared<FakePermissionBridge>();
    // The fake grants just what is listed here, while the desktop one grants whatever it is asked
    // for in these tests.
    fake->granted = {"android.permission.CAMERA"};
    fake->notShowable = {"android.permission.RECORD_AUDIO"};
    AndroidBridge::SetPermissions(fake);
    EXPECT_TRUE(AndroidBridge::permissions().HasPermission("android.permission.CAMERA"));
    EXPECT_FALSE(AndroidBridge::permissions().HasPermission("android.permission.RECORD_AUDIO"));
    EXPECT_FALSE(AndroidBridge::permissions().ShouldShowRequestPermission("android.permission.RECORD_AUDIO"));
    AndroidBridge::permissions().ShowDialog("t", "m", "b", "Obj", "Method", "perm");
    ASSERT_EQ(fake->dialogs.size(), 1u);
    EXPECT_EQ(fake->dialogs[0].callbackMethod, "Method");

    auto misc = std::make_shared<FakeMiscBridge>();
    misc->openable = {"otherapp://"};
    AndroidBridge::SetMisc(misc);
    EXPECT_TRUE(AndroidBridge::misc().CanOpenURL("otherapp://"));
    EXPECT_EQ(misc->canOpenCalls, std::vector<std::string>{"otherapp://"});

    // Null drops the fake for this one service. The permission fake stays until UseDesktop puts
    // the desktop versions back.
    AndroidBridge::SetMisc(nullptr); // back to the desktop one
    EXPECT_FALSE(AndroidBridge::misc().CanOpenURL("otherapp://"));
    AndroidBridge::UseDesktop();
    EXPECT_TRUE(AndroidBridge::permissions().HasPermission("android.permission.RECORD_AUDIO"));
}

TEST_F(AndroidBridgeTest, FakePermissionAnswersReachTheHost) {
    App app;
    GameObject* host = GameObject::Create("Host");
    auto* sink = host->AddComponent<AnswerSink>();
    auto fake = std::make_shared<FakePermissionBridge>();
    AndroidBridge::SetPermissions(fake);
    fake->SetHostCallbackObjectName("Host");
    AndroidBridge::permissions().GrantPermission({std::string("android.permission.CAMERA")}, "OnAnswer");
    ASSERT_EQ(fake->requests.size(), 1u);
    // The fake delivers at once, with no app step in between, unlike the desktop bridge.
    EXPECT_TRUE(fake->Answer(R"({"result": "PERMISSION_DENIED", "rejects": ["android.permission.CAMERA"]})"));
    ASSERT_EQ(sink->answers.size(), 1u);
    EXPECT_NE(sink->answers[0].find("PERMISSION_DENIED"), std::string::npos);

    fake->ShowDialog("t", "m", "b", "Host", "OnAnswer", "android.permission.CAMERA");
    // Pressing the button sends the permission name given to ShowDialog to the named method, as
    // plain text and not as JSON.
    EXPECT_TRUE(fake->PressDialogButton());
    EXPECT_EQ(sink->answers.back(), "android.permission.CAMERA");
}

} // namespace
