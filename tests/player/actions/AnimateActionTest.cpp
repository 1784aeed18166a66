/*
 * Drives one animate action on a node's frame animation and checks which frames it shows, in what
 * order and for how long, and which of its exits fire. Each test calls Make, which builds a fresh
 * scene and replaces the shared scene and animation members, then starts or stops the action and
 * steps the app by hand. Frames are read straight from the component, while exits come from the
 * probes' journal, which is emptied on each reading. The keys count frames from 1 and the
 * component from 0, so "from" 2 shows frame 1.
 */
#include "player/actions/AnimateAction.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "player/components/FrameAnimationComponent.h"
#include "tests/player/actions/FlowTestSupport.h"

using namespace flowtest;
using Engine::Vector3;
using ZozuVeradi::Actions::AnimateAction;
using ZozuVeradi::Components::FrameAnimationComponent;

namespace {

// `count` frames, frame i a triangle at x = i.
Value FrameList(int count) {
    Value list = Value::NewList();
    for (int i = 0; i < count; ++i) {
        const float x = static_cast<float>(i);
        list.AsList()->push_back(Value::Map({"vertices", Value::TypedArray(std::vector<Vector3>{{x, 0, 0}, {x + 1, 0, 0}, {x, 1, 0}}),
                                             "indices", Value::List({Value::TypedArray(std::vector<int32_t>{0, 1, 2})})}));
    }
    return list;
}

// Make must succeed before the other helpers are used: ActionTweensRun reads the scene it sets,
// and Exits relies on the probe ids it wires up.
class AnimateActionTest : public FlowTest {
protected:
    // Animate action 1 on node 20, whose frame animation has `frames` frames (none: no
    // component); its exits Start, Complete and Stop run probes 2, 3 and 4.
    AnimateAction* Make(int frames, const std::vector<Value>& keys) {
        Value a = Table("Animate", 1, {Rel(2, "Start", "Start"), Rel(3, "Start", "Complete"), Rel(4, "Start", "Stop")});
        a.AsMap()->Set("object", 20);
        // The keys are a flat list of name and value in turn; a name left without a value at the
        // end is ignored.
        for (std::size_t i = 0; i + 1 < keys.size(); i += 2) a.AsMap()->Set(keys[i], keys[i + 1]);
        Value components = Value::NewMap();
        // With 0 frames the node exists but has no animation, so `animation` stays empty and
        // Frame() gives -2.
        if (frames > 0) components.AsMap()->Set("frame_animation", Value::Map({"frames", FrameList(frames)}));
        scene = Build1({a, ProbeTable(2), ProbeTable(3), ProbeTable(4)}, {NodeTable(20, {"components", components})});
        if (!scene) return nullptr;
        animation = project->GetNode(20)->Get<FrameAnimationComponent>();
        // Drops whatever the probes noted during the build, so the first Exits() of a test holds
        // only what the test caused.
        Take();
        return Get<AnimateAction>(1);
    }

    // -2 stands for "no animation" and cannot be mistaken for a frame index. The reference also
    // turns empty when the component is destroyed.
    int Frame() const { return animation ? animation.Get()->currentFrame : -2; }

    // The frames shown while stepping (each change once), starting with the one shown now.
    std::vector<int> Watch(int steps, float dt) {
        // Sampled once after each step, so a frame that comes and goes within one step is not
        // seen, and two passes meeting on the same frame show it once.
        std::vector<int> seen{Frame()};
        for (int i = 0; i < steps; ++i) {
            app.Step(dt);
            if (Frame() != seen.back()) seen.push_back(Frame());
        }
        return seen;
    }

    // The exits fired since the last call: "Start", "Complete", "Stop".
    std::vector<std::string> Exits() {
        std::vector<std::string> out;
        for (const std::string& call : Take()) {
            // An entry reads "start 3": dropping its first 6 characters leaves the probe id, which
            // indexes this table and gives "Complete". The first two names are blank because the
            // probes' ids begin at 2.
            static const char* names[] = {"", "", "Start", "Complete", "Stop"};
            out.push_back(names[std::stoi(call.substr(6))]);
        }
        return out;
    }

