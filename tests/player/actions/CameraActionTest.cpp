/*
 * Runs a camera action against the camera of node 100 and follows its zoom, its place and its
 * exits frame by frame. CameraPage builds a flat page whose camera stands at z -20 with zoom 1,
 * and Seconds then advances it in frames of 1/50 second. The table of moves covers easing,
 * projection and slowed game time, and the later tests cover what can interrupt a move or keep it
 * from starting. The time scale is global state, so it is put back after each test.
 */
#include "player/actions/CameraAction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "tests/player/actions/GestureFixture.h"

using namespace gesturetest;
using ZozuVeradi::Actions::CameraAction;

namespace {

// Camera action 1 drives camera node 100 of a flat page; probes 2, 3 and 4 hear its "Start",
// "Complete" and "Stop". Node 21 is a plain picture.
constexpr float kAt = -20.0f;
constexpr float kDt = 1.0f / 50.0f;

class CameraActionTest : public GestureTest {
protected:
    // Goes before the base's tear-down and also runs after a failed assertion, so a slowed clock
    // cannot leak into the next test.
    void TearDown() override {
        Engine::Time::SetTimeScale(1.0f);
        GestureTest::TearDown();
    }

    // The keys are a flat run of names and values, and "more" adds further actions after the
    // probes.
    Scene* CameraPage(const char* projection, const std::vector<Value>& keys, std::vector<Value> more = {}) {
        Value camera = ActionTable("Camera", 1, {Rel(2, "Start", "Start"), Rel(3, "Start", "Complete"), Rel(4, "Start", "Stop")},
                                   {"object", 100});
        // Set last, so a test can override the defaults above; one of them points "object" at node
        // 21 in this way.
        for (std::size_t i = 0; i + 1 < keys.size(); i += 2) camera.AsMap()->Set(keys[i], keys[i + 1]);
        Value actions = Value::List({camera, Probe(2), Probe(3), Probe(4)});
        for (const Value& a : more) actions.AsList()->push_back(a);
        Value cameraNode =
            NodeTable(100, Table({"camera", Table({"projection", projection})}), {"position", Vector3(0, 0, kAt)});
        Value picture = NodeTable(21, Table({"mesh", QuadMesh(2, 2)}));
        return Page({SceneTable(1, "scene2d", {cameraNode, picture}, {"actions", actions})});
    }

    CameraAction* Camera(int id = 1) { return Action<CameraAction>(id); }
    CameraComponent* Component() { return CameraOf(100); }
    Engine::Transform* Node100() { return N(100)->transform(); }
    void Seconds(float s) {
        // Adding 0.5 rounds to the nearest whole frame: 0.2 seconds are 10 frames, even if the
        // division comes out just under 10.
        for (int i = 0, n = static_cast<int>(s / kDt + 0.5f); i < n; ++i) Frame(kDt);
    }
    int Count(const std::vector<std::string>& journal, const std::string& line) {
        return static_cast<int>(std::count(journal.begin(), journal.end(), line));
    }
};

// One row of the move table. Its time has to repeat the "time" among the keys, since the test
// waits by the former while the action runs by the latter.
struct MoveCase {
    const char* name;
    const char* projection;
    std::vector<Value> keys;
    float time;
    float timeScale;
    // Halfway and at the end: the zoom, the node's place.
    float halfZoom;
    Vector3 halfAt;
    float endZoom;
    Vector3 endAt;
    // The orthographic size at the end (0: shrunk toward nothing).
    float endSize;
};

class CameraMoveTest : public CameraActionTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(CameraMoveTest, ZoomsAndMovesInRealTimeThenCompletesOnce) {
    const MoveCase& c = GetParam();
    CameraPage(c.projection, c.keys);
    Engine::Time::SetTimeScale(c.timeScale);
    Camera()->Start();
    EXPECT_EQ(Take(), std::vector<std::string>{"start 2"});

    Seconds(c.time / 2);
    // A linear zoom from 1 to 2 in one second changes by 0.02 per frame, so the tolerance leaves
    // room for about one frame.
    EXPECT_NEAR(Component()->Zoom(), c.halfZoom, 0.03f);
    // Within about one frame's way.
    EXPECT_NEAR(Vector3::Distance(Node100()->localPosition(), c.halfAt), 0.0f, 0.5f);
    EXPECT_TRUE(Take().empty());

