#include "player/actions/CameraZoneAction.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "tests/player/actions/GestureFixture.h"

using namespace gesturetest;
using ZozuVeradi::Actions::CameraZoneAction;

namespace {

// Camera node 100 looks at a tap-zone node 20 (10 x 10 units before its scale) through which
// camera-zone action 1 pans it; probe 2 hears the action's "Start".
constexpr int kZone = 20;
constexpr float kAt = -20.0f;

struct ZonePage {
    const char* projection = "orthographic";
    Vector3 zoneAt{0, 0, 0};
    // 80 x 40 units: wider and taller than the view.
    Vector3 zoneScale{8, 4, 1};
};

class CameraZoneActionTest : public GestureTest {
protected:
    Scene* ZoneScene(const ZonePage& p = {}, bool withZone = true) {
        Value camera = NodeTable(100, Table({"camera", Table({"projection", p.projection})}), {"position", Vector3(0, 0, kAt)});
        Value zone = NodeTable(kZone, Table({"tapzone", Table({})}), {"position", p.zoneAt, "scale", p.zoneScale});
        Value plain = NodeTable(21, Table({"mesh", QuadMesh(2, 2)}), {"position", Vector3(0, 0, 0)});
        Value zoneAction =
            ActionTable("CameraZone", 1, {Rel(2, "Start", "Start")}, {"autostart", true, "object", withZone ? kZone : 21});
        return Page({SceneTable(1, "scene2d", {}, {"nodes", withZone ? Value::List({camera, zone}) : Value::List({camera, plain}),
                                                  "actions", Value::List({zoneAction, Probe(2)})})});
    }

    CameraZoneAction* Zone() { return Action<CameraZoneAction>(1); }
    Engine::Transform* CameraNode() { return N(100)->transform(); }
    Engine::Camera* Render() { return CameraOf(100)->renderCamera.Get(); }

    // Screen pixels of a world offset seen at the zone's depth (the camera is not turned).
    Vector2 Pixels(Vector3 world) {
        const Vector3 at = N(kZone) ? N(kZone)->transform()->position() : Vector3(0, 0, 0);
        const Vector3 a = Render()->WorldToScreenPoint(at);
        const Vector3 b = Render()->WorldToScreenPoint(at + world);
        return {b.x - a.x, b.y - a.y};
    }

    void Pan(Vector2 from, Vector2 delta, int finger = -1) {
        Engine::ScriptedInput s;
        if (finger < 0) {
            s.Drag(0, from, from + delta, 6);
        } else {
            s.TouchDown(0, finger, from);
            for (int i = 1; i <= 6; ++i) s.TouchMove(i, finger, from + delta * (static_cast<float>(i) / 6.0f));
            s.TouchUp(7, finger, from + delta);
        }
        Run(s);
    }

    void Tap(Vector2 at, int finger = -1) {
        Engine::ScriptedInput s;
        if (finger < 0) s.Tap(0, at);
        else s.TouchDown(0, finger, at).TouchUp(1, finger, at);
        Run(s);
    }

