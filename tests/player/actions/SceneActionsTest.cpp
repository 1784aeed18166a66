// The actions that move the player: change scene, scene-change hooks, replaying a scene, and
// popups opened and closed through the real scene switch.

#include "tests/player/actions/SceneActionsFixture.h"

#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "player/actions/ChangeSceneAction.h"
#include "player/components/CameraComponent.h"
#include "player/switch/PopupCanvas.h"
#include "player/switch/PopupCanvasFactory.h"
#include "player/actions/CustomCompleteAction.h"
#include "player/actions/PopupCompleteAction.h"
#include "player/popups/BasePopup.h"
#include "player/popups/CustomPopup.h"

using namespace sceneactions;

namespace {

using Actions::PopupAction;
using Strings = std::vector<std::string>;

// ---- change scene ------------------------------------------------------------------------

TEST_F(SceneActionsTest, ChangeSceneGoesWhereItsSceneSays) {
    // One book per case, each opened on page 3 before the action runs.
    struct Case {
        int scene;
        int current;  // afterwards
        int popup;    // open afterwards, -1 for none
    };
    // -1 names no scene and 42 none that exists, so both go on to the next page, 3 to 4. 5 and 1
    // are reached directly. 7 is a popup, which opens over the page, so the current scene stays 3.
    for (const Case& c : {Case{-1, 4, -1}, Case{42, 4, -1}, Case{5, 5, -1}, Case{7, 3, 7}, Case{1, 1, -1}}) {
        SCOPED_TRACE(c.scene);
        // All three exits are wired to the recorder so that a stray one would show up in the
        // notes.
        ASSERT_TRUE(Open(Root({ActionTable("ChangeScene", 3001, {"scene", c.scene, "relations",
                                                                   Exits(9001, {"Start", "Complete", "Stop"})})}),
                         "change-" + std::to_string(c.scene)));
        A(3001)->Start();
        Settle();
        EXPECT_EQ(Current(), c.current);
        Scene* popup = player_->GetCurrentPopup();
        EXPECT_EQ(popup ? popup->id : -1, c.popup);
        EXPECT_EQ(Notes(), Strings{});  // no exit, not even "Start"
        bool unloaded = false;
        // Unloading takes several frames and its callback writes to a local, so the loop waits for
        // it before the variable goes out of scope and the next book is opened.
        player_->Unload([&] { unloaded = true; });
        ASSERT_TRUE(StepUntil([&] { return unloaded; }, 600));
    }
}

TEST_F(SceneActionsTest, ChangeSceneStartedDuringASwitchActsWhenItHasEnded) {
    ASSERT_TRUE(Open(Root({ActionTable("ChangeScene", 3001, {"scene", 5})})));
    // Page 1 is scene 4. The call returns with the switch still running, which is the state the
    // action has to meet.
    player_->SwitchToPage(1);
    ASSERT_TRUE(player_->loading);
    A(3001)->Start();
    // Refused while the switch runs, the move would be lost; it waits instead.
    Settle();
    EXPECT_EQ(Current(), 5);
    EXPECT_LT(IndexOf("start:4"), IndexOf("start:5"));
    // One switch to 4 and one to 5: the waiting move neither replaces the running switch nor is
    // dropped.
    EXPECT_EQ(Count("switched"), 2);
}

TEST_F(SceneActionsTest, ChangeSceneWaitsForTheBookToTurnAndGivesUpWhenTheBookGoes) {
    auto* templ = Track(Engine::GameObject::Create("Book template"));
    templ->AddComponent<FakeBook>();
    templ->SetActive(false);
    // Set before Open, because the "3d" book takes its flip book from this template while loading.
    player_->setup.flipBookTemplate = templ;
    const Value root = Root({ActionTable("ChangeScene", 3001, {"scene", 5})}, {}, {}, "3d");
    ASSERT_TRUE(Open(root));
    auto* book = dynamic_cast<FakeBook*>(player_->flipBook());
    ASSERT_TRUE(book);

    // While the book turns a page the move waits; it goes once the book is still.
    book->turning = true;
    A(3001)->Start();
    // A full second, so that a move which is merely slow is not mistaken for one that waits.
    StepSeconds(1.0f);
    EXPECT_EQ(Current(), 3);
    book->turning = false;
    Settle();
    EXPECT_EQ(Current(), 5);

    // Still waiting when the book is unloaded: the wait ends there, and a book loaded after
    // it is left alone.
    player_->SwitchToPage(0);
    Settle();
    book = dynamic_cast<FakeBook*>(player_->flipBook());
    ASSERT_TRUE(book);
    book->turning = true;
    A(3001)->Start();
    // A few frames let the action settle into its wait before the book is taken away.
    Step(3);
    bool unloaded = false;
    player_->Unload([&] { unloaded = true; });
    ASSERT_TRUE(StepUntil([&] { return unloaded; }, 600));
    ASSERT_TRUE(LoadBook(WriteBook("again", root)));
    Settle();
    // Cleared after the load has settled, so that its own switch to the main menu is not counted
    // below.
    Events().clear();
    StepSeconds(1.0f);
    // Page 0 is not opened this time, so a leftover move from the old book would show as scene 5
    // here.
    EXPECT_EQ(Current(), 1);  // the main menu the load opens
    EXPECT_EQ(Count("switched"), 0);
    EXPECT_EQ(log_->Count(Engine::LogLevel::Error), 0u);
}

// ---- scene-change hooks ------------------------------------------------------------------

TEST_F(SceneActionsTest, SceneActionFiresOnTheSwitchesItNames) {
    // Both hooks sit on the HUD and not on a page, so they are there for each of the switches
    // below. 2001 names no scene and 2002 names scene 5.
    ASSERT_TRUE(Open(Root({}, {ActionTable("SceneAction", 2001, {"relations", Exits(9001, {"Start"})}),
                               ActionTable("SceneAction", 2002, {"scene", 5, "relations", Exits(9002, {"Start"})})})));
    // Starting it fires nothing.
    A(2001)->Start();
    // For this type a start is not the trigger, the switch is; the notes must still be empty.
    A(2002)->Start();
    EXPECT_EQ(Notes(), Strings{});
    player_->SwitchToPage(1);
    Settle();
    player_->SwitchToPage(2);
    Settle();
    player_->SwitchToPage(3);
    Settle();
    // Pages 1, 2 and 3 are scenes 4, 5 and 6. 2001 fires for all three, 2002 for scene 5 alone,
    // and there the two fire in the order of the scene's actions.
    EXPECT_EQ(Notes(), (Strings{"9001:Start", "9001:Start", "9002:Start", "9001:Start"}));
}

// ---- reset scene -------------------------------------------------------------------------

TEST_F(SceneActionsTest, ResetSceneReplaysTheSceneAfterTheChainHasEnded) {
    ASSERT_TRUE(Open(Root({ActionTable("ResetScene", 3001, {"relations", Exits(9001, {"Start", "Complete"})})})));
    A(3001)->Start();
    // Not inside the chain that started it.
    EXPECT_FALSE(player_->loading);
    // IndexOf gives -1 for an event that was not noted, so the scene has not been reset yet.
    EXPECT_EQ(IndexOf("reset:3"), -1);
    // Two frames later the replay is under way as a scene switch, with "loading" set like any
    // other.
    Step(2);
    EXPECT_TRUE(player_->loading);
    Settle();
    EXPECT_EQ(Current(), 3);
    EXPECT_LT(IndexOf("reset:3"), IndexOf("start:3"));
    // The scene is reset first and then started a single time, and the player ends on the page it
    // was on.
    EXPECT_EQ(Count("start:3"), 1);
    EXPECT_EQ(Notes(), Strings{});
}

// ---- popups ------------------------------------------------------------------------------

class PopupActionsTest : public SceneActionsTest {
protected:
    // The HUD has to exist before the book is opened, since the button for popup 7 is looked up in
    // it right afterwards. Recorder 9001 takes the exits of the opener, 9002 those of 7001 and
    // 7002, and 9003 those of 7003. The pointers kept here belong to the loaded book and the HUD,
    // so they hold for one test.
    void SetUp() override {
        SceneActionsTest::SetUp();
        hud = MakeHud();
        ASSERT_TRUE(Open(Root({ActionTable("Popup", 3001, {"scene", 7, "relations",
                                                           Exits(9001, {"Start", "Complete", "Stop", "Close"})})},
                              {},
                              {ActionTable("PopupComplete", 7001, {"relations", Exits(9002, {"Start", "Complete"})}),
                               ActionTable("CustomComplete", 7002, {"relations", Exits(9002, {"Complete"})}),
                               ActionTable("CustomComplete", 7003, {"relations", Exits(9003, {"Complete"})})})));
        opener = As<PopupAction>(3001);
        ASSERT_TRUE(opener);
        popupScene = SceneById(7);
        ASSERT_TRUE(popupScene);
        button = hud->popupButtons ? hud->popupButtons->Get(7) : nullptr;
        ASSERT_TRUE(button);
    }
    // Opens the popup and drops the events so far, so that later notes leave out the opener's
    // "Start". A failed ASSERT in here returns from this helper and does not end the calling test.
    void OpenPopup() {
        opener->Start();
        Settle();
        ASSERT_EQ(player_->GetCurrentPopup(), popupScene);
        Events().clear();
    }
    // Null if the scene's popup is of a class not derived from BasePopup.
    Popups::BasePopup* Popup() { return dynamic_cast<Popups::BasePopup*>(popupScene->popup.Get()); }

