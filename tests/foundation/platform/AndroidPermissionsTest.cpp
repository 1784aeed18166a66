/*
 * Plays through the Android permission flows on a desktop, with a fake bridge in place of the
 * system. Activating the manager sends its first request or shows a dialog, and the fake records
 * both. A test then answers with JSON text or presses the dialog button, and the reply goes by
 * name to a method on a scene object. What is checked afterwards is which requests and dialogs
 * followed and how often the success and decline events were raised. The bridge and the language
 * are process-wide, so the fixture sets them up before a manager exists and puts them back
 * afterwards.
 */
#include "foundation/platform/AndroidPermissions.h"

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/LogCapture.h"
#include "engine/core/Messages.h"
#include "engine/platform/AndroidBridge.h"
#include "engine/platform/Localization.h"
#include "foundation/platform/AndroidCheckPermission.h"

#include <gtest/gtest.h>

using namespace Engine;
using Task = AndroidPermissions::PermissionTask;

namespace {

// Scene object that the explanation dialogs answer to.
class DialogAnswers : public Behaviour {
public:
    std::vector<std::string> got;
    // Called by name when a dialog button is pressed, so it runs only if it is registered below
    // and sits on the object named in the dialog.
    void Explained(const std::string& permission) { got.push_back(permission); }
};
// Nothing reads this constant. It exists so that its initializer binds the method to its name
// before the tests need it.
[[maybe_unused]] const bool registered =
    Messages::Register<DialogAnswers>("Explained", &DialogAnswers::Explained);

// SetUp translates the title and message terms used here but not perm_message_again or
// perm_button, so tests can tell translated text from the fallback for a missing term.
Task task(std::string name, bool critical, bool withAbort = true) {
    Task t;
    t.permission = std::move(name);
    t.titleTerm = "perm_title";
    t.messageTerm = "perm_message";
    t.secondeMessageTerm = "perm_message_again";
    t.buttonTerm = "perm_button";
    t.isCritical = critical;
    if (withAbort) {
        // The event is optional, and whether it is present decides if a refusal can be explained.
        // Its listener supplies the object and method that the dialog will answer to.
        t.onAbort.emplace();
        t.onAbort->listeners.push_back({"Explainer", "Explained"});
    }
    return t;
}

class AndroidPermissionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake_ = std::make_shared<FakePermissionBridge>();
        // The fake must be in place before a manager is created, because creation already sends
        // requests or shows dialogs.
        AndroidBridge::SetPermissions(fake_);
        // A language of our own, so the dialog texts do not depend on the shipped tables.
        auto& loc = Localization::Instance();
        // Saved because the localization object is shared and would carry the test language into
        // later tests.
        previousLanguage_ = loc.currentLanguage();
        loc.AddLanguage("Testish", "tt",
                        {{"perm_title", "Allow it"}, {"perm_message", "We need it"},
                         {"quit_title", "Cannot go on"}, {"quit_message", "Open the settings"},
                         {"quit_button", "Settings"}});
        loc.SetCurrentLanguage("Testish");
        // The object's name must match the listener target set in task(), or the dialog's answer
        // finds nobody.
        explainer_ = GameObject::Create("Explainer")->AddComponent<DialogAnswers>();
    }
    void TearDown() override {
        Localization::Instance().SetCurrentLanguage(previousLanguage_);
        AndroidBridge::UseDesktop();
    }

    // Configures the manager on an inactive object, then activates it (creation).
    AndroidPermissions* Create(std::vector<Task> tasks, const char* name = "Permissions") {
        GameObject* go = GameObject::Create(name);
        // Creation acts on the configured tasks at once. On an active object it would run inside
        // AddComponent, before the fields below are filled in.
        go->SetActive(false);
        auto* m = go->AddComponent<AndroidPermissions>();
        m->permissions = std::move(tasks);
        m->c_TitleTerm = "quit_title";
        m->c_MessageTerm = "quit_message";
        m->c_ButtonTerm = "quit_button";
        m->onSuccess.runtime.Add([this] { ++successes_; });
        go->SetActive(true);
        return m;
    }

    // Declared first, so it is constructed before the other members and destroyed after them.
    App app_;
    std::shared_ptr<FakePermissionBridge> fake_;
    DialogAnswers* explainer_ = nullptr;
    int successes_ = 0;
    std::string previousLanguage_;
};