    void ExpectCameraAt(float x, float y) {
        const Vector3 p = CameraNode()->position();
        EXPECT_NEAR(p.x, x, 0.02f);
        EXPECT_NEAR(p.y, y, 0.02f);
        EXPECT_NEAR(p.z, kAt, 1e-4f);
    }
};

struct PanCase {
    const char* name;
    ZonePage page;
    Vector2 from;
    // World units the finger moves (turned into pixels at the zone's depth).
    Vector3 finger;
    Vector2 expected;
};

class CameraZonePanTest : public CameraZoneActionTest, public ::testing::WithParamInterface<PanCase> {};

TEST_P(CameraZonePanTest, TheCameraMovesAgainstTheFingerWithinTheZone) {
    const PanCase& c = GetParam();
    ZoneScene(c.page);
    ASSERT_TRUE(Zone()->isActive);
    Pan(c.from, Pixels(c.finger));
    ExpectCameraAt(c.expected.x, c.expected.y);
    EXPECT_FALSE(Zone()->dragging);
}

// The orthographic view is 38.67 x 29 units; the zone of 80 x 40 lets the camera go 20.67 to
// either side and 5.5 up or down.
constexpr float kRoomX = 40.0f - 14.5f * 1024.0f / 768.0f;
constexpr float kRoomY = 20.0f - 14.5f;

INSTANTIATE_TEST_SUITE_P(
    Cases, CameraZonePanTest,
    ::testing::Values(PanCase{"Left3", {}, {600, 400}, {-3, 0, 0}, {3, 0}},
                      PanCase{"Up2Right1", {}, {400, 300}, {1, 2, 0}, {-1, -2}},
                      // 30 units is past the zone's edge: the camera stops there.
                      PanCase{"StopsAtTheRightEdge", {}, {1000, 400}, {-30, 0, 0}, {kRoomX, 0}},
                      PanCase{"StopsAtTheBottomEdge", {}, {500, 100}, {0, 10, 0}, {0, -kRoomY}},
                      // A zone 20 units wide is narrower than the view: the camera stays on its centre.
                      PanCase{"NarrowZoneKeepsTheCentre", {"orthographic", {5, 0, 0}, {2, 4, 1}}, {600, 400}, {-3, 1, 0},
                              {5, -1}},
                      // The perspective view at the zone's depth (20 units away) is 22.1 x 16.6.
                      PanCase{"Perspective", {"perspective"}, {600, 400}, {-3, 1, 0}, {3, -1}},
                      // A zone of 40 x 40 there lets it go 8.95 to either side.
                      PanCase{"PerspectiveStopsAtTheEdge", {"perspective", {0, 0, 0}, {4, 4, 1}}, {1000, 400},
                              {-12, 0, 0}, {20.0f - 20.0f * 0.41421356f * 1024.0f / 768.0f, 0}}),
    [](const ::testing::TestParamInfo<PanCase>& info) { return std::string(info.param.name); });

TEST_F(CameraZoneActionTest, PansAddUpAndATapInBetweenDoesNotMakeTheNextOneJump) {
    ZoneScene();
    Pan({600, 400}, Pixels({-3, 0, 0}));
    ExpectCameraAt(3, 0);
    // A plain tap ends its press without a drag.
    Tap({500, 400});
    EXPECT_FALSE(Zone()->dragging);
    // Something else moves the camera meanwhile; the next pan starts from there.
    CameraNode()->SetPosition(Vector3(-4, 1, kAt));
    Pan({600, 400}, Pixels({-2, 0, 0}));
    ExpectCameraAt(-2, 1);
}

TEST_F(CameraZoneActionTest, ATapWithOneFingerLeavesThePanToTheNext) {
    ZoneScene();
    Tap({500, 400}, 3);
    EXPECT_FALSE(Zone()->dragging);
    Pan({600, 400}, Pixels({-3, 0, 0}), 1);
    ExpectCameraAt(3, 0);
}

TEST_F(CameraZoneActionTest, StoppingEndsThePanAndTheListeners) {
    ZoneScene();
    MeshComponent* zone = MeshOf(kZone);
    ASSERT_NE(zone, nullptr);
    const int listening = zone->ColliderReferenceCount();
    EXPECT_GT(listening, 0);

    // Stopped while pressed: no pan is left over.
    Engine::ScriptedInput press;
    press.Press(0, {600, 400});
    Run(press);
    EXPECT_TRUE(Zone()->dragging);
    Zone()->Stop();
    EXPECT_FALSE(Zone()->dragging);
    EXPECT_FALSE(Zone()->isActive);
    EXPECT_EQ(zone->ColliderReferenceCount(), 0);
    Engine::ScriptedInput release;
    release.Release(0, {600, 400});
    Run(release);
    Pan({600, 400}, Pixels({-3, 0, 0}));
    ExpectCameraAt(0, 0);

    // Started again (twice): one set of listeners, and pans work again from where it is.
    Take();
    Zone()->Start();
    Zone()->Start();
    EXPECT_EQ(Take(), (std::vector<std::string>{"start 2", "start 2"}));
    EXPECT_EQ(zone->ColliderReferenceCount(), listening);
    Pan({600, 400}, Pixels({-3, 0, 0}));
    ExpectCameraAt(3, 0);
}

TEST_F(CameraZoneActionTest, AZoneWithoutTapZoneOnlyFiresStart) {
    ZoneScene({}, false);
    EXPECT_FALSE(Zone()->isActive);
    EXPECT_EQ(MeshOf(21)->ColliderReferenceCount(), 0);
    Take();
    Zone()->Start();
    EXPECT_EQ(Take(), std::vector<std::string>{"start 2"});
    EXPECT_FALSE(Zone()->eventAssigned);
}

TEST(CameraZonePanTarget, ClampsToTheZoneOrKeepsItsCentre) {
    const Engine::Bounds zone(Vector3(0, 0, 0), Vector3(40, 20, 1));
    struct Case {
        Vector3 press, delta;
        float hx, hy;
        Vector3 expected;
    };
    const Case cases[] = {
        {{0, 0, -20}, {3, -2, 0}, 10, 5, {3, -2, -20}},
        {{0, 0, -20}, {30, 30, 0}, 10, 5, {10, 5, -20}},
        {{0, 0, -20}, {-30, -30, 0}, 10, 5, {-10, -5, -20}},
        // Wider than the zone on x, taller on y.
        {{0, 0, -20}, {3, 3, 0}, 25, 15, {0, 0, -20}},
        {{0, 0, -20}, {0, 0, 1}, 10, 5, {0, 0, -19}},
    };
    for (const Case& c : cases) {
        const Vector3 got = CameraZoneAction::PanTarget(c.press, c.delta, zone, c.hx, c.hy);
        EXPECT_NEAR(got.x, c.expected.x, 1e-5f);
        EXPECT_NEAR(got.y, c.expected.y, 1e-5f);
        EXPECT_NEAR(got.z, c.expected.z, 1e-5f);
    }
}

}  // namespace
