/*
 * Plays a timeline action on a small built page and checks which poses it shows, how many frames
 * it takes and which exits it fires. Tests build their page with WalkPage, whose numbered frames
 * move piece 31, or KeyPage, whose keyframes move crab 10; then they start the action and step the
 * clock through Frame. Positions serve as the readout: x equals the frame number in a walk and ten
 * times the seconds in a keyframe page. Exits reach the shared journal through the probes, and
 * Take hands over the lines gathered since the last Take.
 */
#include "player/actions/TimelineAction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Transform.h"
#include "foundation/tween/Tween.h"
#include "player/components/TimelineComponent.h"
#include "tests/player/actions/ActionPageFixture.h"

using namespace actionpage;
using Engine::Vector3;
using ZozuVeradi::Actions::TimelineAction;
using ZozuVeradi::Components::TimelineComponent;

namespace {

constexpr int kHolder = 30;
constexpr int kPiece = 31;
constexpr int kCrab = 10;
// One step of the clock. Expected frame counts below are seconds times 60, with a step or two of
// slack for rounding.
constexpr float kDt = 1.0f / 60.0f;

// A track entry of ease name, time in seconds and value. The linear ease keeps x proportional to
// time, which the position checks rely on.
Value Key(float time, float value) { return Value::List({"Power0.easeNone", time, value}); }

// A timeline action on node 30 whose "Start", "Complete" and "Stop" run probes 3, 4 and 5.
Value Timeline(int id, std::initializer_list<Value> extra = {}) {
    // Keys in `extra` may repeat one set here: NothingToPlayFiresStartOnly passes its own "object"
    // that way.
    return With(Value::Map({"type", "TimeLine", "id", id, "object", kHolder, "relations",
                          Value::List({Rel(3, "Start", "Start"), Rel(4, "Start", "Complete"), Rel(5, "Start", "Stop")})}), extra);
}

// `frames` frames at `rate`; frame i puts the piece at x = i.
Value Walk(int frames, Value rate) {
    Value list = Value::NewList();
    // 50 units of translateX move the piece by 1 in x, so frame 10 carries 500 and reads back as
    // 10.
    for (int i = 0; i < frames; ++i) list.AsList()->push_back(Value::Map({"translateX", 50.0f * i}));
    return Value::Map({"frames", frames, "frameRate", rate, "characters",
                       Value::List({Value::Map({"id", 7, "timelines", Value::List({list})})})});
}

// Builds the page and reads its state back. Action and Line look their object up on every call, so
// a test may build several pages in turn and still reach the current one.
class TimelineActionTest : public ActionPageTest {
protected:
    // Node 30 holds the timeline table (with piece 31 named "7" under it), the crab is node 10.
    Scene* Page(const Value& timeline, std::initializer_list<Value> actions) {
        Value crab = NodeTable(kCrab, Table({"mesh", QuadMesh(2, 2)}), {"name", "crab"});
        Value piece = NodeTable(kPiece, Table({"mesh", QuadMesh(2, 2)}), {"name", "7"});
        Value holder = NodeTable(kHolder, Table({"timeline", timeline}), {"nodes", Value::List({piece})});
        Value list = Value::List(actions);
        // The three probes that the relations in Timeline point at.
        for (int id : {3, 4, 5}) list.AsList()->push_back(Probe(id));
        Build({SceneTable(1, "scene2d", {crab, holder}, {"actions", list})});
        Scene* s = project->scenes.at(0).Get();
        Show(s);
        s->StartPlaying();
        Frame();
        // Drops whatever was logged while the page came up, so the first Take of a test holds only
        // what its own Start caused.
        journal.clear();
        return s;
    }

    // A frame-by-frame page: `frames` frames at `rate` delivered to the timeline.
    Scene* WalkPage(int frames, Value rate, std::initializer_list<Value> actions) {
        // The table only names its frame data; the frames themselves arrive through OnSwfData on
        // the next line. A page built without that call has a timeline with nothing to play.
        Scene* s = Page(Table({"swf", "walk"}), actions);
        Line()->OnSwfData(Walk(frames, rate).AsMap());
        return s;
    }

