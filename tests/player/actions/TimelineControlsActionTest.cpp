#include "player/actions/TimelineControlsAction.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/core/Transform.h"
#include "engine/input/ScriptedInput.h"
#include "engine/render/Camera.h"
#include "player/components/TimelineComponent.h"
#include "tests/player/actions/ActionPageFixture.h"

using namespace actionpage;
using Engine::Vector2;
using Engine::Vector3;
using ZozuVeradi::Actions::TimelineControlsAction;
using ZozuVeradi::Components::TimelineComponent;

namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr int kCrab = 10;
constexpr int kLine = 30;
constexpr int kPlay = 51, kPause = 52, kStop = 53, kBar = 54, kMask = 55, kArea = 56, kKnob = 57;
// The crab moves from x 0 to x 10 over 2 s.
constexpr float kTotal = 2.0f;
// While playing the knob may be one frame of playback behind the time: 8 / 2 / 60 units.
constexpr float kFollow = 0.07f;

Value Key(float time, float value) { return Value::List({"Power0.easeNone", time, value}); }

Value Quad(int id, const char* name, Vector3 at, float w, float h, std::initializer_list<Value> extra = {}) {
    Value n = NodeTable(id, Table({"mesh", QuadMesh(w, h)}), {"name", name, "position", at});
    const ValueList items(extra);
    for (std::size_t i = 0; i + 1 < items.size(); i += 2) n.AsMap()->Set(items[i], items[i + 1]);
    return n;
}

struct Projection {
    const char* name;
    bool perspective;
    // Depth of the bar in front of the camera's plane.
    float barZ;
};

void PrintTo(const Projection& p, std::ostream* os) { *os << p.name; }

class TimelineControlsActionTest : public ActionPageTest, public ::testing::WithParamInterface<Projection> {
protected:
    void SetUp() override {
        ActionPageTest::SetUp();
        EnablePointer();
    }

    // The page: a camera, the crab with its timeline on node 30, and the bar: play and pause
    // on one spot, stop, a line from (-4, -3) to (4, -3), the progress area along it and the
    // knob at its start, drawn above the area.
    Scene* Page(bool autostart = true, bool withBar = true, Value points = Value()) {
        const Projection p = GetParam();
        Value cameraTable = p.perspective ? Table({"projection", "perspective"}) : Table({});
        Value camera = NodeTable(100, Table({"camera", cameraTable}), {"position", Vector3(0, 0, -20)});
        Value crab = NodeTable(kCrab, Table({"mesh", QuadMesh(1, 1)}), {"name", "crab", "position", Vector3(0, 6, 0)});
        Value line = NodeTable(
            kLine, Table({"timeline", Table({"timeline", Value::Map({kCrab, Value::Map({"position.x", Value::List({Key(0, 0), Key(kTotal, 10)})})})})}));
        if (points.IsNull()) points = Value::List({Vector3(-4, 0, 0), Vector3(4, 0, 0)});
        Value bar = NodeTable(kBar, Table({}), {"name", "ProgressBar", "position", Vector3(0, -3, 0), "points", points});
        Value mask = NodeTable(kMask, Table({}),
                               {"name", "ProgressStateMask", "nodes",
                                Value::List({Quad(kArea, "ProgressHandler", Vector3(0, -3, 0), 10, 1),
                                             Quad(kKnob, "ProgressButton", Vector3(-4, -3, 0), 1, 1, {"render_order", 5})})});
        Value controls = NodeTable(50, Table({}),
                                   {"name", "Bar", "timeline_controls", true, "position", Vector3(0, 0, p.barZ), "nodes",
                                    Value::List({Quad(kPlay, "PlayButton", Vector3(-6, 4, 0), 2, 2),
                                                 Quad(kPause, "PauseButton", Vector3(-6, 4, 0), 2, 2),
                                                 Quad(kStop, "StopButton", Vector3(-2, 4, 0), 2, 2), bar, mask})});
        Value nodes = Value::List({camera, crab, line});
        if (withBar) nodes.AsList()->push_back(controls);
        Value action = Value::Map({"type", "TimeLinePlayer", "id", 1, "object", kLine, "autostart", autostart, "relations",
                                   Value::List({Rel(3, "Start", "Start"), Rel(4, "Start", "Stop"), Rel(5, "Start", "Complete")})});
        Value scene = Value::Map({"id", 1, "type", "scene2d", "nodes", nodes, "actions",
                                  Value::List({action, Value::Map({"type", kProbeType, "id", 3}),
                                               Value::Map({"type", kProbeType, "id", 4}),
                                               Value::Map({"type", kProbeType, "id", 5})})});
        Build({scene});
        Scene* s = project->scenes.at(0).Get();
        Show(s);
        s->StartPlaying();
        Frame();
        return s;
    }