    // Looks only for tweens carrying this scene's tag, so tweens outside the scene do not count.
    bool ActionTweensRun() const { return Tween::IsRunning(Tween::TagList{scene->tweenSceneTag}); }

    Scene* scene = nullptr;
    // Held weakly: a test destroys the node under a running animation.
    Engine::Ref<FrameAnimationComponent> animation;
};

using Shown = std::vector<int>;
using Names = std::vector<std::string>;

}  // namespace

TEST_F(AnimateActionTest, ReadsItsKeys) {
    AnimateAction* a = Make(3, {"interval", 2, "loop", true, "pingpong", true, "random", true, "sequence", true,
                                "from", -3, "to", 0});
    ASSERT_NE(a, nullptr);
    EXPECT_FLOAT_EQ(a->interval, 2.0f);
    EXPECT_TRUE(a->loop && a->pingPong && a->isRandom && a->isSequence);
    EXPECT_EQ(a->fromFrame, 1) << "raised to at least 1";
    EXPECT_EQ(a->toFrame, 1);
    a = Make(3, {});
    EXPECT_FLOAT_EQ(a->interval, 0.1f);
    EXPECT_FALSE(a->loop || a->pingPong || a->isRandom || a->isSequence);
    // Without "from" and "to" both fields read 1 after loading, yet a run then covers every frame,
    // as the "every frame" case below shows. The values alone do not mean a run of one frame.
    EXPECT_EQ(a->fromFrame, 1);
    EXPECT_EQ(a->toFrame, 1);
}