    // A tenth of a second past the end; from then on the values must be the exact targets, not
    // merely close to them.
    Seconds(c.time / 2 + 0.1f);
    EXPECT_FLOAT_EQ(Component()->Zoom(), c.endZoom);
    EXPECT_NEAR(Vector3::Distance(Node100()->localPosition(), c.endAt), 0.0f, 1e-4f);
    const float size = Component()->renderCamera->orthographicSize();
    if (c.endSize > 0.0f) {
        EXPECT_FLOAT_EQ(size, c.endSize);
    } else {
        // Zoomed toward nothing: the last size above zero stays, zero itself is never applied.
        EXPECT_GT(size, 0.0f);
        EXPECT_LT(size, 1.0f);
    }
    // A page camera with a camera of its own is never turned.
    EXPECT_GT(std::fabs(Node100()->rotation().w), 0.99999f);
    EXPECT_EQ(Take(), std::vector<std::string>{"start 3"});
    // The finished move must not report its end again.
    Seconds(0.5f);
    EXPECT_TRUE(Take().empty());
}

// Where the camera starts. As a target vector it keeps the node in place, so that only the zoom
// moves.
const Vector3 kHome{0, 0, kAt};

// Half values lie midway from zoom 1 at the start place, such as (1 + 2) / 2 = 1.5. The final size
// is 14.5 times the zoom: 29 at zoom 2 and 7.25 at zoom 0.5. The row names become test names, so
// they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, CameraMoveTest,
    ::testing::Values(
        MoveCase{"Zoom2", "orthographic", {"ease_function", "Power0", "target_zoom", 2, "target_vector", kHome, "time", 1.0f}, 1.0f, 1.0f, 1.5f,
                 kHome, 2.0f, kHome, 29.0f},
        // Game time at a tenth: the move still takes one second.
        MoveCase{"Zoom2SlowGame", "orthographic", {"ease_function", "Power0", "target_zoom", 2.0f, "target_vector", kHome, "time", 1.0f}, 1.0f,
                 0.1f, 1.5f, kHome, 2.0f, kHome, 29.0f},
        // In-out quadratic: halfway in time is halfway on the way; the zoom stays 1.
        MoveCase{"Move",
                 "orthographic",
                 {"ease_type", "easeInOut", "ease_function", "Power1", "target_vector", Vector3(3, 2, kAt), "time", 0.5f},
                 0.5f, 1.0f, 1.0f, Vector3(1.5f, 1, kAt), 1.0f, Vector3(3, 2, kAt), 14.5f},
        // An unknown ease function: nothing after it is read, so zoom 0 at the origin.
        MoveCase{"EaseBackReadsNothing",
                 "orthographic",
                 {"ease_function", "Back", "target_zoom", 3, "target_vector", Vector3(3, 2, kAt), "time", 0.5f},
                 0.5f, 1.0f, 0.5f, Vector3(0, 0, kAt / 2), 0.0f, Vector3(0, 0, 0), 0.0f},
        MoveCase{"PerspectiveDoesNotTurn",
                 "perspective",
                 {"ease_function", "Power0", "target_zoom", 0.5f, "target_vector", Vector3(-2, 0, kAt), "target_rotation",
                  Vector3(0, 30, 0), "time", 0.5f},
                 0.5f, 1.0f, 0.75f, Vector3(-1, 0, kAt), 0.5f, Vector3(-2, 0, kAt), 7.25f}),
    [](const ::testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

TEST_F(CameraActionTest, ASecondActionOnTheNodeStopsTheFirstOnesMove) {
    // Its Complete goes to probe 6, so the journal tells which of the two moves reached its end.
    Value second = ActionTable("Camera", 5, {Rel(6, "Start", "Complete")},
                               {"object", 100, "ease_function", "Power0", "target_vector", Vector3(-5, 0, kAt), "target_zoom", 0.5f,
                                "time", 0.5f});
    CameraPage("orthographic", {"ease_function", "Power0", "target_vector", Vector3(5, 0, kAt), "target_zoom", 2, "time", 0.5f},
               {second, Probe(6)});
    Camera()->Start();
    // The first move is then about 2 units along its way to x 5, and the second takes over from
    // there toward -5.
    Seconds(0.2f);
    Camera(5)->Start();
    Seconds(1.0f);
    const std::vector<std::string> got = Take();
    // The replaced move never completes, even though the wait goes well past its 0.5 seconds.
    EXPECT_EQ(Count(got, "start 3"), 0);
    EXPECT_EQ(Count(got, "start 6"), 1);
    EXPECT_NEAR(Node100()->localPosition().x, -5.0f, 1e-4f);
    EXPECT_FLOAT_EQ(Component()->Zoom(), 0.5f);
}

TEST_F(CameraActionTest, APausedSceneHoldsTheMove) {
    Scene* s = CameraPage("orthographic", {"ease_function", "Power0", "target_vector", Vector3(4, 0, kAt), "time", 0.5f});
    s->SetIsPaused(true);
    Camera()->Start();
    // Twice the time of the move. It ignores the game's time scale, but a paused scene must hold
    // it all the same.
    Seconds(1.0f);
    EXPECT_NEAR(Node100()->localPosition().x, 0.0f, 1e-4f);
    s->SetIsPaused(false);
    Seconds(1.0f);
    EXPECT_NEAR(Node100()->localPosition().x, 4.0f, 1e-4f);
    EXPECT_EQ(Count(Take(), "start 3"), 1);
}

TEST_F(CameraActionTest, StoppingEndsTheMoveWithoutCompletion) {
    CameraPage("orthographic", {"ease_function", "Power0", "target_vector", Vector3(4, 0, kAt), "time", 0.5f});
    Camera()->Start();
    Seconds(0.2f);
    Camera()->Stop();
    // Read after the stop, at about 1.6 of the 4 units: the node stays where it was and neither
    // jumps to the target nor returns.
    const float x = Node100()->localPosition().x;
    EXPECT_GT(x, 0.0f);
    Seconds(1.0f);
    EXPECT_FLOAT_EQ(Node100()->localPosition().x, x);
    const std::vector<std::string> got = Take();
    EXPECT_EQ(Count(got, "start 3"), 0);
    EXPECT_EQ(Count(got, "start 4"), 1);
    // The action lets go of its tween, so nothing is left that could complete later.
    EXPECT_EQ(Camera()->moveTween, nullptr);
}

TEST_F(CameraActionTest, NoTimeCompletesAtOnceAndOnce) {
    CameraPage("orthographic", {"ease_function", "Power0", "target_vector", Vector3(4, 1, kAt), "target_zoom", 2, "time", 0});
    Camera()->Start();
    // Both exits fire inside Start, before any frame has run, and the final place and zoom are
    // already applied.
    EXPECT_EQ(Take(), (std::vector<std::string>{"start 2", "start 3"}));
    EXPECT_NEAR(Node100()->localPosition().x, 4.0f, 1e-4f);
    EXPECT_FLOAT_EQ(Component()->Zoom(), 2.0f);
    Seconds(0.5f);
    EXPECT_TRUE(Take().empty());
}

TEST_F(CameraActionTest, ANodeWithoutCameraOnlyFiresStart) {
    // Node 21 has only a mesh. The action fires Start and goes no further, so anything chained to
    // its Complete does not run.
    CameraPage("orthographic", {"object", 21, "target_vector", Vector3(4, 1, 0), "time", 0.2f});
    Camera()->Start();
    Seconds(0.5f);
    EXPECT_EQ(Take(), std::vector<std::string>{"start 2"});
    EXPECT_NEAR(N(21)->transform()->localPosition().x, 0.0f, 1e-5f);
    EXPECT_EQ(Camera()->moveTween, nullptr);
}

TEST_F(CameraActionTest, SettingsFromData) {
    CameraPage("orthographic", {"target_zoom", 3, "target_vector", Vector3(1, 2, 3), "target_rotation", Vector3(4, 5, 6),
                                "ease_type", "easeOut", "ease_function", "Sine"});
    EXPECT_FLOAT_EQ(Camera()->targetZoom, 3.0f);
    EXPECT_EQ(Camera()->targetVector, Vector3(1, 2, 3));
    EXPECT_EQ(Camera()->targetRotate, Vector3(4, 5, 6));
    // The type and the function are read as two names and joined into one easing: "easeOut" with
    // "Sine".
    EXPECT_EQ(Camera()->easeType, Tween::EaseType::easeOutSine);
    // Without an ease function nothing after the easing names is read.
    for (const auto& [function, zoom] : {std::pair<const char*, float>{"Power0", 1.0f}, {nullptr, 0.0f}}) {
        Value bare = ActionTable("Camera", 9, {}, {"object", 100, "target_vector", Vector3(1, 2, 3)});
        // In the second round the key is left out altogether instead of being set to null.
        if (function) bare.AsMap()->Set("ease_function", function);
        auto made = ZozuVeradi::ActionFactory::Create("Camera");
        // The action is made and read without a page, so what is checked comes from the table
        // alone.
        made->Initialize(bare.AsMap());
        auto& camera = static_cast<CameraAction&>(*made);
        // The table has no "target_zoom": with an ease function the zoom falls back to 1, without
        // one the reading stops early and it stays 0.
        EXPECT_FLOAT_EQ(camera.targetZoom, zoom);
        EXPECT_EQ(camera.targetVector, function ? Vector3(1, 2, 3) : Vector3(0, 0, 0));
    }
}

}  // namespace
