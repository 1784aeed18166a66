/*
 * Checks a wheel that turns under the finger and a click that sends a node to a place. Pages are
 * built from tables, and pointer scripts are aimed by projecting world points through the camera
 * that draws the page. Frames are then run up to a given script frame, and the tests read the node
 * transforms, the rotator's velocity, the book's freeze counter and the probe journal. The page
 * has to be built before a script is written, because the camera and the wheel's resting axes come
 * from it. The journal is cleared once per page, so counts add up over a whole test.
 */
#include "player/actions/InfluenceAction.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "player/actions/InfluenceRotator.h"
#include "player/actions/TransformAction.h"
#include "player/switch/IFlipBook.h"
#include "tests/player/actions/GestureFixture.h"

using namespace gesturetest;
using ZozuVeradi::InfluenceRotator;
using ZozuVeradi::Actions::InfluenceAction;
using ZozuVeradi::Actions::TransformAction;

namespace {

constexpr float kFrame = 1.0f / 60.0f;
// Wheel velocities here are radians per frame, while node angles and the wrap functions use
// degrees; this joins the two.
constexpr float kRadToDeg = 57.29578f;

// The 3D book as the wheel sees it: the camera control's two counters and the ray camera
// that draws and hit-tests the book's scenes.
using CountingBook = booktree::ProbeFlipBook;

// Wheel 1 on node 10: "Start" and "Stop" into probes 2 and 3, the door transform 5 linked.
Value SpinTable(std::initializer_list<Value> extra = {}) {
    // The relation from "Update" to 5 is the link to the door. "autostart" makes the wheel live
    // once the page plays, and the extra pairs are merged last so that a test can replace any of
    // these settings.
    return With(ActionTable("Influence", 1, {Rel(2, "Start", "Start"), Rel(3, "Start", "Stop"), Rel(5, "Start", "Update")},
                            {"autostart", true, "object", 10, "influence_type", "spin", "friction", 0.9f,
                             "max_velocity", 1.0f, "min_for_stop", 0.01f}),
                extra);
}

// Slides door 20 from x 0 to x 10 (its y and z stay).
Value DoorTable() {
    // With linear easing over 10 units the door's x is ten times the progress. Probe 6 hangs on
    // the transform's own Start, so it shows whether the transform was started or merely scrubbed.
    return ActionTable("Transform", 5, {Rel(6, "Start", "Start")},
                       {"objects", Value::List({20}), "transform_type", "position", "time", 1.0f, "target_vector",
                        Vector3(10, -4, 0), "is_local", true, "ease_type", "easeNone", "ease_function", "Power0"});
}

// Where a page shows its wheel, and through which camera.
enum class PageKind {
    // A flat page drawn by its own orthographic camera; no 3D book.
    Flat,
    // The same flat page in a 3D book.
    FlatInBook,
    // A three-dimensional page drawn by the 3D book's perspective camera, its wheel tilted
    // back so that it faces the camera at an angle.
    Book3D,
};

const char* NameOf(PageKind kind) {
    switch (kind) {
        case PageKind::Flat: return "flat";
        case PageKind::FlatInBook: return "flat in a 3D book";
        case PageKind::Book3D: return "3D";
    }
    // Reached only by a value outside the enum.
    return "";
}

class InfluenceActionTest : public GestureTest {
protected:
    // A page with the wheel (node 10, a 4 x 4 quad at the origin), the door (node 20) and the
    // given actions, shown and started.
    Scene* SpinPage(std::vector<Value> actions, PageKind kind = PageKind::Flat) {
        const bool in3D = kind == PageKind::Book3D;
        // A flat page without a book leaves the book pointer null, and the tests use that to skip
        // their freeze checks.
        if (kind != PageKind::Flat) MakeBook();
        Value wheel = NodeTable(10, Table({"mesh", QuadMesh(4, 4)}), {"name", "wheel"});
        // The tilt is about x while the wheel spins about z, so a test can check that spinning
        // leaves the tilt as it was.
        if (in3D) wheel.AsMap()->Set("rotation", Vector3(35, 0, 0));
        Value door = NodeTable(20, Table({"mesh", QuadMesh(1, 1)}), {"name", "door", "position", Vector3(0, -4, 0)});
        Value camera = in3D ? NodeTable(100, Table({"camera", Table({"projection", "perspective"})}),
                                        {"position", Vector3(0, 0, -20)})
                            : CameraNode();
        Value list = Value::List({});
        for (const Value& a : actions) list.AsList()->push_back(a);
        for (int id : {2, 3, 6}) list.AsList()->push_back(Probe(id));
        Build({SceneTable(1, in3D ? "scene3d" : "scene2d", {camera, wheel, door}, {"actions", list})});
        Scene* s = project->scenes.at(0).Get();
        if (in3D) {
            // On the 3D page pointer hits come through the book's camera, so that camera gets a
            // raycaster, and the raycaster has to be told which scene to search.
            auto* raycaster = book->rayCamera->gameObject()->AddComponent<ZozuVeradi::Misc::PhysicsRaycaster2D>();
            raycaster->scene = s;
        }
        Play(s);
        Frame();
        // Drops what the autostart and the first frame wrote, so that counts start with the test's
        // own input.
        journal.clear();
        eye = in3D ? book->rayCamera.Get() : CameraOf(100)->renderCamera.Get();
        // The wheel's own axes at rest, for points around it.
        right = N(10)->transform()->right();
        up = N(10)->transform()->up();
        return s;
    }