TEST_F(AnimateActionTest, RunsPlayTheirFramesAndEndOnTheirCompletionFrame) {
    struct Case {
        const char* what;
        int frames;
        std::vector<Value> keys;
        // Steps of 0.05 s until "Complete" at the latest, and the steps before which it must not.
        int latest;
        int earliest;
        Shown shown;
    };
    // The earliest step is the number of frame changes times "time", divided by 0.05 s. From 2 to
    // 4 has 2 changes of 0.5 s, so 1 s or 20 steps; forth and back doubles that to 40. "to" 9 is
    // cut to 5, leaving 3 changes of 0.1 s, so 6 steps.
    const Case cases[] = {
        // 0.1 s a frame, frames 0 to 4 within 0.4 s, then the first frame.
        {"every frame", 5, {"time", 0.1f}, 10, 8, {0, 1, 2, 3, 4, 0}},
        {"from 2 to 4", 5, {"time", 0.5f, "from", 2, "to", 4}, 22, 20, {1, 2, 3}},
        {"from 2 to 4 and back", 5, {"time", 0.5f, "from", 2, "to", 4, "pingpong", true}, 44, 40, {1, 2, 3, 2, 1}},
        {"to beyond the frames", 5, {"time", 0.1f, "from", 2, "to", 9}, 8, 6, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        AnimateAction* a = Make(c.frames, c.keys);
        ASSERT_NE(a, nullptr);

        a->Start();
        EXPECT_EQ(Exits(), (Names{"Start"})) << c.what;
        std::vector<int> seen{Frame()};
        int completedAt = -1;
        // Goes 5 steps past the latest one allowed, so a late completion is reported with its
        // step; if none comes, completedAt stays -1 and fails the lower bound.
        for (int step = 1; step <= c.latest + 5 && completedAt < 0; ++step) {
            app.Step(0.05f);
            // The frame is read before the exits are checked, because the loop ends on the
            // completing step and that step's frame belongs to the expected list.
            if (Frame() != seen.back()) seen.push_back(Frame());
            if (!Exits().empty()) completedAt = step;
        }
        EXPECT_EQ(seen, c.shown) << c.what;
        EXPECT_GE(completedAt, c.earliest) << c.what;
        EXPECT_LE(completedAt, c.latest) << c.what;
        EXPECT_FALSE(ActionTweensRun()) << c.what;
    }
    // Picks up the action of the last case, which is still the one loaded, so the case with "to" 9
    // has to stay last.
    AnimateAction* lowered = Get<AnimateAction>(1);
    EXPECT_EQ(lowered->toFrame, 5) << "\"to\" 9 is lowered to the 5 frames for good";
}

TEST_F(AnimateActionTest, ALoopWaitsItsIntervalBetweenPassesAndNeverCompletes) {
    AnimateAction* a = Make(3, {"time", 0.1f, "loop", true, "interval", 0.25f});
    ASSERT_NE(a, nullptr);
    a->Start();
    Take();
    // Each pass: frames 0 to 2 over 0.2 s, the first frame again, 0.25 s of waiting.
    std::vector<int> shown;
    int waiting = 0, longestWait = 0;
    for (int step = 0; step < 60; ++step) {
        app.Step(0.05f);
        if (shown.empty() || Frame() != shown.back()) shown.push_back(Frame());
        // Counts the steps in a row that show frame 0; any other frame sets the count back.
        waiting = Frame() == 0 ? waiting + 1 : 0;
        longestWait = std::max(longestWait, waiting);
    }
    // Guards the nine-element range taken next. One cycle is 0.2 s of frames plus 0.25 s of
    // waiting, about 9 steps, so 60 steps leave ample room for three passes.
    ASSERT_GE(shown.size(), 9u);
    EXPECT_EQ(Shown(shown.begin(), shown.begin() + 9), (Shown{0, 1, 2, 0, 1, 2, 0, 1, 2}));
    // The pass's end, 0.25 s of waiting (5 steps) and the next pass's first 0.1 s.
    EXPECT_GE(longestWait, 7) << "the first frame stays for the interval";
    EXPECT_LE(longestWait, 10);
    EXPECT_TRUE(Exits().empty()) << "a loop never completes";

    a->Stop();
    EXPECT_EQ(Exits(), (Names{"Stop"}));
    EXPECT_EQ(Frame(), 0);
    EXPECT_FALSE(ActionTweensRun());
    // 20 steps are 1 s, more than a whole pass with its wait, so a loop that had survived the stop
    // would show another frame.
    EXPECT_EQ(Watch(20, 0.05f), (Shown{0}));
}

TEST_F(AnimateActionTest, ZeroLengthLoopsEndWithoutRecursingAndStopEndsThem) {
    struct Case {
        const char* what;
        std::vector<Value> keys;
        // Whether the timing is refused after the first pass.
        bool refused;
    };
    const Case cases[] = {
        {"time and interval 0", {"time", 0, "interval", 0, "loop", true}, true},
        {"time and interval 0, forth and back", {"time", 0, "interval", 0, "loop", true, "pingpong", true}, true},
        // One frame from "from" to "to": a pass of no length, restarted once a frame.
        {"a pass of no length without a wait", {"time", 0.5f, "interval", 0, "loop", true, "from", 2, "to", 2}, false},
        {"a pass of no length forth and back", {"time", 0.5f, "interval", 0, "loop", true, "pingpong", true, "from", 2, "to", 2},
         false},
        {"time 0 with an interval", {"time", 0, "interval", 0.1f, "loop", true}, false},
    };
    for (const Case& c : cases) {
        // The error count below is per case, so messages of the case before must go first.
        log.Clear();
        AnimateAction* a = Make(4, c.keys);
        ASSERT_NE(a, nullptr);

        a->Start();
        for (int i = 0; i < 30; ++i) {
            app.Step(0.05f);
            int count = 0;
            Tween::GetTweens(count);
            // A restarting loop holds one pass (or one wait) at a time.
            ASSERT_LE(count, 3) << c.what;
        }
        EXPECT_EQ(Exits(), (Names{"Start"})) << c.what << ": no completion";
        // A refused loop logs its error once, not on each step, and leaves no tween behind. It
        // does not fire "Complete" either.
        EXPECT_EQ(log.Count("Invalid timing for animate action", Engine::LogLevel::Error), c.refused ? 1u : 0u) << c.what;
        EXPECT_EQ(ActionTweensRun(), !c.refused) << c.what;

        // Stop has to work on a refused loop too, where no tween is left to end: it still fires
        // its exit and shows the first frame.
        a->Stop();
        EXPECT_EQ(Exits(), (Names{"Stop"})) << c.what;
        EXPECT_FALSE(a->animationTween) << c.what;
        EXPECT_FALSE(ActionTweensRun()) << c.what;
        EXPECT_EQ(Frame(), 0) << c.what;
        app.Step(0.05f);
        app.Step(0.05f);
        EXPECT_EQ(Frame(), 0) << c.what << ": nothing runs on";
        EXPECT_TRUE(Exits().empty()) << c.what;
    }
}

TEST_F(AnimateActionTest, ARandomStartShowsOneFrameOfItsRangeAndCompletes) {
    struct Case {
        std::vector<Value> keys;
        std::set<int> frames;
    };
    const Case cases[] = {
        {{"random", true, "from", 2, "to", 4}, {1, 2, 3}},
        {{"random", true}, {0, 1, 2, 3, 4}},
        // Either way round.
        {{"random", true, "from", 4, "to", 2}, {1, 2, 3}},
    };
    // A fixed seed makes the 200 draws of each case repeatable, so the check that every frame of
    // the range turns up cannot fail by chance from run to run.
    AnimateAction::Seed(7);
    for (const Case& c : cases) {
        // A frame each, for the relation budget of a frame.
        app.Step(0.0f);
        AnimateAction* a = Make(5, c.keys);
        ASSERT_NE(a, nullptr);
        std::set<int> seen;
        for (int i = 0; i < 200; ++i) {
            a->Start();
            // Both exits fire inside Start itself; no step is needed, since a random start shows
            // its frame at once.
            EXPECT_EQ(Exits(), (Names{"Start", "Complete"}));
            seen.insert(Frame());
        }
        // Equal sets prove two things: no draw fell outside the range, and both of its ends can be
        // drawn.
        EXPECT_EQ(seen, c.frames);
        EXPECT_FALSE(ActionTweensRun());
    }
}

TEST_F(AnimateActionTest, ASequenceStepsOneFramePerStart) {
    struct Case {
        const char* what;
        std::vector<Value> keys;
        Shown shown;  // after each start
    };
    // The first start shows the "from" frame itself. At the end of its way a sequence without
    // "loop" stays on its last frame, though each further start still fires both exits. Turning
    // round does not show the end frame twice: 2, 3, 2.
    const Case cases[] = {
        {"once", {"sequence", true}, {0, 1, 2, 3, 3, 3}},
        {"looping", {"sequence", true, "loop", true}, {0, 1, 2, 3, 0, 1}},
        {"forth and back", {"sequence", true, "pingpong", true}, {0, 1, 2, 3, 2, 1, 0, 0, 0}},
        {"looping forth and back", {"sequence", true, "loop", true, "pingpong", true}, {0, 1, 2, 3, 2, 1, 0, 1, 2}},
        {"a part of the frames", {"sequence", true, "from", 2, "to", 3}, {1, 2, 2}},
        {"downwards", {"sequence", true, "from", 4, "to", 2}, {3, 2, 1, 1}},
        // Round again from its first frame, whichever way it runs.
        {"downwards, looping", {"sequence", true, "from", 4, "to", 2, "loop", true}, {3, 2, 1, 3, 2}},
        {"one frame", {"sequence", true, "from", 3, "to", 3}, {2, 2, 2}},
    };
    for (const Case& c : cases) {
        AnimateAction* a = Make(4, c.keys);
        ASSERT_NE(a, nullptr);
        Shown shown;
        for (std::size_t i = 0; i < c.shown.size(); ++i) {
            a->Start();
            EXPECT_EQ(Exits(), (Names{"Start", "Complete"})) << c.what;
            shown.push_back(Frame());
        }
        EXPECT_EQ(shown, c.shown) << c.what;
    }
}

TEST_F(AnimateActionTest, ResetTurnsAForthAndBackSequenceForwardAgain) {
    AnimateAction* a = Make(3, {"sequence", true, "pingpong", true, "loop", true});
    ASSERT_NE(a, nullptr);
    for (int i = 0; i < 4; ++i) a->Start();  // 0, 1, 2, then back to 1
    EXPECT_EQ(Frame(), 1);
    EXPECT_TRUE(a->reversed);
    a->ResetAction();
    EXPECT_FALSE(a->reversed);
    // The sequence goes on from frame 1, where it stood. Still reversed, this start would have
    // gone down to 0.
    a->Start();
    EXPECT_EQ(Frame(), 2);
}

TEST_F(AnimateActionTest, OneFrameOrNoAnimation) {
    AnimateAction* a = Make(1, {"time", 0.1f});
    ASSERT_NE(a, nullptr);
    // Gives the single frame a known starting point; a run of one frame has nothing to move to and
    // completes within Start.
    animation->SetCurrentFrame(0);
    for (int i = 0; i < 3; ++i) {
        a->Start();
        EXPECT_EQ(Exits(), (Names{"Start", "Complete"}));
    }
    EXPECT_EQ(Frame(), 0);
    EXPECT_FALSE(ActionTweensRun());

    // Without a frame animation, or without a target, only "Start" fires.
    for (bool withTarget : {true, false}) {
        a = Make(0, {"time", 0.1f});
        ASSERT_NE(a, nullptr);
        // Node 20 has no frame animation in either round; the second one also takes away the node.
        if (!withTarget) a->targetNode = nullptr;
        a->Start();
        EXPECT_EQ(Exits(), (Names{"Start"}));
        EXPECT_FALSE(ActionTweensRun());
        a->Stop();
        EXPECT_EQ(Exits(), (Names{"Stop"}));
    }
}

TEST_F(AnimateActionTest, StoppingARunShowsTheFirstFrameAndARestartBeginsAgain) {
    AnimateAction* a = Make(5, {"time", 0.1f, "from", 2, "to", 5});
    ASSERT_NE(a, nullptr);
    a->Start();
    // 0.15 s at 0.1 s a frame is one change, from frame 1 to frame 2.
    Watch(3, 0.05f);
    EXPECT_EQ(Frame(), 2);
    // A restart ends the running pass first; only one runs.
    a->Start();
    EXPECT_EQ(Frame(), 1);
    Take();
    a->StopPlaying();
    EXPECT_EQ(Frame(), 4) << "a run stopped by StopPlaying shows its completion frame";
    EXPECT_TRUE(Exits().empty());

    a->Start();
    Watch(3, 0.05f);
    Take();
    a->Stop();
    EXPECT_EQ(Exits(), (Names{"Stop"}));
    // Stop goes to the animation's first frame, not to the "from" frame, which would be 1.
    EXPECT_EQ(Frame(), 0);
    EXPECT_EQ(Watch(10, 0.05f), (Shown{0}));
}

TEST_F(AnimateActionTest, ARunHoldsWhileTheSceneIsPaused) {
    AnimateAction* a = Make(3, {"time", 0.1f});
    ASSERT_NE(a, nullptr);
    scene->SetIsPaused(true);
    a->Start();
    EXPECT_EQ(Watch(10, 0.05f), (Shown{0}));
    EXPECT_EQ(Exits(), (Names{"Start"}));
    scene->SetIsPaused(false);
    // The 0.5 s spent paused took nothing off the run: it plays in full from its first frame after
    // the pause ends.
    EXPECT_EQ(Watch(10, 0.05f), (Shown{0, 1, 2, 0}));
    EXPECT_EQ(Exits(), (Names{"Complete"}));
}

TEST_F(AnimateActionTest, TheAnimationGoingAwayEndsTheRunQuietly) {
    AnimateAction* a = Make(4, {"time", 0.1f, "loop", true, "interval", 0});
    ASSERT_NE(a, nullptr);
    a->Start();
    Watch(3, 0.05f);
    Engine::Destroy(project->GetNode(20)->gameObject());
    // One second of steps gives the running loop time to meet the missing component; it must end
    // without firing an exit.
    Watch(20, 0.05f);
    EXPECT_FALSE(a->animation);
    a->Stop();
    EXPECT_FALSE(ActionTweensRun());
    EXPECT_EQ(Exits(), (Names{"Start", "Stop"}));
}