    // Keyframes moving the crab: x = 10 t for t in 0..total.
    Scene* KeyPage(float total, std::initializer_list<Value> actions) {
        // The track is filed under the crab's node id. With a total of 4 it runs from x 0 to x 40,
        // so second 3 reads as 30.
        return Page(Table({"timeline", Value::Map({kCrab, Value::Map({"position.x", Value::List({Key(0, 0), Key(total, 10 * total)})})})}),
                    actions);
    }

    TimelineComponent* Line() { return project->GetNode(kHolder)->Get<TimelineComponent>(); }
    TimelineAction* Action(int id = 1) { return dynamic_cast<TimelineAction*>(project->GetAction(id).get()); }
    float PieceX() { return project->GetNode(kPiece)->transform()->localPosition().x; }
    float CrabX() { return project->GetNode(kCrab)->transform()->localPosition().x; }

    // Steps until probe 4 ("Complete") runs; the frames taken, or -1.
    int FramesToComplete(int limit, std::vector<float>* xs = nullptr, bool piece = true) {
        // The position is stored before the journal is searched, so the last entry of `xs` is the
        // pose at completion. The journal is read but not emptied: a "start 4" left from an
        // earlier run would end the search at frame 1.
        for (int i = 1; i <= limit; ++i) {
            Frame(kDt);
            if (xs) xs->push_back(piece ? PieceX() : CrabX());
            for (const std::string& line : journal)
                if (line == "start 4") return i;
        }
        return -1;
    }
};

}  // namespace

// Both ends count: 10 to 20 is 11 frames, which at 12 a second last 11/12 s.
TEST_F(TimelineActionTest, FramesTenToTwentyPlayInElevenTwelfthsOfASecond) {
    WalkPage(24, 12.0f, {Timeline(1, {"from", 10, "to", 20})});
    Action()->Start();
    EXPECT_EQ(Take(), (Journal{"start 3"}));
    EXPECT_TRUE(Action()->isPlaying);
    // Start itself shows the first frame, before any step of the clock.
    EXPECT_FLOAT_EQ(PieceX(), 10.0f);
    std::vector<float> xs;
    const int frames = FramesToComplete(120, &xs);
    // 11/12 s is 55 frames of 1/60 s.
    EXPECT_GE(frames, 55);
    EXPECT_LE(frames, 57);
    EXPECT_FLOAT_EQ(xs.back(), 20.0f);
    for (std::size_t i = 1; i < xs.size(); ++i) EXPECT_GE(xs[i], xs[i - 1]);
    EXPECT_FALSE(Action()->isPlaying);
    EXPECT_EQ(Take(), (Journal{"start 4"}));
    // Every frame of the stretch was shown on the way.
    std::vector<float> distinct(xs.begin(), xs.end());
    // std::unique drops only neighbouring repeats, which is enough because xs never falls. What
    // remains is 10, 11 and so on up to 20, 11 values.
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    EXPECT_EQ(distinct.size(), 11u);
}

TEST_F(TimelineActionTest, FramesRunBackwardsWhenFromIsAboveTo) {
    WalkPage(24, 12.0f, {Timeline(1, {"from", 20, "to", 10})});
    Action()->Start();
    EXPECT_FLOAT_EQ(PieceX(), 20.0f);
    std::vector<float> xs;
    EXPECT_GT(FramesToComplete(120, &xs), 0);
    EXPECT_FLOAT_EQ(xs.back(), 10.0f);
    for (std::size_t i = 1; i < xs.size(); ++i) EXPECT_LE(xs[i], xs[i - 1]);
}