    void MakeBook() {
        book = Engine::GameObject::Create("book")->AddComponent<CountingBook>();
        auto* ray = Engine::GameObject::Create("book camera")->AddComponent<Engine::Camera>();
        ray->transform()->SetPosition({0, 0, -20});
        // At 20 units this angle shows about 11.5 units above and below the centre, so the wheel
        // and the door are well in view.
        ray->SetFieldOfView(60.0f);
        ray->SetNearClipPlane(0.3f);
        ray->SetFarClipPlane(1000.0f);
        book->rayCamera = ray;
        ZozuVeradi::PlayerTestAccess::SetFlipBook(*player, book);
    }

    // The screen point over the wheel's plane at `degrees` around its centre, `radius` out.
    Vector2 OnWheel(float degrees, float radius) {
        const float a = degrees / kRadToDeg;
        // 0 degrees lies along the wheel's right axis and 90 along its up axis: 90 degrees at
        // radius 2.5 is the centre plus 2.5 times up. Working in the wheel's plane keeps the point
        // on it when the wheel is tilted.
        const Vector3 world = N(10)->transform()->position() + right * (radius * std::cos(a)) + up * (radius * std::sin(a));
        const Vector3 screen = eye->WorldToScreenPoint(world);
        return {screen.x, screen.y};
    }
    Vector2 OnPage(const Vector3& world) const {
        const Vector3 screen = eye->WorldToScreenPoint(world);
        return {screen.x, screen.y};
    }

    // A press on the wheel at `from` degrees, a move out past the drag threshold, then moves
    // around it to `to` in `steps` equal steps, one a frame. The release is left to the caller.
    Engine::ScriptedInput& Turn(Engine::ScriptedInput& s, float from, float to, int steps) {
        // The press lands inside the quad, which reaches 2 units from its centre to each side. The
        // move outwards keeps the same angle, so passing the drag threshold does not turn the
        // wheel by itself.
        s.Press(0, OnWheel(from, 1.2f)).Move(1, OnWheel(from, 2.5f));
        // From 0 to 90 in 9 steps gives ten degrees a frame in frames 2 to 10, and the last move
        // frame is then 10. A release goes in the frame after it.
        for (int i = 1; i <= steps; ++i)
            s.Move(1 + i, OnWheel(from + (to - from) * static_cast<float>(i) / static_cast<float>(steps), 2.5f));
        lastMoveFrame = 1 + steps;
        lastPoint = OnWheel(to, 2.5f);
        return s;
    }
    // Runs frames up to and including `frame` of a started script, `dt` each.
    void RunTo(int frame, float dt = kFrame) {
        // Frame numbers count from 0, so running to frame 0 runs one frame. A frame that has
        // already run is not repeated, which lets a test call this with rising numbers and look in
        // between.
        while (framesRun <= frame) {
            Frame(dt);
            ++framesRun;
        }
    }
    // Starts the count of frames together with the script; without the reset a second script in
    // the same test would run too few frames.
    void Begin(Engine::ScriptedInput& s) {
        s.Start();
        framesRun = 0;
    }

    InfluenceAction* Wheel() { return Action<InfluenceAction>(1); }
    // Null once the action has been stopped, so tests that go on after a stop must not read
    // through it.
    InfluenceRotator* Rotator() { return Wheel() ? Wheel()->rotator.Get() : nullptr; }
    float Z() { return N(10)->transform()->localEulerAngles().z; }
    float DoorX() { return N(20)->transform()->localPosition().x; }
    int Count(const std::string& line) {
        int n = 0;
        // Adds one for each line that matches in full.
        for (const std::string& l : journal) n += l == line;
        return n;
    }
    MeshComponent* Mesh(int id) { return N(id)->Get<MeshComponent>(); }