TEST_F(AndroidPermissionsTest, CreationRequestsTheCriticalOnesAndGrantedRaisesSuccess) {
    auto* m = Create({task("android.permission.CAMERA", true),
                      task("android.permission.RECORD_AUDIO", false),
                      task("android.permission.WRITE_EXTERNAL_STORAGE", true)});
    EXPECT_EQ(AndroidPermissions::instance, m);
    // The bridge knows the receiver of its answers only by object name, so the name given to
    // Create matters.
    EXPECT_EQ(fake_->hostCallbackObjectName(), "Permissions");
    ASSERT_EQ(fake_->requests.size(), 1u);
    const auto& asked = fake_->requests[0];
    // The request keeps one entry for each configured task. A task that is not critical leaves a
    // null in its place, so positions still match the task list.
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0], std::optional<std::string>("android.permission.CAMERA"));
    EXPECT_EQ(asked[1], std::nullopt); // not critical
    EXPECT_EQ(asked[2], std::optional<std::string>("android.permission.WRITE_EXTERNAL_STORAGE"));
    EXPECT_EQ(fake_->requestCallbacks[0], "permissionRequestCallbackFirst");

    LogCapture log;
    EXPECT_TRUE(fake_->Answer(R"({"result": "PERMISSION_GRANTED"})"));
    EXPECT_EQ(successes_, 1);
    EXPECT_TRUE(log.Contains("permissionRequestCallbackFirst:{\"result\""));
}

TEST_F(AndroidPermissionsTest, CriticalRefusedForGoodShowsTheQuitDialogInstead) {
    // A permission that is neither granted nor showable counts as refused for good. One such
    // critical task stops the whole request, and the dialog takes its place.
    fake_->notShowable = {"android.permission.CAMERA"};
    Create({task("android.permission.RECORD_AUDIO", false),
            task("android.permission.CAMERA", true)});
    EXPECT_TRUE(fake_->requests.empty());
    ASSERT_EQ(fake_->dialogs.size(), 1u);
    const auto& d = fake_->dialogs[0];
    EXPECT_EQ(d.title, "Cannot go on");
    // The task's second message term names the quit message; it has no translation, so the
    // quit dialog's own term is the text.
    EXPECT_EQ(d.message, "quit_message");
    EXPECT_EQ(d.button, "Settings");
    EXPECT_EQ(d.targetObject, "Permissions");
    EXPECT_EQ(d.callbackMethod, "ToQuit");
    EXPECT_EQ(d.permission, "android.permission.CAMERA");
    EXPECT_TRUE(fake_->PressDialogButton());
    // The flag is true for ToQuit and false for OpenSettingsWithoutExit, which the repeated camera
    // refusal below uses.
    EXPECT_EQ(fake_->settingsOpened, std::vector<bool>{true});
}

TEST_F(AndroidPermissionsTest, QuitDialogUsesTheTaskSecondMessageWhenItHasOne) {
    fake_->notShowable = {"android.permission.CAMERA"};
    Task t = task("android.permission.CAMERA", true);
    // With a translation available, the task's own text wins over the manager's quit_message.
    t.secondeMessageTerm = "perm_title"; // a term with a translation
    Create({t});
    ASSERT_EQ(fake_->dialogs.size(), 1u);
    EXPECT_EQ(fake_->dialogs[0].message, "Allow it");
}

TEST_F(AndroidPermissionsTest, GrantedButNotShowableIsFine) {
    fake_->notShowable = {"android.permission.CAMERA"};
    // Being granted outweighs not being showable, so the ordinary request goes out and no dialog
    // appears.
    fake_->granted = {"android.permission.CAMERA"};
    Create({task("android.permission.CAMERA", true)});
    EXPECT_TRUE(fake_->dialogs.empty());
    EXPECT_EQ(fake_->requests.size(), 1u);
}

TEST_F(AndroidPermissionsTest, AnonymousRefusalRerunsTheCheckThenGrants) {
    Create({task("android.permission.CAMERA", true)});
    // This refusal sends the manager back through its check. CAMERA is not refused for good at
    // this point, so the round ends in success without a dialog.
    fake_->Answer(R"({"result": "PERMISSION_DENIED", "rejects": [""]})");
    EXPECT_EQ(successes_, 1);
    EXPECT_TRUE(fake_->dialogs.empty());

    // The same answer after the permission was refused for good leads to the quit dialog.
    fake_->notShowable = {"android.permission.CAMERA"};
    fake_->Answer(R"({"result": "PERMISSION_DENIED", "rejects": [""]})");
    EXPECT_EQ(successes_, 1);
    ASSERT_EQ(fake_->dialogs.size(), 1u);
    EXPECT_EQ(fake_->dialogs[0].callbackMethod, "ToQuit");
}