    TimelineControlsAction* Action() { return dynamic_cast<TimelineControlsAction*>(project->GetAction(1).get()); }
    TimelineComponent* Line() { return project->GetNode(kLine)->Get<TimelineComponent>(); }
    Node* N(int id) { return project->GetNode(id); }
    Vector3 World(int id) { return N(id)->transform()->position(); }
    float CrabX() { return N(kCrab)->transform()->localPosition().x; }
    // Where the bar's line is at `t` of the way.
    Vector3 OnLine(float t) { return Vector3(-4 + 8 * t, -3, GetParam().barZ); }

    Engine::Camera* Camera() {
        auto* c = CameraOf(100);
        return c ? c->RenderCamera() : nullptr;
    }
    Vector2 Screen(const Vector3& world) {
        const Vector3 s = Camera()->WorldToScreenPoint(world);
        return Vector2(s.x, s.y);
    }

    void Run(Engine::ScriptedInput& script) {
        script.Start();
        for (int i = 0; i <= script.lastFrame() + 1; ++i) Frame(kDt);
    }
    void TapOn(int id) {
        Engine::ScriptedInput s;
        s.Tap(0, Screen(World(id)));
        Run(s);
    }
    void TapAt(const Vector3& world) {
        Engine::ScriptedInput s;
        s.Tap(0, Screen(world));
        Run(s);
    }
    // Presses the knob, drags it to `to` in 10 moves and, unless told not to, lets go.
    void DragKnob(const Vector3& to, Engine::ScriptedInput& s, bool release = true) {
        const Vector2 from = Screen(World(kKnob));
        const Vector2 end = Screen(to);
        s.Press(0, from);
        for (int i = 1; i <= 10; ++i) s.Move(i, from + (end - from) * (static_cast<float>(i) / 10.0f));
        if (release) s.Release(11, end);
        Run(s);
    }

    bool Shown(int id) { return N(id)->Visible(); }
    void ExpectNear(const Vector3& got, const Vector3& want, float tolerance = 0.02f) {
        EXPECT_NEAR(got.x, want.x, tolerance);
        EXPECT_NEAR(got.y, want.y, tolerance);
        EXPECT_NEAR(got.z, want.z, tolerance);
    }
};

}  // namespace