// Unlike numbered frames, keyframes given as 3 to 1 are played from 1 to 3. That is 2 s, or 120
// steps, with x going from 10 to 30.
TEST_F(TimelineActionTest, KeyframeRunsAlwaysGoForward) {
    KeyPage(4.0f, {Timeline(1, {"from", 3, "to", 1})});
    Action()->Start();
    EXPECT_FLOAT_EQ(CrabX(), 10.0f);
    std::vector<float> xs;
    const int frames = FramesToComplete(300, &xs, false);
    EXPECT_GE(frames, 120);
    EXPECT_LE(frames, 122);
    EXPECT_FLOAT_EQ(xs.back(), 30.0f);
    for (std::size_t i = 1; i < xs.size(); ++i) EXPECT_GE(xs[i], xs[i - 1]);
}

// A from and to of 0 mean the whole timeline, not an empty stretch. 2.4 s of keyframes make 144
// steps, and six numbered frames end on frame 5.
TEST_F(TimelineActionTest, BothZeroPlaysEverything) {
    KeyPage(2.4f, {Timeline(1)});
    Action()->Start();
    const int frames = FramesToComplete(300, nullptr, false);
    // The end, 3 s, is clamped to the 2.4 s of the tracks.
    EXPECT_GE(frames, 144);
    EXPECT_LE(frames, 146);
    EXPECT_FLOAT_EQ(CrabX(), 24.0f);

    WalkPage(6, 12.0f, {Timeline(1)});
    Action()->Start();
    EXPECT_FLOAT_EQ(PieceX(), 0.0f);
    std::vector<float> xs;
    EXPECT_GT(FramesToComplete(60, &xs), 0);
    EXPECT_FLOAT_EQ(xs.back(), 5.0f);
}

TEST_F(TimelineActionTest, SpeedIsClampedAndScalesTheRun) {
    struct Case {
        Value speed;
        float want;
    };
    // Numbers are held between 0.001 and 100; a string or NaN falls back to 1.
    for (const Case& c : {Case{0.0f, 0.001f}, Case{500.0f, 100.0f}, Case{2, 2.0f}, Case{-3.0f, 0.001f}, Case{"fast", 1.0f},
                          Case{std::nanf(""), 1.0f}}) {
        KeyPage(4.0f, {Timeline(1, {"speed", c.speed})});
        EXPECT_FLOAT_EQ(Action()->speed, c.want) << c.speed.ToString();
        Action()->Start();
        ASSERT_TRUE(Action()->tween);
        // The length of the tween is checked instead of playing it out, since 4 s at speed 0.001
        // would take 4000 s.
        EXPECT_FLOAT_EQ(Action()->tween->time, 4.0f / c.want);
    }
}

TEST_F(TimelineActionTest, FromAndToAreNeverNegative) {
    KeyPage(4.0f, {Timeline(1, {"from", -3, "to", -1})});
    EXPECT_EQ(Action()->fromFrame, 0);
    EXPECT_EQ(Action()->toFrame, 0);
}

TEST_F(TimelineActionTest, ASecondActionOnTheNodeStopsTheFirstWithoutExits) {
    KeyPage(4.0f, {Timeline(1), Timeline(2)});
    Action(1)->Start();
    Frame();
    Take();
    // Both actions share the same probes, so a journal line does not tell who wrote it. The number
    // of lines does: a "Stop" or "Complete" from the first action would show up as an extra entry.
    Action(2)->Start();
    EXPECT_FALSE(Action(1)->isPlaying);
    EXPECT_FALSE(Action(1)->tween);
    EXPECT_TRUE(Action(2)->isPlaying);
    // Only the second one's "Start"; the first one says nothing, now or later.
    EXPECT_EQ(Take(), (Journal{"start 3"}));
    EXPECT_GT(FramesToComplete(300, nullptr, false), 0);
    EXPECT_EQ(Take(), (Journal{"start 4"}));
}