TEST_F(AndroidPermissionsTest, RefusedCriticalTaskIsExplainedThroughItsAbortListener) {
    Create({task("android.permission.RECORD_AUDIO", false),
            task("android.permission.CAMERA", true)});
    // Three names are refused but only one dialog follows: the first has no task, the second is
    // not critical, and CAMERA is critical and has an abort event.
    fake_->Answer(R"({"result": "PERMISSION_DENIED",
                      "rejects": ["android.permission.UNKNOWN", "android.permission.RECORD_AUDIO",
                                  "android.permission.CAMERA"]})");
    EXPECT_EQ(successes_, 0);
    ASSERT_EQ(fake_->dialogs.size(), 1u);
    const auto& d = fake_->dialogs[0];
    EXPECT_EQ(d.title, "Allow it");
    EXPECT_EQ(d.message, "We need it");
    EXPECT_EQ(d.button, "perm_button"); // no translation: the term itself
    // Object and method come from the task's abort listener, not from the manager, so the button
    // press reaches the Explainer object with the permission name.
    EXPECT_EQ(d.targetObject, "Explainer");
    EXPECT_EQ(d.callbackMethod, "Explained");
    EXPECT_EQ(d.permission, "android.permission.CAMERA");
    fake_->PressDialogButton();
    EXPECT_EQ(explainer_->got, std::vector<std::string>{"android.permission.CAMERA"});
}

TEST_F(AndroidPermissionsTest, OtherAnswersCountAsGranted) {
    // The task is critical but has no abort event. The last answer below depends on that: with an
    // event, the same refusal would show a dialog and not count as success.
    Create({task("android.permission.CAMERA", true, false)});
    // Text that is not JSON, JSON of the wrong shape and a refusal without a list of names each
    // raise success exactly once.
    for (const char* answer : {"", "not json", "[1, 2]", R"({"result": "PERMISSION_DENIED"})",
                               R"({"result": "PERMISSION_DENIED", "rejects": ["android.permission.CAMERA"]})"}) {
        int before = successes_;
        fake_->Answer(answer);
        EXPECT_EQ(successes_, before + 1) << answer;
    }
    EXPECT_TRUE(fake_->dialogs.empty());
}

TEST_F(AndroidPermissionsTest, ShortConfiguredNamesAreNotFound) {
    auto* m = Create({task("CAMERA", false), task("android.permission.RECORD_AUDIO", false)});
    // The name asked for is extended to its full form, while the configured name is compared as it
    // stands. A task configured as plain CAMERA therefore matches neither spelling, and tasks need
    // the full name.
    EXPECT_EQ(m->getPermission("CAMERA"), nullptr);
    EXPECT_EQ(m->getPermission("android.permission.CAMERA"), nullptr);
    ASSERT_NE(m->getPermission("RECORD_AUDIO"), nullptr);
    EXPECT_EQ(m->getPermission("RECORD_AUDIO")->permission, "android.permission.RECORD_AUDIO");
    EXPECT_EQ(AndroidPermissions::NormalizePermissionName("CAMERA"), "android.permission.CAMERA");
    // A name that already has the prefix is left alone, so normalizing twice does no harm.
    EXPECT_EQ(AndroidPermissions::NormalizePermissionName("android.permission.X"), "android.permission.X");
}

TEST_F(AndroidPermissionsTest, ASecondManagerDisablesItself) {
    auto* first = Create({});
    LogCapture log;
    // The log capture has to exist first, since the warning is written while this object is being
    // created.
    auto* second = Create({}, "Second");
    EXPECT_EQ(AndroidPermissions::instance, first);
    EXPECT_FALSE(second->enabled());
    EXPECT_TRUE(log.Contains("AndroidPermissions already instatiate", LogLevel::Warning));
}

TEST_F(AndroidPermissionsTest, TaskWithoutAbortEventExplainsNothing) {
    auto* m = Create({task("android.permission.CAMERA", false, false)});
    LogCapture log;
    // The call names a target and a method itself, yet without an abort event on the task it ends
    // in a warning and no dialog.
    m->ShowRequestDescription("CAMERA", "Explainer", "Explained", false);
    EXPECT_TRUE(fake_->dialogs.empty());
    EXPECT_TRUE(log.Contains("Permission Task has no callback", LogLevel::Warning));
}

TEST_F(AndroidPermissionsTest, DeclineRaisesTheTaskEventByShortName) {
    Task t = task("android.permission.WRITE_EXTERNAL_STORAGE", false);
    auto* m = Create({t});
    int declined = 0;
    // The listener goes on the manager's own element, because Create was given a copy of t.
    m->permissions[0].onDecline.runtime.Add([&] { ++declined; });
    m->Decline("WRITE_EXTERNAL_STORAGE");
    // An unknown name is passed over quietly and raises no event on the other task.
    m->Decline("CAMERA"); // no such task
    EXPECT_EQ(declined, 1);
}

TEST_F(AndroidPermissionsTest, AddSuccessCallbackReplacesTheGrantedAction) {
    auto* m = Create({task("android.permission.CAMERA", true)});
    int custom = 0;
    // The manager returns itself, so calls can be chained. The new action takes the place of the
    // onSuccess event, which is why successes_ stays at 0 below.
    EXPECT_EQ(m->AddSuccessCallback([&] { ++custom; }), m);
    fake_->Answer(R"({"result": "PERMISSION_GRANTED"})");
    EXPECT_EQ(custom, 1);
    EXPECT_EQ(successes_, 0);
}