    HUD* hud = nullptr;
    PopupAction* opener = nullptr;
    Scene* popupScene = nullptr;
    UI::PopupButton* button = nullptr;
};

// The popup object is made when the book loads, without being opened: it sits on the scene's own
// game object and points back to that scene.
TEST_F(PopupActionsTest, TheCustomPopupKindMakesItsClass) {
    ASSERT_TRUE(Popup());
    EXPECT_TRUE(dynamic_cast<Popups::CustomPopup*>(Popup()));
    EXPECT_EQ(Popup()->scene.Get(), popupScene);
    EXPECT_EQ(Popup()->gameObject(), popupScene->gameObject());
}

TEST_F(PopupActionsTest, StartOpensThePopupOverThePage) {
    opener->Start();
    // Checked before any frame has passed: "Start" fires, the action turns active and the project
    // remembers it as the current popup action, all inside the call. The popup itself is looked
    // for after Settle.
    EXPECT_EQ(Notes(), Strings{"9001:Start"});
    EXPECT_TRUE(opener->isActive);
    EXPECT_EQ(player_->project()->currentPopupAction.lock().get(), opener);
    Settle();
    EXPECT_EQ(player_->GetCurrentPopup(), popupScene);
    EXPECT_EQ(Current(), 3);
    // The page stays the current scene and is paused beneath the popup.
    EXPECT_TRUE(SceneById(3)->IsPaused());
    EXPECT_FALSE(button->Disabled());
}

TEST_F(PopupActionsTest, ClosingThroughThePopupCompleteAction) {
    struct Case {
        const char* entry;
        Strings notes;
        bool passed;
    };
    // "Complete" and "Close" on the popup's action arrive at the opener as "Complete" or "Stop",
    // followed in both cases by "Close". Only the completed one marks the button as passed.
    for (const Case& c : {Case{"Complete", {"9001:Complete", "9001:Close"}, true},
                          Case{"Close", {"9001:Stop", "9001:Close"}, false}}) {
        SCOPED_TRACE(c.entry);
        // The first round leaves the button passed, which would hide the result of the second.
        button->SetPassed(false);
        OpenPopup();
        A(7001)->InvokeMethod(c.entry);
        Settle();
        EXPECT_FALSE(player_->GetCurrentPopup());
        EXPECT_FALSE(popupScene->gameObject()->activeSelf());
        EXPECT_FALSE(SceneById(3)->IsPaused());
        EXPECT_EQ(Notes(), c.notes);
        EXPECT_EQ(button->Passed(), c.passed);
        // Complete ends the action's activity; a stop leaves it set.
        EXPECT_EQ(opener->isActive, !c.passed);
        // After a stop the opener is still active, so it is reset before the popup is opened
        // again.
        opener->ResetAction();
    }
    // Its other entry points are the base's: "Start" fires "Start" and closes nothing.
    OpenPopup();
    A(7001)->InvokeMethod("Start");
    Settle();
    EXPECT_EQ(player_->GetCurrentPopup(), popupScene);
    EXPECT_EQ(Notes(), Strings{"9002:Start"});
}

TEST_F(PopupActionsTest, ResettingTheOpenerClosesItsPopupWithoutAClose) {
    OpenPopup();
    opener->ResetAction();
    // The activity and the project's weak reference to the opener are cleared within the reset;
    // that the popup has gone is checked once the frames have run.
    EXPECT_FALSE(opener->isActive);
    EXPECT_FALSE(player_->project()->currentPopupAction.lock());
    Settle();
    EXPECT_FALSE(player_->GetCurrentPopup());
    // A reset differs from both ways of closing above: not even "Close" is fired.
    EXPECT_EQ(Notes(), Strings{});
    EXPECT_FALSE(button->Passed());
}

TEST_F(PopupActionsTest, AWonGameCompletesTheFirstActiveCustomCompleteElseClosesAsCompleted) {
    OpenPopup();
    // Started in reverse on purpose: 7002 stands before 7003 in the scene, so it is the one to
    // complete although it was started last.
    A(7003)->Start();
    A(7002)->Start();
    // Two active: only the first in the scene's order completes, and the popup stays.
    Popup()->PopupComplete();
    Settle();
    EXPECT_EQ(player_->GetCurrentPopup(), popupScene);
    EXPECT_EQ(Notes(), Strings{"9002:Complete"});

    // None active (a stop clears them): the popup closes as completed.
    A(7002)->Stop();
    A(7003)->Stop();
    // Removes the "9002:Complete" of the first part, leaving just what the second win causes.
    Events().clear();
    Popup()->PopupComplete();
    Settle();
    EXPECT_FALSE(player_->GetCurrentPopup());
    EXPECT_EQ(Notes(), (Strings{"9001:Complete", "9001:Close"}));
    EXPECT_TRUE(button->Passed());

    // With no popup open it changes nothing.
    Events().clear();
    // The popup object outlives its closing, so the call can still reach it here.
    Popup()->PopupComplete();
    Settle();
    EXPECT_EQ(Notes(), Strings{});
}

TEST_F(PopupActionsTest, AnIdThatNamesNoPopupOpensNothing) {
    // -1 and 99 match no scene in the book, while 4 is a page and not a popup.
    for (int id : {-1, 4, 99}) {
        SCOPED_TRACE(id);
        auto other = ActionFactory::Create("Popup");
        // An action made straight from the factory has no owner, so player, project and scene are
        // filled in by hand before Initialize. The project is also what leads its relation to
        // recorder 9001.
        other->player = player_;
        other->project = player_->project();
        other->scene = SceneById(3);
        other->Initialize(Value::Map({"scene", id, "relations", Exits(9001, {"Start"})}).AsMap());
        other->Start();
        Settle();
        EXPECT_FALSE(player_->GetCurrentPopup());
        // The "Start" exit does not depend on the popup being found.
        EXPECT_EQ(Notes(), Strings{"9001:Start"});
        Events().clear();
    }
}

}  // namespace