TEST_P(TimelineControlsActionTest, PlayPauseAndSeekThroughTheKnob) {
    Page();
    TimelineControlsAction* a = Action();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(journal, (Journal{"start 3"}));
    EXPECT_TRUE(Shown(kPlay));
    EXPECT_FALSE(Shown(kPause));
    ExpectNear(a->point1, Vector3(4, 0, 0));

    TapOn(kPlay);
    EXPECT_TRUE(Line()->IsPlaying());
    EXPECT_TRUE(a->isPlaying);
    EXPECT_FALSE(Shown(kPlay));
    EXPECT_TRUE(Shown(kPause));
    for (int i = 0; i < 58; ++i) Frame(kDt);
    // About one second in: half way, and the knob with it.
    const float playedFor = Line()->CurrentTime();
    EXPECT_NEAR(playedFor, 1.0f, 0.05f);
    ExpectNear(World(kKnob), OnLine(playedFor / kTotal), kFollow);

    TapOn(kPause);
    EXPECT_FALSE(Line()->IsPlaying());
    EXPECT_FALSE(a->isPlaying);
    EXPECT_TRUE(Shown(kPlay));
    EXPECT_FALSE(Shown(kPause));
    const float pausedAt = Line()->CurrentTime();
    for (int i = 0; i < 30; ++i) Frame(kDt);
    EXPECT_FLOAT_EQ(Line()->CurrentTime(), pausedAt);

    // Dragging while paused scrubs and stays paused.
    Engine::ScriptedInput drag;
    DragKnob(OnLine(0.75f), drag);
    ExpectNear(World(kKnob), OnLine(0.75f));
    EXPECT_NEAR(Line()->CurrentTime(), 1.5f, 0.01f);
    EXPECT_NEAR(CrabX(), 7.5f, 0.05f);
    EXPECT_FALSE(Line()->IsPlaying());
    EXPECT_TRUE(Shown(kPlay));

    // Playing on from there: at the end the crab is back where play found it, the bar shows
    // play again and the knob stays at the end.
    const float before = CrabX();
    TapOn(kPlay);
    EXPECT_TRUE(Line()->IsPlaying());
    for (int i = 0; i < 40; ++i) Frame(kDt);
    EXPECT_FALSE(Line()->IsPlaying());
    EXPECT_FLOAT_EQ(CrabX(), before);
    EXPECT_TRUE(Shown(kPlay));
    EXPECT_FALSE(Shown(kPause));
    EXPECT_TRUE(a->isPlaying);
    ExpectNear(World(kKnob), OnLine(1.0f));

    // Play again ends at once, with nothing left to play: the bar keeps showing play.
    TapOn(kPlay);
    EXPECT_FALSE(Line()->IsPlaying());
    EXPECT_TRUE(Shown(kPlay));
    EXPECT_FALSE(Shown(kPause));

    // Stop rewinds the knob, the time and the animation (from a scrubbed pose).
    Engine::ScriptedInput scrub;
    DragKnob(OnLine(0.5f), scrub);
    ASSERT_GT(CrabX(), 1.0f);
    TapOn(kStop);
    EXPECT_FLOAT_EQ(Line()->CurrentTime(), 0.0f);
    ExpectNear(World(kKnob), OnLine(0.0f));
    EXPECT_NEAR(CrabX(), 0.0f, 1e-4f) << "stop leaves the animation where it was";
    EXPECT_FALSE(a->isPlaying);
    // No exit but "Start" in all of it.
    EXPECT_EQ(journal, (Journal{"start 3"}));
}

TEST_P(TimelineControlsActionTest, DraggingWhilePlayingPausesScrubsAndResumesOnRelease) {
    Page();
    TapOn(kPlay);
    for (int i = 0; i < 20; ++i) Frame(kDt);
    ASSERT_TRUE(Line()->IsPlaying());

    Engine::ScriptedInput drag;
    DragKnob(OnLine(0.25f), drag, false);
    // Held: paused, with the animation under the finger.
    EXPECT_FALSE(Line()->IsPlaying());
    EXPECT_NEAR(Line()->CurrentTime(), 0.5f, 0.01f);
    ExpectNear(World(kKnob), OnLine(0.25f));
    EXPECT_NEAR(CrabX(), 2.5f, 0.05f);
    for (int i = 0; i < 10; ++i) Frame(kDt);
    EXPECT_NEAR(Line()->CurrentTime(), 0.5f, 0.01f);

    Engine::ScriptedInput up;
    up.Release(0, Screen(OnLine(0.25f)));
    Run(up);
    EXPECT_TRUE(Line()->IsPlaying());
    for (int i = 0; i < 30; ++i) Frame(kDt);
    EXPECT_NEAR(Line()->CurrentTime(), 1.0f, 0.06f);
    ExpectNear(World(kKnob), OnLine(Line()->CurrentTime() / kTotal), kFollow);
}