    CountingBook* book = nullptr;
    Engine::Camera* eye = nullptr;
    // Kept from before the first turn. The node's own axes turn with the wheel, so points worked
    // out from them later would move along with it.
    Vector3 right, up;
    int lastMoveFrame = 0;
    Vector2 lastPoint;
    int framesRun = 0;
};

// ---- the wheel follows the finger; its angle scrubs the linked transform ----

struct TurnCase {
    const char* name;
    float to;
    int steps;
    // The wheel's angle afterwards, in [0, 360), and the door's scrub progress.
    float angle;
    float progress;
};

class InfluenceTurnTest : public InfluenceActionTest, public ::testing::WithParamInterface<TurnCase> {};

// The door's progress is the angle folded into a half turn and divided by 180. 270 degrees is 90
// the other way, so 0.5; 405 is a whole turn and 45, so 0.25. The finger is never released here,
// so no fling disturbs the angle.
TEST_P(InfluenceTurnTest, TheWheelFollowsTheFingerAndItsAngleScrubsTheLinkedTransform) {
    const TurnCase& c = GetParam();
    SpinPage({SpinTable(), DoorTable()});
    ASSERT_NE(Rotator(), nullptr);
    Engine::ScriptedInput s;
    Turn(s, 0, c.to, c.steps);
    Begin(s);
    RunTo(lastMoveFrame);
    EXPECT_TRUE(Rotator()->dragging);
    EXPECT_NEAR(Z(), c.angle, 0.05f);
    EXPECT_GE(Z(), 0.0f);
    EXPECT_LT(Z(), 360.0f);
    // The wheel's own x axis points at the finger.
    const float a = c.to / kRadToDeg;
    EXPECT_NEAR(Vector3::Dot(N(10)->transform()->right(), right * std::cos(a) + up * std::sin(a)), 1.0f, 1e-4f);
    EXPECT_NEAR(DoorX(), 10.0f * c.progress, 0.01f);
    // One press, one "Start"; the linked transform is scrubbed, never started.
    EXPECT_EQ(Count("start 2"), 1);
    EXPECT_EQ(Count("start 6"), 0);
}

INSTANTIATE_TEST_SUITE_P(Angles, InfluenceTurnTest,
                         ::testing::Values(TurnCase{"QuarterTurn", 90, 9, 90, 0.5f},
                                           TurnCase{"HalfTurn", 180, 18, 180, 1.0f},
                                           TurnCase{"ThreeQuarters", 270, 27, 270, 0.5f},
                                           TurnCase{"QuarterTheOtherWay", -90, 9, 270, 0.5f},
                                           TurnCase{"PastAWholeTurn", 405, 45, 45, 0.25f},
                                           TurnCase{"PastAWholeTurnTheOtherWay", -405, 45, 315, 0.25f}),
                         [](const ::testing::TestParamInfo<TurnCase>& info) { return std::string(info.param.name); });

// The target is pi radians, half a turn, so over the first 180 degrees the door's angle equals the
// wheel's: 90 gives progress 0.5 and a door at 90.
TEST_F(InfluenceActionTest, ACrankScrubsALinkedRotationToo) {
    // Transform 5 turns the door half a turn about z.
    Value hinge = ActionTable("Transform", 5, {},
                              {"objects", Value::List({20}), "transform_type", "rotation", "time", 1.0f,
                               "target_vector", Vector3(0, 0, 3.1415927f), "is_local", true, "ease_type", "easeNone",
                               "ease_function", "Power0"});
    SpinPage({SpinTable(), hinge});
    Engine::ScriptedInput s;
    Turn(s, 0, 90, 9);
    // A second stretch in frames 11 to 19 takes the finger from 100 to 180 degrees, so the same
    // drag can be checked halfway and at its end.
    for (int i = 1; i <= 9; ++i) s.Move(lastMoveFrame + i, OnWheel(90.0f + 10.0f * static_cast<float>(i), 2.5f));
    Begin(s);
    RunTo(lastMoveFrame);
    EXPECT_NEAR(N(20)->transform()->localEulerAngles().z, 90.0f, 0.1f);
    RunTo(lastMoveFrame + 9);
    EXPECT_NEAR(Z(), 180.0f, 0.05f);
    EXPECT_NEAR(N(20)->transform()->localEulerAngles().z, 180.0f, 0.1f);
}

TEST(InfluenceRotatorAngles, WrapIntoTheirRangesAndNeverGoNegative) {
    struct Case {
        float in, wrapped360, wrapped180, progress;
    };
    // The first range is 0 up to but not including 360, the second runs from above -180 to 180, so
    // -180 becomes 180. Progress is the size of the second divided by 180. The tiny negative input
    // matters because adding 360 to it in float rounds to 360 itself, which is outside the range.
    const Case cases[] = {
        {0, 0, 0, 0},         {90, 90, 90, 0.5f},      {180, 180, 180, 1},   {270, 270, -90, 0.5f},
        {-90, 270, -90, 0.5f}, {-180, 180, 180, 1},    {405, 45, 45, 0.25f}, {-405, 315, -45, 0.25f},
        {720, 0, 0, 0},       {-1e-7f, 0, -1e-7f, 0},  {359.99f, 359.99f, -0.01f, 0.01f / 180.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_NEAR(InfluenceRotator::WrapAngle360(c.in), c.wrapped360, 1e-3f);
        EXPECT_GE(InfluenceRotator::WrapAngle360(c.in), 0.0f);
        EXPECT_LT(InfluenceRotator::WrapAngle360(c.in), 360.0f);
        EXPECT_NEAR(InfluenceRotator::WrapAngle180(c.in), c.wrapped180, 1e-3f);
        EXPECT_NEAR(InfluenceRotator::SpinProgress(c.in), c.progress, 1e-5f);
        EXPECT_GE(InfluenceRotator::SpinProgress(c.in), 0.0f);
    }
    // An angle that is not a number gives 0 rather than spreading into the node's rotation.
    EXPECT_EQ(InfluenceRotator::WrapAngle360(std::nanf("")), 0.0f);
}

// ---- flat and 3D pages, with and without the 3D book ----

class InfluencePageTest : public InfluenceActionTest, public ::testing::WithParamInterface<PageKind> {};

// A press freezes the book's view once and the release lets it go. The same script runs on each
// kind of page, so the angle must come out the same through an orthographic, a perspective and a
// tilted view.
TEST_P(InfluencePageTest, AHeldWheelHoldsTheBookViewAndTurnsUnderTheFinger) {
    const PageKind kind = GetParam();
    SpinPage({SpinTable(), DoorTable()}, kind);
    const float tilt = N(10)->transform()->localEulerAngles().x;
    Engine::ScriptedInput s;
    Turn(s, 0, 90, 9);
    s.Release(lastMoveFrame + 1, lastPoint);
    Begin(s);
    RunTo(0);
    // Pressed: the view holds still once, however long the finger stays.
    if (book) {
        EXPECT_EQ(book->freeze, 1);
    }
    RunTo(lastMoveFrame);
    if (book) {
        EXPECT_EQ(book->freeze, 1);
    }
    EXPECT_NEAR(Z(), 90.0f, 0.05f);
    EXPECT_NEAR(N(10)->transform()->localEulerAngles().x, tilt, 0.01f);
    // 90 of 180 degrees is half the door's way of 10 units.
    EXPECT_NEAR(DoorX(), 5.0f, 0.01f);
    RunTo(lastMoveFrame + 1);
    if (book) {
        EXPECT_EQ(book->freeze, 0);
    }
    // Flung the way the finger went.
    const float released = Z();
    RunTo(lastMoveFrame + 4);
    // A plain comparison is enough: at no more than 1 radian, about 57 degrees, a frame, the wheel
    // can't get from 90 past 360 in these few frames.
    EXPECT_GT(Z(), released);
    EXPECT_EQ(Count("start 2"), 1);
    RunTo(lastMoveFrame + 300);
    EXPECT_EQ(Count("start 3"), 1);
    if (book) {
        // Still 0 after the wheel has come to rest, so the stop does not let the view go a second
        // time.
        EXPECT_EQ(book->freeze, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, InfluencePageTest,
                         ::testing::Values(PageKind::Flat, PageKind::FlatInBook, PageKind::Book3D),
                         [](const ::testing::TestParamInfo<PageKind>& info) {
                             std::string name = NameOf(info.param);
                             std::string out;
                             // Test names may not hold spaces, so only letters and digits are
                             // kept: "flat in a 3D book" becomes "flatina3Dbook".
                             for (char ch : name)
                                 if (std::isalnum(static_cast<unsigned char>(ch))) out += ch;
                             return out;
                         });

// ---- flings, idling, frame time ----

TEST_F(InfluenceActionTest, AFlingSlowsDownAndStopsOnceAndTheNextPressHoldsTheWheelAgain) {
    SpinPage({SpinTable(), DoorTable()});
    for (int fling = 1; fling <= 2; ++fling) {
        SCOPED_TRACE(fling);
        // The second turn begins at the angle where the first fling left the wheel, so the finger
        // lands on the wheel's own x axis again.
        const float from = Z();
        Engine::ScriptedInput s;
        Turn(s, from, from + 90, 9);
        s.Release(lastMoveFrame + 1, lastPoint);
        Begin(s);
        RunTo(lastMoveFrame + 1);
        EXPECT_EQ(Count("start 2"), fling);
        // This flag outlasts the release: it stays set while the wheel runs on and clears when it
        // stops.
        EXPECT_TRUE(Rotator()->dragged);
        const float speed = Rotator()->angularVelocity;
        EXPECT_GT(speed, 0.01f);
        EXPECT_LE(speed, 1.0f);
        // Each frame slower by the friction, until it stops.
        RunTo(lastMoveFrame + 2);
        EXPECT_NEAR(Rotator()->angularVelocity, speed * 0.9f, 1e-5f);
        // Even from the maximum of 1, a factor of 0.9 a frame falls below the stopping limit of
        // 0.01 after 44 frames, so 200 are plenty.
        RunTo(lastMoveFrame + 200);
        EXPECT_EQ(Count("start 3"), fling);
        EXPECT_FALSE(Rotator()->dragged);
        EXPECT_EQ(Rotator()->angularVelocity, 0.0f);
        const float stopped = Z();
        // Sixty more frames show that the wheel does not creep on and that Stop is not fired
        // again.
        RunTo(lastMoveFrame + 260);
        EXPECT_EQ(Z(), stopped);
        EXPECT_EQ(Count("start 3"), fling);
        EXPECT_NEAR(DoorX(), 10.0f * InfluenceRotator::SpinProgress(stopped), 0.01f);
    }
}

TEST_F(InfluenceActionTest, AnIdleWheelTurnsAtItsSleepVelocityWithoutFrictionAndNeverStops) {
    // The settings would expose a mistake: friction of 0.5 would halve the speed at once, and 0.02
    // is already below the stopping limit of 0.05. Idle turning has to ignore both.
    SpinPage({SpinTable({"sleep_velocity", 0.02f, "friction", 0.5f, "min_for_stop", 0.05f}), DoorTable()});
    const float start = Z();
    for (int i = 0; i < 60; ++i) Frame();
    EXPECT_FLOAT_EQ(Rotator()->angularVelocity, 0.02f);
    // 60 frames at 0.02 are 1.2 radians, about 68.75 degrees. The difference is wrapped so that
    // crossing 360 does no harm.
    EXPECT_NEAR(InfluenceRotator::WrapAngle360(Z() - start), InfluenceRotator::WrapAngle360(60 * 0.02f * kRadToDeg), 0.05f);
    EXPECT_EQ(Count("start 3"), 0);
    // A tap holds it: "Start", then it rests without a "Stop".
    Engine::ScriptedInput s;
    s.Tap(0, OnWheel(0, 1.0f));
    Run(s);
    EXPECT_EQ(Count("start 2"), 1);
    // A tap has no movement to fling with, and the sleep velocity does not come back after it, so
    // the wheel rests.
    EXPECT_EQ(Rotator()->angularVelocity, 0.0f);
    const float held = Z();
    for (int i = 0; i < 60; ++i) Frame();
    EXPECT_EQ(Z(), held);
    EXPECT_EQ(Count("start 3"), 0);
}

// A speed measured as angle over time has no meaning in a frame of zero length, so the velocity is
// checked for infinity and NaN after every frame of the turn. The wheel must still follow the
// finger in such frames.
TEST_F(InfluenceActionTest, FramesThatTakeNoTimeLeaveTheVelocityAsItWas) {
    struct Case {
        const char* name;
        // Frame time of frame i of the turn.
        std::function<float(int)> dt;
        bool flung;
    };
    const std::vector<Case> cases = {
        {"every frame", [](int) { return 0.0f; }, false},
        {"every other frame", [](int i) { return i % 2 ? 0.0f : kFrame; }, true},
    };
    SpinPage({SpinTable(), DoorTable()});
    // Carried over both cases, because they share one page and its journal is not cleared between
    // them.
    int stops = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const float from = Z();
        Engine::ScriptedInput s;
        Turn(s, from, from + 90, 9);
        s.Release(lastMoveFrame + 1, lastPoint);
        Begin(s);
        for (int i = 0; i <= lastMoveFrame; ++i) {
            RunTo(i, c.dt(i));
            ASSERT_TRUE(std::isfinite(Rotator()->angularVelocity)) << "frame " << i;
        }
        EXPECT_NEAR(InfluenceRotator::WrapAngle360(Z() - from), 90.0f, 0.05f);
        const float v = Rotator()->angularVelocity;
        if (c.flung) {
            // Only the frames that took time count: the estimate stays below what ten degrees
            // a frame at sixty frames a second gives.
            EXPECT_GT(v, 0.01f);
            EXPECT_LT(v, 0.27f);
        } else {
            // Exactly 0: the wheel was turned by 90 degrees, but no time passed to give it a
            // speed.
            EXPECT_EQ(v, 0.0f);
        }
        // The release falls in a frame without time as well; the frames after it have their normal
        // length.
        RunTo(lastMoveFrame + 1, 0.0f);
        RunTo(lastMoveFrame + 200);
        ASSERT_TRUE(std::isfinite(Z()));
        // A wheel let go at velocity 0 fires Stop too, so each case adds one.
        EXPECT_EQ(Count("start 3"), ++stops);
        EXPECT_EQ(Rotator()->angularVelocity, 0.0f);
    }
}

// ---- velocity bounds ----

struct BoundsCase {
    const char* name;
    float minVelocity;
    float maxVelocity;
    // An error about the bounds is logged at load.
    bool logged;
    // The velocity's magnitude once the fling has settled, and whether it stopped.
    float settled;
    bool stops;
};

class InfluenceBoundsTest : public InfluenceActionTest, public ::testing::WithParamInterface<BoundsCase> {};

TEST_P(InfluenceBoundsTest, TheVelocityKeepsToItsBoundsEvenWhenTheDataHasThemOutOfOrder) {
    const BoundsCase& c = GetParam();
    SpinPage({SpinTable({"min_velocity", c.minVelocity, "max_velocity", c.maxVelocity, "sleep_velocity", 0.0f}),
              DoorTable()});
    EXPECT_EQ(log.Count("Influence 1:"), c.logged ? 1u : 0u);
    // A negative maximum counts as 0, never as a limit in the other direction.
    const float upper = std::max(c.maxVelocity, 0.0f);
    Engine::ScriptedInput s;
    Turn(s, 0, 90, 9);
    s.Release(lastMoveFrame + 1, lastPoint);
    Begin(s);
    // The bounds are checked from the release on. While it is held the wheel follows the finger,
    // even where the maximum is 0.
    RunTo(lastMoveFrame);
    float previous = Z();
    for (int i = lastMoveFrame + 1; i <= lastMoveFrame + 300; ++i) {
        RunTo(i);
        // Never faster than the upper bound, not even in the first frame of the fling.
        const float turned = std::fabs(InfluenceRotator::WrapAngle180(Z() - previous));
        ASSERT_LE(turned, upper * kRadToDeg + 0.01f) << "frame " << i;
        ASSERT_LE(std::fabs(Rotator()->angularVelocity), upper + 1e-6f) << "frame " << i;
        previous = Z();
    }
    EXPECT_NEAR(std::fabs(Rotator()->angularVelocity), c.settled, 1e-5f);
    EXPECT_EQ(Count("start 3"), c.stops ? 1 : 0);
}

// A fling slows to the minimum and keeps turning there without a Stop: 0.05 in the first case. A
// minimum above the maximum is cut to it, so 0.5 and 0.1 settle at 0.1. Where the upper bound is 0
// or less the wheel comes to rest and stops once. Minimum and maximum out of order log a single
// error.
INSTANTIATE_TEST_SUITE_P(Bounds, InfluenceBoundsTest,
                         ::testing::Values(BoundsCase{"InOrder", 0.05f, 1.0f, false, 0.05f, false},
                                           BoundsCase{"NoMaximum", 0.0f, 0.0f, false, 0.0f, true},
                                           BoundsCase{"MinimumAboveMaximum", 0.5f, 0.1f, true, 0.1f, false},
                                           BoundsCase{"MinimumAboveAZeroMaximum", 0.5f, 0.0f, true, 0.0f, true},
                                           BoundsCase{"NegativeMaximum", 0.0f, -0.2f, true, 0.0f, true}),
                         [](const ::testing::TestParamInfo<BoundsCase>& info) { return std::string(info.param.name); });

// The maximum also caps the sleep velocity: 0.05 is cut to 0, so wheel and door stay where they
// are.
TEST_F(InfluenceActionTest, AWheelWithoutAMaximumNeverTurnsByItself) {
    SpinPage({SpinTable({"max_velocity", 0.0f, "sleep_velocity", 0.05f}), DoorTable()});
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_EQ(Z(), 0.0f);
    EXPECT_EQ(DoorX(), 0.0f);
}

// ---- pause, stop, restart ----

TEST_F(InfluenceActionTest, APressOnAPausedSceneDoesNothingUntilItGoesOn) {
    Scene* page = SpinPage({SpinTable(), DoorTable()}, PageKind::FlatInBook);
    page->SetIsPaused(true);
    {
        Engine::ScriptedInput s;
        Turn(s, 0, 90, 9);
        s.Release(lastMoveFrame + 1, lastPoint);
        Begin(s);
        RunTo(lastMoveFrame);
        EXPECT_EQ(book->freeze, 0);
        EXPECT_FALSE(Rotator()->dragging);
        RunTo(lastMoveFrame + 30);
    }
    EXPECT_EQ(Z(), 0.0f);
    EXPECT_TRUE(journal.empty());
    EXPECT_FALSE(Rotator()->dragged);

    page->SetIsPaused(false);
    Engine::ScriptedInput s;
    Turn(s, 0, 90, 9);
    Begin(s);
    RunTo(lastMoveFrame);
    EXPECT_EQ(book->freeze, 1);
    EXPECT_NEAR(Z(), 90.0f, 0.05f);
    EXPECT_EQ(Count("start 2"), 1);
}

TEST_F(InfluenceActionTest, StoppingAHeldWheelLetsTheViewGoAndTheWheelTakesNoMoreInput) {
    SpinPage({SpinTable(), DoorTable()}, PageKind::FlatInBook);
    // The action holds the mesh's collider for as long as it listens; the count shows whether each
    // start is matched by one release.
    EXPECT_EQ(Mesh(10)->ColliderReferenceCount(), 1);
    Engine::ScriptedInput s;
    Turn(s, 0, 90, 9);
    s.Release(lastMoveFrame + 1, lastPoint);
    Begin(s);
    // In the middle of the drag, with the finger down at 40 degrees.
    RunTo(5);
    ASSERT_EQ(book->freeze, 1);
    // Fetched apart from the action, so the game object can still be searched for a leftover
    // rotator after the stop.
    Engine::GameObject* wheel = N(10)->gameObject();
    Wheel()->Stop();
    EXPECT_EQ(book->freeze, 0);
    EXPECT_EQ(Count("start 3"), 1);
    EXPECT_EQ(Mesh(10)->ColliderReferenceCount(), 0);
    EXPECT_EQ(Rotator(), nullptr);
    const float atStop = Z();
    // Plays the rest of the moves and the release to a wheel that has been stopped; the freeze
    // counter must not drop below 0 when the finger finally lifts.
    RunTo(lastMoveFrame + 10);
    EXPECT_EQ(Z(), atStop);
    EXPECT_EQ(wheel->GetComponent<InfluenceRotator>(), nullptr);
    EXPECT_EQ(book->freeze, 0);
    EXPECT_EQ(Count("start 2"), 1);

    // Two starts: one wheel, one collider user.
    Wheel()->Start();
    // A second start replaces the first instead of adding to it; otherwise there would be two
    // rotators, and one reset would leave a collider in use.
    Wheel()->Start();
    Frame();
    EXPECT_EQ(wheel->GetComponents<InfluenceRotator>().size(), 1u);
    EXPECT_EQ(Mesh(10)->ColliderReferenceCount(), 1);
    // A reset cleans up as a stop does. The frame after it gives the component time to go.
    Wheel()->ResetAction();
    Frame();
    EXPECT_EQ(wheel->GetComponent<InfluenceRotator>(), nullptr);
    EXPECT_EQ(Mesh(10)->ColliderReferenceCount(), 0);
}

TEST_F(InfluenceActionTest, ATargetWithoutAMeshStartsNothing) {
    // The camera node has no mesh.
    SpinPage({SpinTable({"object", 100}), DoorTable()});
    EXPECT_EQ(Rotator(), nullptr);
    EXPECT_EQ(N(100)->gameObject()->GetComponent<InfluenceRotator>(), nullptr);
    // The start ends before the linked transforms are gathered, so nothing is half set up.
    EXPECT_FALSE(Wheel()->tweens.has_value());
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_TRUE(journal.empty());
}

// ---- move mode ----

struct MoveCase {
    const char* name;
    Vector3 click;
    bool banX, banY, banRotation;
    // World position where the boat must end; a banned axis keeps the boat's own value.
    Vector3 target;
    // Degrees about y after the click: 180 when the boat has been turned, 0 when it stands as it
    // was.
    float yAngle;
    // Distance from the boat to the target divided by the speed of 2 units a second.
    float seconds;
};

class InfluenceMoveTest : public InfluenceActionTest, public ::testing::WithParamInterface<MoveCase> {
protected:
    // Sea 10 (a 20 x 12 quad) takes the clicks; boat 20 stands at (-3, 1, 0) in the world,
    // inside harbour 30 at (5, 0, 0). Transform 5 moves the boat ("Start" into probe 6).
    Scene* MovePage(std::initializer_list<Value> extra = {}) {
        Value sea = NodeTable(10, Table({"mesh", QuadMesh(20, 12)}), {"name", "sea"});
        Value boat = NodeTable(20, Table({}), {"name", "boat", "position", Vector3(-8, 1, 0)});
        Value harbour = NodeTable(30, Table({}), {"name", "harbour", "position", Vector3(5, 0, 0), "nodes", Value::List({boat})});
        Value move = With(ActionTable("Influence", 1, {Rel(2, "Start", "Start"), Rel(5, "Start", "Update")},
                                      {"autostart", true, "object", 10, "influence_type", "move", "max_velocity", 2.0f}),
                          extra);
        // The time, target and local flag given here are meant to be overwritten: a click replaces
        // the target, switches to world coordinates and, with a speed set, works out a new time.
        Value transform = ActionTable("Transform", 5, {Rel(6, "Start", "Start")},
                                      {"objects", Value::List({20}), "transform_type", "position", "time", 1.0f,
                                       "target_vector", Vector3(0, 0, 0), "is_local", true, "ease_type", "easeNone",
                                       "ease_function", "Power0"});
        Build({SceneTable(1, "scene2d", {CameraNode(), sea, harbour},
                          {"actions", Value::List({move, transform, Probe(2), Probe(6)})})});
        Scene* s = project->scenes.at(0).Get();
        Play(s);
        Frame();
        journal.clear();
        eye = CameraOf(100)->renderCamera.Get();
        return s;
    }
    void Click(const Vector3& world) {
        Engine::ScriptedInput s;
        s.Tap(0, OnPage(world));
        Begin(s);
        RunTo(1);
    }
    Vector3 Boat() { return N(20)->transform()->position(); }
};

TEST_P(InfluenceMoveTest, AClickSendsTheLinkedNodeThereAtTheSetSpeed) {
    const MoveCase& c = GetParam();
    MovePage({"ban_x", c.banX, "ban_y", c.banY, "ban_rotation", c.banRotation});
    auto* transform = Action<TransformAction>(5);
    ASSERT_NE(transform, nullptr);
    Click(c.click);
    // "Start" first, then the transform starts.
    EXPECT_EQ(journal, (std::vector<std::string>{"start 2", "start 6"}));
    EXPECT_FALSE(transform->isLocal);
    EXPECT_NEAR(transform->time, c.seconds, 1e-4f);
    EXPECT_NEAR(Vector3::Distance(transform->targetVector, c.target), 0.0f, 1e-4f);
    // Turned about y only: facing +z at 0 degrees, -z at 180.
    const Vector3 facing = N(20)->transform()->forward();
    EXPECT_NEAR(facing.z, std::cos(c.yAngle / kRadToDeg), 1e-4f);
    EXPECT_NEAR(facing.y, 0.0f, 1e-4f);

    // Stops 0.1 s before the end, where at 2 units a second the boat is still up to 0.2 units
    // short. The 12 frames that follow last 0.2 s and carry it past the end.
    const int before = static_cast<int>((c.seconds - 0.1f) / kFrame);
    for (int i = 0; i < before; ++i) Frame();
    EXPECT_GT(Vector3::Distance(Boat(), c.target), 0.05f);
    for (int i = 0; i < 12; ++i) Frame();
    EXPECT_NEAR(Vector3::Distance(Boat(), c.target), 0.0f, 1e-3f);
    // In world coordinates: the harbour's offset is taken off.
    EXPECT_NEAR(Vector3::Distance(N(20)->transform()->localPosition(), c.target - Vector3(5, 0, 0)), 0.0f, 1e-3f);
}

// From (-3, 1) to (3, 1) is 6 units, so 3 s. With y banned, a click at (-6, -3) becomes (-6, 1), 3
// units and 1.5 s. With x banned, (0, 5) becomes (-3, 5), 4 units and 2 s. Clicks to the right or
// straight up turn the boat to 180, one to the left leaves it at 0, and banning rotation keeps 0
// even to the right.
INSTANTIATE_TEST_SUITE_P(
    Clicks, InfluenceMoveTest,
    ::testing::Values(MoveCase{"RightOfTheBoat", {3, 1, 0}, false, false, false, {3, 1, 0}, 180, 3},
                      MoveCase{"LeftKeepingItsHeight", {-6, -3, 0}, false, true, false, {-6, 1, 0}, 0, 1.5f},
                      MoveCase{"AboveKeepingItsX", {0, 5, 0}, true, false, false, {-3, 5, 0}, 180, 2},
                      MoveCase{"RightWithoutTurning", {3, 1, 0}, false, false, true, {3, 1, 0}, 0, 3}),
    [](const ::testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

// Two starts in a row must leave one collider user and one click listener; a doubled listener
// would show as two Start lines for a single click.
TEST_F(InfluenceMoveTest, AStoppedMoveTakesNoClicksAndARestartListensOnce) {
    MovePage();
    EXPECT_EQ(Mesh(10)->ColliderReferenceCount(), 1);
    Wheel()->Stop();
    EXPECT_EQ(Mesh(10)->ColliderReferenceCount(), 0);
    const Vector3 at = Boat();
    Click({3, 1, 0});
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(Boat(), at);

    Wheel()->Start();
    Wheel()->Start();
    EXPECT_EQ(Mesh(10)->ColliderReferenceCount(), 1);
    Click({3, 1, 0});
    EXPECT_EQ(Count("start 2"), 1);
    EXPECT_EQ(Count("start 6"), 1);
}

// A speed of 0 can't give a travel time, so the transform keeps its own 1 s. The click still sets
// the target, and 70 frames, about 1.17 s, reach it.
TEST_F(InfluenceMoveTest, WithoutASpeedTheTransformKeepsItsOwnTime) {
    MovePage({"max_velocity", 0.0f});
    Click({3, 1, 0});
    EXPECT_NEAR(Action<TransformAction>(5)->time, 1.0f, 1e-6f);
    for (int i = 0; i < 70; ++i) Frame();
    EXPECT_NEAR(Vector3::Distance(Boat(), {3, 1, 0}), 0.0f, 1e-3f);
}

// ---- settings ----

TEST_F(InfluenceActionTest, SettingsReadTheTypeNumbersAndFlags) {
    struct Case {
        Value type;
        InfluenceAction::Type expected;
    };
    // Only the exact text "move" selects Move. A capital letter or a number falls back to Spin.
    for (const Case& c : {Case{"move", InfluenceAction::Type::Move}, Case{"spin", InfluenceAction::Type::Spin},
                          Case{"Move", InfluenceAction::Type::Spin}, Case{3, InfluenceAction::Type::Spin}}) {
        InfluenceAction owner;
        const auto s = ZozuVeradi::Actions::InfluenceSettings::Read(Table({"influence_type", c.type}).AsMap(), owner);
        EXPECT_EQ(s.type, c.expected);
    }
    InfluenceAction owner;
    const auto s = ZozuVeradi::Actions::InfluenceSettings::Read(
        Table({"friction", std::nanf(""), "sleep_velocity", 0.25, "max_velocity", 2, "min_velocity", 0.5f,
               "min_for_stop", 0.125f, "ban_rotation", true, "ban_x", true, "ban_y", 1})
            .AsMap(),
        owner);
    // A friction that is not a number is read as 0 and logged once, so it can't reach the
    // velocity.
    EXPECT_EQ(s.friction, 0.0f);
    EXPECT_EQ(log.Count("friction is not a finite number"), 1u);
    // Whole numbers and doubles are accepted for the float settings, as the 0.25 and the 2 show.
    EXPECT_EQ(s.sleepVelocity, 0.25f);
    EXPECT_EQ(s.maxVelocity, 2.0f);
    EXPECT_EQ(s.minVelocity, 0.5f);
    EXPECT_EQ(s.minForStop, 0.125f);
    EXPECT_TRUE(s.banRotation);
    EXPECT_TRUE(s.banX);
    // The flag was given as the number 1, which does not count as true; only a real boolean sets
    // it.
    EXPECT_FALSE(s.banY);
}

}  // namespace