namespace {

using Strings = std::vector<std::string>;

// A popup with a camera of its own slides in and out, drawing the player's popup canvases
// while it shows.
TEST_F(SceneActionsTest, APopupWithACameraShowsOnThePopupCanvasesUntilItCloses) {
    // Created before the book is opened; the player's setup refers to it from then on, as the next
    // line checks.
    PopupCanvas* canvases = PopupCanvasFactory::Create(player_);
    ASSERT_EQ(player_->setup.popupCanvas.Get(), canvases);
    Value root = Root({ActionTable("Popup", 3001, {"scene", 7, "relations", Exits(9001, {"Complete", "Close"})})}, {},
                      {ActionTable("PopupComplete", 7001)});
    // Index 6 is scene 7. Its node list is replaced by a single node with a camera component,
    // which gives the popup the camera of its own that this test is about.
    root.AsMap()->Get("scenes").AsList()->at(6).AsMap()->Set(
        Value("nodes"), Value::List({Value::Map({"id", 71, "name", "Camera", "components",
                                                 Value::Map({"camera", Value::NewMap()})})}));
    ASSERT_TRUE(Open(root));
    Scene* popup = SceneById(7);
    ASSERT_TRUE(popup && popup->sceneCamera);
    Engine::Camera* camera = popup->sceneCamera->renderCamera.Get();
    ASSERT_TRUE(camera);
    auto* canvas = static_cast<Engine::Canvas*>(canvases->canvas.Get());
    auto* fadeCanvas = static_cast<Engine::Canvas*>(canvases->fadeCanvas.Get());
    auto* fade = static_cast<Engine::CanvasGroup*>(canvases->fade.Get());

    A(3001)->Start();
    Settle();
    ASSERT_EQ(player_->GetCurrentPopup(), popup);
    EXPECT_TRUE(canvases->gameObject()->activeSelf());
    EXPECT_TRUE(fadeCanvas->gameObject()->activeSelf());
    // Both canvases, the popup's and the fade's, draw through the popup's camera, and the fade has
    // reached full strength.
    EXPECT_EQ(canvas->worldCamera(), camera);
    EXPECT_EQ(fadeCanvas->worldCamera(), camera);
    EXPECT_FLOAT_EQ(fade->alpha(), 1.0f);

    // The opener's relations leave out "Start" here, so the notes are still empty at this point
    // without being cleared.
    A(7001)->InvokeMethod("Complete");
    // The slide out takes a while: the action completes when it has ended.
    EXPECT_EQ(Notes(), Strings{});
    Settle();
    EXPECT_FALSE(player_->GetCurrentPopup());
    EXPECT_EQ(Notes(), (Strings{"9001:Complete", "9001:Close"}));
    EXPECT_FALSE(canvases->gameObject()->activeSelf());
    EXPECT_FALSE(fadeCanvas->gameObject()->activeSelf());
    // Closing undoes the whole setup: both objects are inactive, the camera is let go and the fade
    // is back at 0.
    EXPECT_FALSE(canvas->worldCamera());
    EXPECT_FLOAT_EQ(fade->alpha(), 0.0f);
}

}  // namespace