TEST_F(TimelineActionTest, ARunStartedWhileTheSceneIsPausedWaits) {
    Scene* s = KeyPage(1.0f, {Timeline(1)});
    s->SetIsPaused(true);
    Action()->Start();
    // 120 steps are 2 s, twice the length of the run, yet the crab must stay at 0 while the scene
    // is paused.
    for (int i = 0; i < 120; ++i) Frame(kDt);
    EXPECT_FLOAT_EQ(CrabX(), 0.0f);
    EXPECT_EQ(Take(), (Journal{"start 3"}));
    s->SetIsPaused(false);
    // More than 50 steps are still needed after resuming, so the paused time was not counted
    // towards the 1 s run.
    EXPECT_GT(FramesToComplete(120, nullptr, false), 50);
    EXPECT_FLOAT_EQ(CrabX(), 10.0f);
}

TEST_F(TimelineActionTest, NothingToPlayFiresStartOnly) {
    // No target, a target without a timeline, and a timeline without data.
    for (Value target : {Value(999), Value(kCrab), Value(kHolder)}) {
        // Page is called directly and no frames are delivered, which leaves node 30 with a
        // timeline but no data.
        Page(Table({"swf", "walk"}), {Timeline(1, {"object", target})});
        Action()->Start();
        EXPECT_FALSE(Action()->isPlaying);
        EXPECT_FALSE(Action()->tween);
        for (int i = 0; i < 30; ++i) Frame(kDt);
        EXPECT_EQ(Take(), (Journal{"start 3"}));
    }
}

// The length is frames divided by rate: 7 frames at rate 0 would last forever, and a negative or
// NaN rate gives no usable length either. Such a run is refused with an error, after "Start" has
// fired.
TEST_F(TimelineActionTest, AFrameRateOfZeroNeverStartsARunThatDoesNotEnd) {
    for (Value rate : {Value(0.0f), Value(-24.0f), Value(std::nanf(""))}) {
        WalkPage(24, rate, {Timeline(1, {"from", 2, "to", 8})});
        Action()->Start();
        EXPECT_FALSE(Action()->isPlaying);
        EXPECT_FALSE(Action()->tween);
        EXPECT_EQ(Take(), (Journal{"start 3"}));
        EXPECT_TRUE(log.Contains("frame rate", Engine::LogLevel::Error));
        // Emptied so that the next rate has to log an error of its own.
        log.Clear();
    }
}

TEST_F(TimelineActionTest, AStretchTooLongForItsSpeedIsNotPlayed) {
    // 3e38 s at the slowest speed would be a run without end.
    KeyPage(3e38f, {Timeline(1, {"speed", 0.0f})});
    // Speed 0 is raised to 0.001, and 3e38 / 0.001 is beyond the largest float, about 3.4e38, so
    // the length would be infinite.
    Action()->Start();
    EXPECT_FALSE(Action()->isPlaying);
    EXPECT_FALSE(Action()->tween);
    EXPECT_EQ(Take(), (Journal{"start 3"}));
    EXPECT_TRUE(log.Contains("too long", Engine::LogLevel::Error));
}

// Start shows the pose at second 1 and leaves the action playing; completion waits for the next
// frame even though the run lasts 0 s.
TEST_F(TimelineActionTest, AZeroLengthRunCompletesOnTheNextFrameAfterItsStart) {
    KeyPage(2.0f, {Timeline(1, {"from", 1, "to", 1})});
    Action()->Start();
    EXPECT_EQ(Take(), (Journal{"start 3"}));
    EXPECT_TRUE(Action()->isPlaying);
    EXPECT_FLOAT_EQ(CrabX(), 10.0f);
    Frame(kDt);
    EXPECT_EQ(Take(), (Journal{"start 4"}));
    EXPECT_FALSE(Action()->isPlaying);
}