TEST_P(TimelineControlsActionTest, AClickOnTheProgressAreaJumpsThereAndPlaybackGoesOn) {
    Page();
    TapOn(kPlay);
    for (int i = 0; i < 10; ++i) Frame(kDt);
    TapAt(OnLine(0.5f));
    ExpectNear(World(kKnob), OnLine(Line()->CurrentTime() / kTotal), kFollow);
    EXPECT_NEAR(Line()->CurrentTime(), 1.0f, 0.05f);
    EXPECT_TRUE(Line()->IsPlaying());

    // While paused the click seeks and stays paused.
    TapOn(kPause);
    TapAt(OnLine(0.875f));
    EXPECT_NEAR(Line()->CurrentTime(), 1.75f, 0.01f);
    ExpectNear(World(kKnob), OnLine(0.875f));
    EXPECT_FALSE(Line()->IsPlaying());
}

TEST_P(TimelineControlsActionTest, AResetBeforeAnyStartChangesNothing) {
    Page(false);
    TimelineControlsAction* a = Action();
    Line()->SetTime(1.25f);
    a->ResetAction();
    a->StopPlaying();
    EXPECT_FLOAT_EQ(Line()->CurrentTime(), 1.25f);
    // Nothing bound yet: both buttons as the data has them, nothing listens.
    EXPECT_TRUE(Shown(kPlay));
    EXPECT_TRUE(Shown(kPause));
    EXPECT_FALSE(a->progressButton);
    EXPECT_EQ(MeshOf(kKnob)->ColliderReferenceCount(), 0);
    EXPECT_TRUE(journal.empty());
}

TEST_P(TimelineControlsActionTest, StartingTwiceListensOnceAndStoppingLetsGo) {
    Page(false);
    TimelineControlsAction* a = Action();
    a->Start();
    a->Start();
    EXPECT_EQ(MeshOf(kKnob)->ColliderReferenceCount(), 3);
    EXPECT_EQ(MeshOf(kPlay)->ColliderReferenceCount(), 1);
    EXPECT_EQ(MeshOf(kArea)->ColliderReferenceCount(), 1);

    TapOn(kPlay);
    for (int i = 0; i < 30; ++i) Frame(kDt);
    a->Stop();
    EXPECT_FALSE(Line()->IsPlaying());
    EXPECT_FLOAT_EQ(Line()->CurrentTime(), 0.0f);
    ExpectNear(World(kKnob), OnLine(0.0f));
    for (int id : {kPlay, kPause, kStop, kArea, kKnob}) EXPECT_EQ(MeshOf(id)->ColliderReferenceCount(), 0) << id;
    // The bar no longer answers, and a second stop does not touch the timeline again.
    TapOn(kPlay);
    EXPECT_FALSE(Line()->IsPlaying());
    Line()->SetTime(0.5f);
    a->ResetAction();
    EXPECT_FLOAT_EQ(Line()->CurrentTime(), 0.5f);
    // The bound nodes are remembered; a new start listens again.
    a->Start();
    EXPECT_EQ(MeshOf(kKnob)->ColliderReferenceCount(), 3);
    EXPECT_EQ(journal, (Journal{"start 3", "start 3", "start 4", "start 3"}));
}

TEST_P(TimelineControlsActionTest, WithoutABarOrATimelineOnlyStartFires) {
    Page(true, false);
    EXPECT_EQ(journal, (Journal{"start 3"}));
    EXPECT_FALSE(Action()->playButton);
    Action()->Update();
    EXPECT_FALSE(Line()->IsPlaying());
}

TEST_P(TimelineControlsActionTest, ALineOfNoLengthIgnoresDragsAndClicks) {
    Page(true, true, Value::List({Vector3(1, 0, 0), Vector3(1, 0, 0)}));
    Line()->SetTime(0.5f);
    const Vector3 knob = World(kKnob);
    Engine::ScriptedInput drag;
    DragKnob(OnLine(0.75f), drag);
    TapAt(OnLine(0.5f));
    EXPECT_FLOAT_EQ(Line()->CurrentTime(), 0.5f);
    ExpectNear(World(kKnob), knob, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Pages, TimelineControlsActionTest,
                         ::testing::Values(Projection{"Orthographic", false, 0.0f}, Projection{"Perspective", true, 10.0f}),
                         [](const ::testing::TestParamInfo<Projection>& info) { return std::string(info.param.name); });