// --- storage and camera flows -----------------------------------------------------------------

class AndroidCheckPermissionTest : public AndroidPermissionsTest {
protected:
    AndroidCheckPermission* Check(AndroidPermissions* m) {
        // The component shares the manager's object because answers are addressed to that object
        // by name, and its callback methods must be found there.
        auto* c = m->gameObject()->AddComponent<AndroidCheckPermission>();
        c->m_AndroidPermissions = m;
        return c;
    }
};

TEST_F(AndroidCheckPermissionTest, StorageFlow) {
    auto* m = Create({task("android.permission.WRITE_EXTERNAL_STORAGE", false)});
    auto* c = Check(m);
    EXPECT_EQ(AndroidCheckPermission::instance, c);
    int declined = 0;
    m->permissions[0].onDecline.runtime.Add([&] { ++declined; });

    c->OnWriteExternalStorageDialog("android.permission.WRITE_EXTERNAL_STORAGE");
    // The first request is the one from creation. It is sent even though no task here is critical.
    ASSERT_EQ(fake_->requests.size(), 2u);
    EXPECT_EQ(fake_->requestCallbacks.back(), "OnWriteExternalStorageRequest");
    fake_->Answer(R"({"result": "PERMISSION_GRANTED"})");
    EXPECT_EQ(successes_, 1);
    // Unreadable answers count as refusals here, the opposite of the manager's first request,
    // where they count as granted.
    for (const char* refusal : {"", "garbage", R"({"result": "PERMISSION_DENIED"})"}) {
        fake_->Answer(refusal);
    }
    EXPECT_EQ(declined, 3);
    EXPECT_EQ(successes_, 1);
}

TEST_F(AndroidCheckPermissionTest, RepeatedCameraRefusalFallsBackToTheFirstMessage) {
    auto* m = Create({task("android.permission.CAMERA", false)});
    auto* c = Check(m);
    int repeatedDecline = 0;
    c->onRepeateCameraDecline = [&] { ++repeatedDecline; };

    c->OnCameraDialog("android.permission.CAMERA");
    EXPECT_EQ(fake_->requestCallbacks.back(), "OnCameraRequest");
    fake_->Answer(R"({"result": "PERMISSION_DENIED"})"); // declined: no task event listeners

    // This starts the second round: a dialog first, then a new request once its button is pressed.
    c->OnCameraDecline();
    ASSERT_EQ(fake_->dialogs.size(), 1u);
    EXPECT_EQ(fake_->dialogs[0].message, "We need it");
    EXPECT_EQ(fake_->dialogs[0].targetObject, "Permissions");
    EXPECT_EQ(fake_->dialogs[0].callbackMethod, "RepeateCameraRequest");
    fake_->PressDialogButton(); // asks again
    // The repeated request has a callback of its own, so a second refusal can lead to the settings
    // dialog and not to the same question again.
    EXPECT_EQ(fake_->requestCallbacks.back(), "OnRepeateCameraDecline");
    fake_->Answer(R"({"result": "PERMISSION_DENIED"})");
    ASSERT_EQ(fake_->dialogs.size(), 2u);
    // "perm_message_again" has no translation: the first message term is used as it is.
    EXPECT_EQ(fake_->dialogs[1].message, "perm_message");
    EXPECT_EQ(fake_->dialogs[1].callbackMethod, "OpenSettingsWithoutExit");
    // The hook runs in addition to the dialog, once for the repeated refusal and not for the first
    // one.
    EXPECT_EQ(repeatedDecline, 1);

    fake_->PressDialogButton(); // the request can still be shown: no settings
    EXPECT_TRUE(fake_->settingsOpened.empty());
    fake_->notShowable = {"android.permission.CAMERA"};
    // The same dialog is pressed again. Whether the settings open is decided at the press, so the
    // change made just before it takes effect.
    fake_->PressDialogButton();
    EXPECT_EQ(fake_->settingsOpened, std::vector<bool>{false});
}

TEST_F(AndroidCheckPermissionTest, RepeatedCameraRequestGrantedRunsTheGrantedAction) {
    auto* m = Create({task("android.permission.CAMERA", false)});
    auto* c = Check(m);
    // Skips the dialogs and starts at the repeated request. Its callback is named after the
    // refusal but handles a grant too, ending in the same success event as the first request.
    c->RepeateCameraRequest();
    fake_->Answer(R"({"result": "PERMISSION_GRANTED"})");
    EXPECT_EQ(successes_, 1);
    EXPECT_TRUE(fake_->dialogs.empty());
}

} // namespace