TEST_F(TimelineActionTest, AZeroLengthRunThatRestartsItselfTakesAFrameEachTime) {
    Value self = Timeline(1, {"from", 1, "to", 1});
    // Added after the probe's relation, so on completion "start 4" is logged before the action's
    // own restart logs "start 3". Completing inside Start would make this relation call itself
    // without end.
    self.AsMap()->Find("relations")->AsList()->push_back(Rel(1, "Start", "Complete"));
    KeyPage(2.0f, {self});
    Action()->Start();
    EXPECT_EQ(Take(), (Journal{"start 3"}));
    for (int i = 0; i < 5; ++i) {
        Frame(kDt);
        EXPECT_EQ(Take(), (Journal{"start 4", "start 3"}));
    }
    EXPECT_FALSE(log.Contains("Actions cycling detected"));
    Action()->StopPlaying();
    for (int i = 0; i < 5; ++i) Frame(kDt);
    EXPECT_TRUE(Take().empty());
}

TEST_F(TimelineActionTest, AZeroLengthLoopRunsUntilStoppedAndNeverCompletes) {
    for (std::initializer_list<Value> extra :
         {std::initializer_list<Value>{"from", 1, "to", 1, "loop", true},
          std::initializer_list<Value>{"from", 1, "to", 1, "loop", true, "pingpong", true}}) {
        KeyPage(2.0f, {Timeline(1, extra)});
        Action()->Start();
        for (int i = 0; i < 30; ++i) Frame(kDt);
        EXPECT_EQ(Take(), (Journal{"start 3"}));
        EXPECT_TRUE(Action()->isPlaying);
        // A copy of the pointer keeps the tween readable after Stop, when the action may have let
        // go of it.
        std::shared_ptr<Tween::Base> run = Action()->tween;
        ASSERT_TRUE(run);
        EXPECT_FALSE(run->stop);
        Action()->Stop();
        EXPECT_TRUE(run->stop);
        EXPECT_FALSE(Action()->isPlaying);
        EXPECT_EQ(Take(), (Journal{"start 5"}));
        for (int i = 0; i < 10; ++i) Frame(kDt);
        EXPECT_TRUE(Take().empty());
    }
}

TEST_F(TimelineActionTest, LoopsRestartAndPingPongComesBackThenCompletes) {
    KeyPage(0.5f, {Timeline(1, {"loop", true})});
    // The whole 0.5 s, from 0 to 1 s clamped.
    Action()->Start();
    // Stays at 100 until the crab has passed 4.5, so a low x from the first way up cannot count as
    // a restart.
    float lowAfterHigh = 100.0f;
    bool high = false;
    for (int i = 0; i < 90; ++i) {
        Frame(kDt);
        if (CrabX() > 4.5f) high = true;
        if (high) lowAfterHigh = std::min(lowAfterHigh, CrabX());
    }
    EXPECT_TRUE(high);
    EXPECT_LT(lowAfterHigh, 1.0f);
    EXPECT_EQ(Take(), (Journal{"start 3"}));

    KeyPage(0.5f, {Timeline(1, {"pingpong", true})});
    Action()->Start();
    std::vector<float> xs;
    const int frames = FramesToComplete(200, &xs, false);
    // Out and back are 0.5 s each, 60 steps together, turning at x 5 and ending at x 0.
    EXPECT_GE(frames, 59);
    EXPECT_LE(frames, 62);
    EXPECT_NEAR(*std::max_element(xs.begin(), xs.end()), 5.0f, 1e-4f);
    EXPECT_FLOAT_EQ(xs.back(), 0.0f);
}

TEST_F(TimelineActionTest, StopKeepsThePoseReached) {
    KeyPage(1.0f, {Timeline(1)});
    Action()->Start();
    for (int i = 0; i < 30; ++i) Frame(kDt);
    const float x = CrabX();
    EXPECT_GT(x, 3.0f);
    Action()->Stop();
    EXPECT_EQ(Take(), (Journal{"start 3", "start 5"}));
    // Longer than the half second that was left, so a run still alive would have moved the crab or
    // completed.
    for (int i = 0; i < 60; ++i) Frame(kDt);
    EXPECT_FLOAT_EQ(CrabX(), x);
    EXPECT_TRUE(Take().empty());
}
