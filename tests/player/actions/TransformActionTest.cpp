/*
 * Checks which ease names are accepted and how a transform action moves, ends, loops and shares a
 * node with other actions. Action builds a one-scene book in which every exit of the tested action
 * starts its own counter, so the journal spells out the order of exits, from "start 2" for "Start"
 * to "start 6" for "Stop". A test then starts the action, moves the clock with Frames and compares
 * the node with a value worked out by hand. A second fixture uses a page with real meshes to check
 * the drawing order.
 */
#include "player/actions/TransformAction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Transform.h"
#include "foundation/tween/Tween.h"
#include "player/actions/EaseNames.h"
#include "player/actions/TapAction.h"
#include "player/actions/ActionTypes.h"
#include "tests/player/BookTreeFixture.h"
#include "tests/player/components/PageComponentFixture.h"

using namespace booktree;
using Engine::Vector3;
using ZozuVeradi::Actions::EaseNames;
using ZozuVeradi::Actions::TapAction;
using ZozuVeradi::Actions::TransformAction;
using EaseType = Tween::EaseType;

namespace {

constexpr const char* kProbeType = "Counter";
// Rotation targets are given in radians and kept in degrees, so this value is expected back as 90.
constexpr float kHalfPi = 1.5707964f;

// When the owning action fires its exit `out`, the method `in` is called on action `target`.
Value Rel(int target, const char* in, const char* out) { return Value::Map({"action", target, "in", in, "out", out}); }

// `project` and `scene` point at the book of the latest Action call, and N and Pos read from that
// one.
class TransformActionTest : public TreeTest {
protected:
    void SetUp() override {
        TreeTest::SetUp();
        ProbeActions(kProbeType);
    }

    // Transform 1 on node 20 (and 21 when asked); "Start" starts probe 2, "Complete" 3,
    // "Repeat" 4, "Reverse" 5, "Stop" 6. Linear unless the extra keys choose an ease (without
    // easing names the target vector would not be read).
    TransformAction* Action(const char* type, float seconds, std::initializer_list<Value> extra = {},
                            std::initializer_list<Value> objects = {20}) {
        Value a = Value::Map({"type", "Transform", "id", 1, "transform_type", type, "time", seconds, "ease_type",
                              "easeNone", "objects", Value::List(objects), "relations",
                              Value::List({Rel(2, "Start", "Start"), Rel(3, "Start", "Complete"), Rel(4, "Start", "Repeat"),
                                           Rel(5, "Start", "Reverse"), Rel(6, "Start", "Stop")})});
        const ValueList items(extra);
        // Walks the extras as key and value pairs; an odd item at the end is left out. A key that
        // is already set is replaced, which is how a test swaps "easeNone" for another ease.
        for (std::size_t i = 0; i + 1 < items.size(); i += 2) a.AsMap()->Set(items[i], items[i + 1]);
        std::vector<Value> actions{a};
        for (int id = 2; id <= 6; ++id) actions.push_back(Value::Map({"type", kProbeType, "id", id}));
        // `more` is not emptied here, so it applies to each later Action call until the test
        // changes or clears it.
        actions.insert(actions.end(), more.begin(), more.end());
        Value list = Value::NewList();
        for (const Value& v : actions) list.AsList()->push_back(v);
        Value scene = Value::Map({"id", 900, "type", "scene2d", "actions", list,
                                  "nodes", Value::List({NodeTable(20, {"position", Vector3(1, 2, 3), "scale", Vector3(2, 2, 2)}),
                                                        NodeTable(21, {"position", Vector3(0, 0, 0)})})});
        project = Build(Book({scene}));
        // A book that fails to build yields null, as does an action 1 of another type.
        if (!project) return nullptr;
        this->scene = project->scenes.at(0).Get();
        // Placements from the data, as when the page is shown.
        this->scene->Reset();
        journal.clear();
        return dynamic_cast<TransformAction*>(project->GetAction(1).get());
    }

    Node* N(int id) { return project->GetNode(id); }
    Vector3 Pos(int id) { return N(id)->transform()->localPosition(); }

    std::vector<std::string> Take() {
        // A moved-from vector has no guaranteed content, hence the clear that follows.
        std::vector<std::string> out = std::move(journal);
        journal.clear();
        return out;
    }
    // The first step after a start only applies the starting value, so n frames carry a new run (n
    // - 1) * 0.05 s: Frames(11) reaches 0.5 s.
    void Frames(int n, float dt = 0.05f) {
        for (int i = 0; i < n; ++i) app.Step(dt);
    }

