/*
 * Checks how a fade action hides, shows and toggles nodes, and when its outputs fire. A test
 * builds a small scene, drives the action by direct calls and fixed frame steps, then compares
 * node visibility, opacity and the probe journal. Building again points the shared project at a
 * new book, so nodes and actions have to be looked up again afterwards. Opacity moves during the
 * fade, while the visible flag drops only when a hide has ended.
 */
#include "player/actions/HideShowAction.h"

#include "tests/player/actions/FlowTestSupport.h"

using namespace flowtest;
using ZozuVeradi::Actions::HideShowAction;

namespace {

class HideShowActionTest : public FlowTest {
protected:
    // HideShow 1 on the given nodes (20, 21 exist); Start -> 2, Complete -> 3, Stop -> 4.
    HideShowAction* Action(const char* type, float seconds, std::initializer_list<Value> objects,
                           std::initializer_list<Value> extra = {}) {
        // Each output goes to a probe of its own, so the journal tells them apart: "start 2" is
        // Start, "start 3" Complete, "start 4" Stop.
        Value a = Table("HideShow", 1, {Rel(2, "Start", "Start"), Rel(3, "Start", "Complete"), Rel(4, "Start", "Stop")},
                        extra);
        a.AsMap()->Set("action_type", type);
        a.AsMap()->Set("time", seconds);
        a.AsMap()->Set("objects", Value::List(objects));
        scene = Build1({a, ProbeTable(2), ProbeTable(3), ProbeTable(4)}, {NodeTable(20), NodeTable(21)});
        // Drops what building the scene may have written, so that a test's first Take holds only
        // its own calls.
        Take();
        return Get<HideShowAction>(1);
    }

    Node* N(int id) { return project->GetNode(id); }

    Scene* scene = nullptr;
};

}  // namespace

TEST_F(HideShowActionTest, ReadsTheActionType) {
    struct Case {
        const char* text;
        HideShowAction::ActionType type;
    };
    // "Show" with a capital is not recognised and falls back to Hide: the match is case-sensitive.
    for (const Case& c : {Case{"hide", HideShowAction::ActionType::Hide}, Case{"show", HideShowAction::ActionType::Show},
                          Case{"hideAndShow", HideShowAction::ActionType::Toggle},
                          Case{"Show", HideShowAction::ActionType::Hide}}) {
        EXPECT_EQ(Action(c.text, 1, {20})->actionType, c.type) << c.text;
    }
    // Cloned from "show" because Hide is also the fallback, so a copy that lost its type could go
    // unnoticed with "hide".
    auto copy = std::static_pointer_cast<HideShowAction>(Action("show", 1, {20})->Clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->actionType, HideShowAction::ActionType::Show);
}

// Start raises a time of 0 to kMinimumTime, so even this hide runs as a fade: the node is still
// visible right after Start and goes in the following frames.
TEST_F(HideShowActionTest, ZeroTimeHideFadesInOneFrameThenHides) {
    HideShowAction* a = Action("hide", 0, {20});
    a->Start();
    EXPECT_EQ(Take(), (std::vector<std::string>{"start 2"}));
    EXPECT_FLOAT_EQ(a->time, HideShowAction::kMinimumTime);
    EXPECT_TRUE(a->isPlaying);
    EXPECT_TRUE(N(20)->visible);
    Frames(2, 0.02f);
    EXPECT_FALSE(N(20)->visible);
    EXPECT_FLOAT_EQ(N(20)->opacity, 0.0f);
    EXPECT_FALSE(a->isPlaying);
    EXPECT_EQ(Take(), (std::vector<std::string>{"start 3"}));
}