    // Further actions for the scene of the next Action call.
    std::vector<Value> more;
    Project* project = nullptr;
    Scene* scene = nullptr;
};

// Compares each component on its own, so a failure names the axis that is off.
void ExpectVec(const Vector3& got, const Vector3& want, float tol = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

}  // namespace

// The function name picks the curve and the prefix picks its in, out or in-out form: Power1 to
// Power4 stand for quad, cubic, quart and quint.
TEST(EaseNamesTest, FunctionAndTypeSelectTheMember) {
    using O = std::optional<std::string>;
    // `readOn` says whether the settings after the ease are still read. When it is false the
    // action keeps its default target, as UnknownEaseFunctionLeavesTheTargetUnread shows.
    struct Case {
        O prefix, function;
        EaseType ease;
        bool readOn;
    };
    // "easeNone" or "Power0" alone is enough for linear; otherwise a known function is required.
    // Case matters: "sine" stops the reading, whereas the prefix "easein" only falls back to
    // linear.
    const Case cases[] = {
        {"easeIn", "Power1", EaseType::easeInQuad, true},
        {"easeOut", "Power2", EaseType::easeOutCubic, true},
        {"easeInOut", "Power3", EaseType::easeInOutQuart, true},
        {"easeIn", "Power4", EaseType::easeInQuint, true},
        {"easeOut", "Sine", EaseType::easeOutSine, true},
        {"easeInOut", "Expo", EaseType::easeInOutExpo, true},
        {"easeIn", "Circ", EaseType::easeInCirc, true},
        {"easeOut", "Bounce", EaseType::easeOutBounce, true},
        {"easeInOut", "Power0", EaseType::linear, true},
        {"easeNone", "Power3", EaseType::linear, true},
        {"easeNone", std::nullopt, EaseType::linear, true},
        {std::nullopt, "Power0", EaseType::linear, true},
        // Outside the vocabulary: reading stops.
        {"easeIn", "Back", EaseType::linear, false},
        {"easeOut", "Elastic", EaseType::linear, false},
        {"easeIn", std::nullopt, EaseType::linear, false},
        {std::nullopt, std::nullopt, EaseType::linear, false},
        {"easeIn", "sine", EaseType::linear, false},
        // A valid function with a prefix that names no member stays linear.
        {std::nullopt, "Power1", EaseType::linear, true},
        {"easein", "Power1", EaseType::linear, true},
    };
    for (const Case& c : cases) {
        const EaseNames::Result r = EaseNames::Resolve(c.prefix, c.function);
        EXPECT_EQ(r.ease, c.ease) << c.prefix.value_or("-") << " " << c.function.value_or("-");
        EXPECT_EQ(r.readOn, c.readOn) << c.prefix.value_or("-") << " " << c.function.value_or("-");
    }
    // From data: only strings count.
    EXPECT_EQ(EaseNames::Read(Value::Map({"ease_type", "easeOut", "ease_function", "Circ"}).AsMap()).ease,
              EaseType::easeOutCirc);
    // A number counts as a missing function, and "easeOut" without a function stops the reading.
    EXPECT_FALSE(EaseNames::Read(Value::Map({"ease_type", "easeOut", "ease_function", 2}).AsMap()).readOn);
    EXPECT_FALSE(EaseNames::Read(nullptr).readOn);
}

TEST_F(TransformActionTest, ReachesTheTargetAlongTheChosenEase) {
    // `target` is what the data holds and `want` what the node should show; the two differ for
    // rotation, given in radians and read in degrees.
    struct Case {
        const char* type;
        Value target;
        Vector3 want;
    };
    const Case cases[] = {
        {"position", Vector3(5, 6, 7), Vector3(5, 6, 7)},
        {"scale", Vector3(4, 1, 2), Vector3(4, 1, 2)},
        {"rotation", Vector3(0, 0, kHalfPi), Vector3(0, 0, 90)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        TransformAction* a = Action(c.type, 1.0f, {"target_vector", c.target, "ease_type", "easeIn", "ease_function", "Power1"});
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->easeType, EaseType::easeInQuad);
        auto value = [&] {
            if (std::string(c.type) == "position") return Pos(20);
            if (std::string(c.type) == "scale") return N(20)->transform()->localScale();
            return N(20)->localRotation();
        };
        // Taken before Start, since the expected midpoint is worked out from it.
        const Vector3 from = value();
        a->Start();
        EXPECT_TRUE(a->playing);
        EXPECT_EQ(Take(), (std::vector<std::string>{"start 2"}));
        // Half the time: a quarter of the way with easeInQuad (the first step applies 0).
        Frames(11);
        // easeInQuad squares the progress, 0.5 * 0.5 = 0.25. For position, x goes from 1 to 5 and
        // stands at 2 here.
        ExpectVec(value(), from + (c.want - from) * 0.25f, 1e-3f);
        // 23 frames in all carry the run 1.1 s, past its end at 1 s.
        Frames(12);
        ExpectVec(value(), c.want);
        EXPECT_FALSE(a->playing);
        EXPECT_FALSE(a->tweens.has_value());
        EXPECT_EQ(Take(), (std::vector<std::string>{"start 3"}));
    }
}

TEST_F(TransformActionTest, EverySecondStartWhileRunningIsIgnored) {
    TransformAction* a = Action("position", 1.0f, {"target_vector", Vector3(5, 0, 0), "ease_type", "easeNone"});
    a->Start();
    Frames(5);
    const Vector3 mid = Pos(20);
    a->Start();
    EXPECT_EQ(Take(), (std::vector<std::string>{"start 2"}));
    // One frame is enough to tell the cases apart: a restarted run would only apply its starting
    // value in this step and leave x at `mid`.
    Frames(1);
    EXPECT_GT(Pos(20).x, mid.x);
}

TEST_F(TransformActionTest, UnknownEaseFunctionLeavesTheTargetUnread) {
    TransformAction* a = Action("position", 0.5f, {"target_vector", Vector3(5, 6, 7), "ease_type", "easeIn", "ease_function", "Back"});
    EXPECT_EQ(a->easeType, EaseType::linear);
    // Reading stopped at the ease, so the target is still zero and the node travels from (1, 2, 3)
    // to the origin.
    EXPECT_EQ(a->targetVector, Vector3(0, 0, 0));
    a->Start();
    Frames(6);
    // Linear: half way at half time.
    ExpectVec(Pos(20), Vector3(0.5f, 1.0f, 1.5f), 1e-3f);
    Frames(6);
    ExpectVec(Pos(20), Vector3(0, 0, 0));
}

TEST_F(TransformActionTest, RotationOffsetTurnsFromWhereTheNodeStands) {
    TransformAction* a = Action("rotation", 0.5f, {"target_vector", Vector3(0, 0, kHalfPi), "is_offset", true});
    // Set after Action has built the scene, because the Reset in there puts back the placements
    // from the data.
    N(20)->SetLocalRotation(Vector3(0, 0, 300));
    a->Start();
    Frames(20);
    // 300 + 90 = 390, not the shorter way round to 30.
    ExpectVec(N(20)->localRotation(), Vector3(0, 0, 390));
    // Start records where each target stands, in the order of the objects, and the offset is added
    // to that.
    ExpectVec((*a->initialVector)[0], Vector3(0, 0, 300));
    // Started again, the offset counts from the new place.
    a->Start();
    Frames(20);
    ExpectVec(N(20)->localRotation(), Vector3(0, 0, 480));
}

TEST_F(TransformActionTest, ZeroTimeCompletesInsideStart) {
    TransformAction* a = Action("position", 0.0f, {"target_vector", Vector3(9, 9, 9)}, {20, 21});
    a->Start();
    // Two targets still give a single "Complete", and it arrives before Start returns, without any
    // step of the clock.
    EXPECT_EQ(Take(), (std::vector<std::string>{"start 2", "start 3"}));
    ExpectVec(Pos(20), Vector3(9, 9, 9));
    ExpectVec(Pos(21), Vector3(9, 9, 9));
    EXPECT_FALSE(a->playing);
}

TEST_F(TransformActionTest, LoopSnapsBackAndRepeatsWithoutCompleting) {
    TransformAction* a = Action("position", 0.5f, {"target_vector", Vector3(2, 0, 0), "is_offset", true, "loop", true});
    a->Start();
    Take();
    int repeats = 0;
    // 60 steps are 3 s, several passes of a 0.5 s run. The offset of 2 is counted from x 1, so x
    // stays between 1 and 3 instead of climbing with each pass.
    for (int i = 0; i < 60; ++i) {
        Frames(1);
        for (const std::string& line : Take()) {
            EXPECT_EQ(line, "start 4");
            ++repeats;
        }
        // Never past the end value, never before the start.
        EXPECT_GE(Pos(20).x, 1.0f - 1e-4f);
        EXPECT_LE(Pos(20).x, 3.0f + 1e-4f);
    }
    EXPECT_GE(repeats, 4);
    EXPECT_TRUE(a->playing);
    a->StopPlaying();
    // StopPlaying ends the loop silently: neither "Stop" nor "Complete" is logged.
    EXPECT_FALSE(a->playing);
    EXPECT_TRUE(Take().empty());
}

TEST_F(TransformActionTest, PingPongReversesOnceThenCompletesAtTheStart) {
    TransformAction* a = Action("scale", 0.5f, {"target_vector", Vector3(4, 4, 4), "ping_pong", true});
    a->Start();
    Take();
    // 12 frames carry the run 0.55 s, just past the 0.5 s way out, so only "Reverse" has fired.
    // The next 12 bring it back to the starting scale.
    Frames(12);
    EXPECT_EQ(Take(), (std::vector<std::string>{"start 5"}));
    Frames(12);
    EXPECT_EQ(Take(), (std::vector<std::string>{"start 3"}));
    ExpectVec(N(20)->transform()->localScale(), Vector3(2, 2, 2));
}

TEST_F(TransformActionTest, ResetOnStopOnlyForTheStopEntry) {
    struct Case {
        const char* how;
        bool reset;
    };
    // "Stop" and "Off" go through InvokeMethod and put the target back; StopPlaying and
    // ResetAction leave it where it is, even with "reset_on_stop" set.
    for (const Case& c : {Case{"Stop", true}, Case{"Off", true}, Case{"StopPlaying", false}, Case{"ResetAction", false}}) {
        SCOPED_TRACE(c.how);
        TransformAction* a = Action("position", 1.0f, {"target_vector", Vector3(5, 2, 3), "reset_on_stop", true});
        a->Start();
        Frames(10);
        const Vector3 mid = Pos(20);
        // 10 frames are 0.45 s, so x is about 1 + 4 * 0.45 = 2.8. Without this check a node that
        // never moved would pass the reset cases.
        ASSERT_GT(mid.x, 1.5f);
        const std::string how = c.how;
        if (how == "StopPlaying") a->StopPlaying();
        else if (how == "ResetAction") a->ResetAction();
        else a->InvokeMethod(how);
        EXPECT_FALSE(a->playing);
        ExpectVec(Pos(20), c.reset ? Vector3(1, 2, 3) : mid);
        // Long enough for the rest of the 1 s run, so a tween still alive would show.
        Frames(30);
        ExpectVec(Pos(20), c.reset ? Vector3(1, 2, 3) : mid);
        Take();
    }
    // Completion leaves the targets at the end.
    TransformAction* a = Action("position", 0.2f, {"target_vector", Vector3(5, 2, 3), "reset_on_stop", true});
    a->Start();
    Frames(10);
    ExpectVec(Pos(20), Vector3(5, 2, 3));
}

TEST_F(TransformActionTest, PausedSceneHoldsANewRunUntilResumed) {
    TransformAction* a = Action("position", 0.5f, {"target_vector", Vector3(5, 2, 3)});
    scene->SetIsPaused(true);
    a->Start();
    // 1 s while paused, twice the length of the run, must not move the node.
    Frames(20);
    ExpectVec(Pos(20), Vector3(1, 2, 3));
    scene->SetIsPaused(false);
    Frames(20);
    ExpectVec(Pos(20), Vector3(5, 2, 3));
    EXPECT_EQ(Take(), (std::vector<std::string>{"start 2", "start 3"}));
}

TEST_F(TransformActionTest, WithoutUsableTypeOrTargets) {
    // Unknown type: "Start", then completes at once, nothing moves.
    TransformAction* a = Action("skew", 0.5f, {"target_vector", Vector3(5, 2, 3)});
    a->Start();
    EXPECT_EQ(Take(), (std::vector<std::string>{"start 2", "start 3"}));
    ExpectVec(Pos(20), Vector3(1, 2, 3));
    EXPECT_FALSE(a->playing);
    // No targets: ignored altogether.
    a = Action("position", 0.5f, {"target_vector", Vector3(5, 2, 3)}, {});
    a->Start();
    EXPECT_TRUE(Take().empty());
    EXPECT_FALSE(a->playing);
    // A target gone before the tweens are built: "Start" and nothing more; stays playing.
    a = Action("position", 0.5f, {"target_vector", Vector3(5, 2, 3)});
    // The action still lists node 20, but its object is gone by the time Start looks for something
    // to move.
    Engine::DestroyImmediate(N(20)->gameObject());
    a->Start();
    EXPECT_EQ(Take(), (std::vector<std::string>{"start 2"}));
    EXPECT_TRUE(a->playing);
    // The action still counts as playing, so this start is ignored like any other during a run.
    // ResetAction below is what frees it.
    a->Start();
    EXPECT_TRUE(Take().empty());
    a->ResetAction();
    EXPECT_FALSE(a->playing);
}

TEST_F(TransformActionTest, CopyTakesTheSettings) {
    TransformAction* a = Action("rotation", 0.5f, {"target_vector", Vector3(0, 0, kHalfPi), "loop", true, "ping_pong", true,
                                                   "is_local", false, "is_offset", true, "reset_on_stop", true,
                                                   "ease_type", "easeOut", "ease_function", "Expo"});
    // The static cast does no check of its own; it holds because the cloned action is a
    // TransformAction.
    auto copy = std::static_pointer_cast<TransformAction>(a->Clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->transformType, std::optional<std::string>("rotation"));
    EXPECT_TRUE(copy->loop && copy->pingPong && copy->isOffset && copy->resetOnStop);
    EXPECT_FALSE(copy->isLocal);
    EXPECT_EQ(copy->easeType, EaseType::easeOutExpo);
    // The copy takes over the converted 90 degrees; converting a second time would give about
    // 5157.
    ExpectVec(copy->targetVector, Vector3(0, 0, 90));
    EXPECT_FLOAT_EQ(copy->time, 0.5f);
}

// A scale run must start from the node's resting scale, not from one that a tap bounce has shrunk
// for the moment. Start therefore ends the bounce first, and how far the bounce had got decides
// whether its own "Complete" fires.
TEST_F(TransformActionTest, ScaleRunFinishesATapBounceFirst) {
    struct Case {
        int framesIntoBounce;
        bool bounceCompletes;
    };
    // The bounce lasts 2 x 0.5 s: after 5 frames of 0.05 s it is on its way out, after 15 on
    // its way back.
    for (const Case& c : {Case{5, false}, Case{15, true}}) {
        SCOPED_TRACE(c.framesIntoBounce);
        // The bounce reports "Complete" to probe 3, the probe the transform uses too. Right after
        // Start the transform cannot have completed, so a "start 3" there comes from the bounce.
        more = {Value::Map({"type", "TapTween", "id", 7, "objects", Value::List({20}), "animate", true, "time", 0.5f,
                            "relations", Value::List({Rel(3, "Start", "Complete")})})};
        TransformAction* a = Action("scale", 0.5f, {"target_vector", Vector3(3, 3, 3)});
        auto* tap = dynamic_cast<TapAction*>(project->GetAction(7).get());
        ASSERT_NE(tap, nullptr);
        tap->Tap(N(20), Vector3(0, 0, 0));
        Frames(c.framesIntoBounce);
        // Below the resting scale of 2, which shows that the bounce really is under way.
        ASSERT_LT(N(20)->transform()->localScale().x, 1.99f);
        a->Start();
        // The bounce is over and its resting scale back before the run begins.
        EXPECT_FALSE(Tween::IsRunning(Tween::Key(N(20)), "tap-bounce-7"));
        // A tolerance of 0 asks for exactly the resting scale, so even a trace of the bounce would
        // fail.
        ExpectVec((*a->initialVector)[0], Vector3(2, 2, 2), 0.0f);
        // On its way out the bounce is dropped without an exit; on its way back it counts as
        // completed.
        const std::vector<std::string> expected =
            c.bounceCompletes ? std::vector<std::string>{"start 2", "start 3"} : std::vector<std::string>{"start 2"};
        EXPECT_EQ(Take(), expected);
        // This first step applies the run's starting value, so the node must still show 2.
        Frames(1);
        ExpectVec(N(20)->transform()->localScale(), Vector3(2, 2, 2));
        Frames(12);
        ExpectVec(N(20)->transform()->localScale(), Vector3(3, 3, 3));
        more.clear();
    }
}

// With the player's render-order manager and real mesh components.
class TransformActionPageTest : public pagetest::PageComponentTest {
protected:
    // The "Transform" type has to be registered before a test builds a page that uses it.
    void SetUp() override {
        PageComponentTest::SetUp();
        ZozuVeradi::Actions::ActionTypes::RegisterAll();
    }
};

TEST_F(TransformActionPageTest, WorldMoveOfAMeshReordersItsDrawing) {
    using pagetest::NodeTable;
    using pagetest::QuadMesh;
    using pagetest::Table;
    // With "is_local" false the target is a world position. The parent stands at x 10, so world x
    // 4 is local x -6.
    Value mover = Value::Map({"type", "Transform", "id", 1, "transform_type", "position", "is_local", false, "time",
                              0.5f, "ease_type", "easeNone", "objects", Value::List({11}), "target_vector",
                              Vector3(4, 0, -30)});
    // Node 11 sits inside node 10, which is moved by (10, 0, 0).
    Value child = NodeTable(11, Table({"mesh", QuadMesh(1, 1)}));
    Value parentNode = NodeTable(10, Table({"mesh", QuadMesh(1, 1)}), {"position", Vector3(10, 0, 0), "nodes", Value::List({child})});
    Build({pagetest::SceneTable(1, "scene2d", {parentNode}, {"actions", Value::List({mover})})});
    Scene* s = project->scenes.at(0).Get();
    Show(s);
    Frame();
    ZozuVeradi::Components::MeshComponent* mesh = MeshOf(11);
    ASSERT_NE(mesh, nullptr);
    // Taken before the move: the last check needs it, as a matching order alone would not show
    // that the order changed.
    const int32_t before = mesh->SortingOrder();

    auto* a = dynamic_cast<TransformAction*>(project->GetAction(1).get());
    ASSERT_NE(a, nullptr);
    a->Start();
    for (int i = 0; i < 40; ++i) Frame();
    ExpectVec(project->GetNode(11)->transform()->position(), Vector3(4, 0, -30));
    ExpectVec(project->GetNode(11)->transform()->localPosition(), Vector3(-6, 0, -30));
    // Nearer the camera now: the sorting key followed the depth during the move.
    EXPECT_EQ(mesh->SortingOrder(), mesh->VirtualRenderOrder());
    EXPECT_NE(mesh->SortingOrder(), before);
}

// The reverse of the case above: here the tap comes while a scale run is going. The run is paused,
// the bounce plays around the scale it had reached, and the run then goes on to its target.
TEST_F(TransformActionTest, TapBounceHoldsARunningScaleRunAndHandsItBack) {
    more = {Value::Map({"type", "TapTween", "id", 7, "objects", Value::List({20}), "animate", true, "time", 0.25f})};
    TransformAction* a = Action("scale", 1.0f, {"target_vector", Vector3(3, 3, 3)});
    auto* tap = dynamic_cast<TapAction*>(project->GetAction(7).get());
    ASSERT_NE(tap, nullptr);
    a->Start();
    Frames(6);
    const Vector3 held = N(20)->transform()->localScale();
    // 6 frames are 0.25 s of a 1 s run from 2 to 3, so the scale is about 2.25.
    ASSERT_GT(held.x, 2.1f);
    ASSERT_TRUE(a->tweens && (*a->tweens)[0]);
    // Holding the pointer lets the test follow this very tween and see that it is paused and
    // resumed, not replaced.
    const std::shared_ptr<Tween::Base> run = (*a->tweens)[0];

    tap->Tap(N(20), Vector3(0, 0, 0));
    EXPECT_TRUE(run->paused);
    Frames(3);
    // Bouncing about the held scale, not stopped by the bounce's own scale tween.
    EXPECT_LT(N(20)->transform()->localScale().x, held.x);
    EXPECT_FALSE(run->stop);
    // Together with the 3 frames above this exceeds the 0.5 s of the bounce, 0.25 s each way, so
    // the run has been handed back.
    Frames(10);
    EXPECT_FALSE(run->paused);
    EXPECT_GT(N(20)->transform()->localScale().x, held.x - 1e-4f);
    // 1.5 s, more than the 0.75 s or so that the run had left.
    Frames(30);
    ExpectVec(N(20)->transform()->localScale(), Vector3(3, 3, 3));
    EXPECT_FALSE(a->playing);
    more.clear();
}