// Awake hides at once only while the time is 0. The first start raises the time and ResetAction
// does not bring the 0 back, so a second Awake does nothing.
TEST_F(HideShowActionTest, AutostartedZeroTimeHideHidesAtAwakeOnlyTheFirstTime) {
    HideShowAction* a = Action("hide", 0, {20}, {"autostart", true});
    a->Awake();
    EXPECT_FALSE(N(20)->visible);
    // Shown again by hand, so that the next check proves the started fade hides the node too.
    N(20)->SetVisible(true);
    a->AutoStart();
    Frames(2, 0.02f);
    EXPECT_FALSE(N(20)->visible);
    // Second showing: the time is 1/60 s by now, so awake leaves the node alone.
    N(20)->SetVisible(true);
    // The first fade left the opacity at 0, so it is restored along with the visible flag.
    N(20)->SetOpacity(1.0f);
    a->ResetAction();
    a->Awake();
    EXPECT_TRUE(N(20)->visible);
    a->AutoStart();
    Frames(2, 0.02f);
    EXPECT_FALSE(N(20)->visible);
}

// Of the three parent types only Component holds back the hide at awake; inside a Group or a
// Tunnel it acts as it would directly in a scene.
TEST_F(HideShowActionTest, InsideAComponentTheAutostartedHideWaitsForTheComponent) {
    struct Case {
        const char* parentType;
        bool visibleAfterAwake;
    };
    for (const Case& c : {Case{"Component", true}, Case{"Group", false}, Case{"Tunnel", false}}) {
        Value hide = Table("HideShow", 1, {}, {"action_type", "hide", "time", 0, "autostart", true, "objects",
                                              Value::List({20})});
        Value parent = Table(c.parentType, 5);
        parent.AsMap()->Set("actions", Value::List({hide}));
        Build1({parent}, {NodeTable(20)});
        HideShowAction* a = Get<HideShowAction>(1);
        ASSERT_NE(a, nullptr);
        a->Awake();
        EXPECT_EQ(N(20)->visible, c.visibleAfterAwake) << c.parentType;
    }
}

TEST_F(HideShowActionTest, AutostartedToggleFlipsAtAwake) {
    HideShowAction* a = Action("hideAndShow", 0, {20, 21}, {"autostart", true});
    N(21)->SetVisible(false);
    a->Awake();
    EXPECT_FALSE(N(20)->visible);
    EXPECT_TRUE(N(21)->visible);
    // Show and timed actions do nothing at awake.
    a = Action("show", 0, {20}, {"autostart", true});
    // Hidden by hand first, so a show that acted at awake would be seen.
    N(20)->SetVisible(false);
    a->Awake();
    EXPECT_FALSE(N(20)->visible);
    a = Action("hide", 1, {20}, {"autostart", true});
    a->Awake();
    EXPECT_TRUE(N(20)->visible);
}

// Opacity above one half counts as shown: 0.6 fades out to 0, while exactly 0.5 fades in to 1.
TEST_F(HideShowActionTest, ToggleGoesByTheCurrentOpacity) {
    struct Case {
        float opacity;
        float end;
        bool visible;
    };
    for (const Case& c : {Case{0.6f, 0.0f, false}, Case{0.5f, 1.0f, true}}) {
        HideShowAction* a = Action("hideAndShow", 0.5f, {20});
        N(20)->SetOpacity(c.opacity);
        a->Start();
        // After 0.3 s of the 0.5 s fade the node is visible in either direction; four more frames
        // bring the total to 0.7 s, past the end.
        Frames(3, 0.1f);
        EXPECT_TRUE(N(20)->visible);
        Frames(4, 0.1f);
        EXPECT_FLOAT_EQ(N(20)->opacity, c.end) << c.opacity;
        EXPECT_EQ(N(20)->visible, c.visible) << c.opacity;
    }
}

// The hidden node still has full opacity, so the show has to drop it to 0 first or there would be
// nothing to fade.
TEST_F(HideShowActionTest, ShowOnAHiddenNodeStartsFromZero) {
    HideShowAction* a = Action("show", 1, {20});
    N(20)->SetVisible(false);
    a->Start();
    EXPECT_TRUE(N(20)->visible);
    EXPECT_LT(N(20)->opacity, 0.01f);
    Frames(5, 0.1f);
    EXPECT_GT(N(20)->opacity, 0.2f);
    EXPECT_LT(N(20)->opacity, 0.8f);
    Frames(7, 0.1f);
    EXPECT_FLOAT_EQ(N(20)->opacity, 1.0f);
    EXPECT_EQ(P(3)->starts, 1);
}

// Complete belongs to the action, not to each target: none after 0.9 s, one after 1.2 s, and still
// one a second later.
TEST_F(HideShowActionTest, TwoTargetsCompleteOnceAfterBoth) {
    HideShowAction* a = Action("hide", 1, {20, 21});
    a->Start();
    Frames(9, 0.1f);
    EXPECT_EQ(P(3)->starts, 0);
    Frames(3, 0.1f);
    EXPECT_EQ(P(3)->starts, 1);
    EXPECT_FALSE(N(20)->visible);
    EXPECT_FALSE(N(21)->visible);
    Frames(10, 0.1f);
    EXPECT_EQ(P(3)->starts, 1);
}

TEST_F(HideShowActionTest, StopFiresOnlyDuringAFade) {
    HideShowAction* a = Action("hide", 1, {20});
    a->Stop();
    EXPECT_TRUE(Take().empty());
    a->Start();
    Frames(5, 0.1f);
    const float reached = N(20)->opacity;
    // "Off" ends the fade by name and fires Stop, whereas the Stop call before any start fired
    // nothing.
    a->InvokeMethod("Off");
    EXPECT_EQ(Take(), (std::vector<std::string>{"start 2", "start 4"}));
    EXPECT_FALSE(a->isPlaying);
    Frames(10, 0.1f);
    // Stopped nodes keep the opacity they reached and never complete.
    EXPECT_FLOAT_EQ(N(20)->opacity, reached);
    EXPECT_TRUE(N(20)->visible);
    EXPECT_EQ(P(3)->starts, 0);
}

// The start is accepted during the pause, but two seconds of frames leave the opacity at 1. The
// full second of fading is still to run afterwards.
TEST_F(HideShowActionTest, PausedSceneHoldsTheFade) {
    HideShowAction* a = Action("hide", 1, {20});
    scene->SetIsPaused(true);
    a->Start();
    Frames(20, 0.1f);
    EXPECT_FLOAT_EQ(N(20)->opacity, 1.0f);
    scene->SetIsPaused(false);
    Frames(12, 0.1f);
    EXPECT_FALSE(N(20)->visible);
    EXPECT_EQ(P(3)->starts, 1);
}

TEST_F(HideShowActionTest, WithoutTargetsCompletesAtOnce) {
    // "objects" naming nothing: a timed action must still complete.
    HideShowAction* a = Action("hide", 1, {77});
    a->Start();
    // Both outputs fire inside Start itself; no frame has run yet.
    EXPECT_EQ(Take(), (std::vector<std::string>{"start 2", "start 3"}));
}

// The show takes over node 20 at 0.3 s. The frames go on to 1.8 s, well past the 1 s at which the
// hide would have ended, so a surviving hide would fire probe 3 and hide the node.
TEST_F(HideShowActionTest, NewStartOnTheSameNodeEndsTheOtherFade) {
    Value hide = Table("HideShow", 1, {Rel(3, "Start", "Complete")},
                       {"action_type", "hide", "time", 1, "objects", Value::List({20})});
    Value show = Table("HideShow", 5, {Rel(6, "Start", "Complete")},
                       {"action_type", "show", "time", 0.5f, "objects", Value::List({20})});
    Build1({hide, show, ProbeTable(3), ProbeTable(6)}, {NodeTable(20)});
    Get<HideShowAction>(1)->Start();
    Frames(3, 0.1f);
    Get<HideShowAction>(5)->Start();
    Frames(15, 0.1f);
    EXPECT_EQ(P(3)->starts, 0);
    EXPECT_EQ(P(6)->starts, 1);
    EXPECT_TRUE(N(20)->visible);
    EXPECT_FLOAT_EQ(N(20)->opacity, 1.0f);
}
