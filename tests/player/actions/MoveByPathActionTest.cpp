#include "player/actions/MoveByPathAction.h"

#include <cmath>

#include "engine/core/Transform.h"
#include "tests/player/actions/FlowTestSupport.h"

using namespace flowtest;
using Engine::Vector3;
using ZozuVeradi::Actions::MoveByPathAction;

namespace {

// Frames of 1/8 s: a path of 2 s is 16 of them, plus the step in which the tween applies its end
// and completes. Each step applies the progress reached at the step before.
constexpr float kDt = 0.125f;
constexpr int kPath = 17;
constexpr int kMoved = 5;

// A straight path 10 long to the right, on a node at height y.
Value PathNode(int id, float y) {
    return NodeTable(id, {"position", Vector3(0, y, 0), "components",
                          Value::Map({"spline", Value::Map({"points", Value::TypedArray(std::vector<Vector3>{
                                                                          Vector3(0, 0, 0), Vector3(10, 0, 0)})})})});
}

class MoveByPathActionTest : public FlowTest {
protected:
    // Move 1 takes node 5 along `objects`; probes 2, 3 and 4 see "Start", "Complete" and "Stop".
    MoveByPathAction* Move(std::initializer_list<Value> objects, std::initializer_list<Value> extra,
                           int object = kMoved) {
        Value move = Table("Move", 1, {Rel(2, "Start", "Start"), Rel(3, "Start", "Complete"), Rel(4, "Start", "Stop")},
                           {"object", object, "objects", Value::List(objects)});
        const ValueList items(extra);
        for (std::size_t i = 0; i + 1 < items.size(); i += 2) move.AsMap()->Set(items[i], items[i + 1]);
        scene = Build1({move, ProbeTable(2), ProbeTable(3), ProbeTable(4)},
                       {NodeTable(kMoved), PathNode(10, 0), PathNode(20, 10), PathNode(30, 20), NodeTable(40)});
        if (!scene) return nullptr;
        // Placed as a shown page places them.
        for (int id : {10, 20, 30}) project->GetNode(id)->Reset();
        return Get<MoveByPathAction>(1);
    }

    Vector3 At() const { return project->GetNode(kMoved)->transform()->position(); }
    float Z() const { return project->GetNode(kMoved)->transform()->localEulerAngles().z; }
    int Completes() { return P(3)->starts; }
    void Steps(int n) { Frames(n, kDt); }

    Scene* scene = nullptr;
};

#define EXPECT_AT(x_, y_)                    \
    do {                                     \
        const Vector3 at = At();             \
        EXPECT_NEAR(at.x, (x_), 1e-3f);      \
        EXPECT_NEAR(at.y, (y_), 1e-3f);      \
    } while (0)

TEST_F(MoveByPathActionTest, ThreePathsOfTwoSecondsTakeSix) {
    MoveByPathAction* m = Move({10, 20, 30}, {"time", 2.0f});
    ASSERT_NE(m, nullptr);
    m->Start();
    EXPECT_EQ(Take(), (std::vector<std::string>{"start 2"}));
    Steps(9);  // 1 s along: halfway on the first path
    EXPECT_AT(5.0f, 0.0f);
    Steps(kPath);
    EXPECT_AT(5.0f, 10.0f);
    Steps(kPath);
    EXPECT_AT(5.0f, 20.0f);
    Steps(kPath - 9 - 1);
    EXPECT_EQ(Completes(), 0);
    Steps(1);  // 6 s of paths, and the end step of each
    EXPECT_EQ(Completes(), 1);
    // It stops a thousandth short of the end point.
    EXPECT_AT(9.99f, 20.0f);
    Steps(20);
    EXPECT_EQ(Completes(), 1);
    EXPECT_AT(9.99f, 20.0f);
}

TEST_F(MoveByPathActionTest, PingPongRunsBackThroughTheChain) {
    for (bool loop : {false, true}) {
        MoveByPathAction* m = Move({10, 20}, {"time", 2.0f, "pingpong", true, "loop", loop});
        ASSERT_NE(m, nullptr);
        m->Start();
        // A quarter into each run: forward runs are at 2.5, backward ones at 7.5.
        struct Run {
            float x, y;
        };
        for (Run r : {Run{2.5f, 0.0f}, Run{2.5f, 10.0f}, Run{7.5f, 10.0f}, Run{7.5f, 0.0f}}) {
            Steps(5);
            EXPECT_AT(r.x, r.y);
            Steps(kPath - 5);
        }
        EXPECT_EQ(Completes(), loop ? 0 : 1) << loop;
        Steps(5);
        if (loop) EXPECT_AT(2.5f, 0.0f);
        else EXPECT_AT(0.0f, 0.0f);  // the way back ends on the start point
        m->StopPlaying();
    }
}

TEST_F(MoveByPathActionTest, NodesWithoutAPathAreSkippedWithoutAPause) {
    MoveByPathAction* m = Move({40, 10, 99, 40, 20}, {"time", 2.0f});
    ASSERT_NE(m, nullptr);
    m->Start();
    Steps(kPath - 1);
    EXPECT_AT(9.375f, 0.0f);
    // The next path takes over in the step that ends the first.
    Steps(1);
    EXPECT_AT(0.0f, 10.0f);
    Steps(5);
    EXPECT_AT(2.5f, 10.0f);
    Steps(kPath - 6);
    EXPECT_EQ(Completes(), 0);
    Steps(1);
    EXPECT_EQ(Completes(), 1);
}

TEST_F(MoveByPathActionTest, LocalTurnsTheNodeAlongThePathFromItsFirstAngle) {
    // Up turned onto the path's right is 270 degrees about z; with "flip" the way back measures
    // from down, which is 90.
    struct Case {
        bool flip;
        float forward, backward;
    };
    for (Case c : {Case{false, 280.0f, 280.0f}, Case{true, 280.0f, 100.0f}}) {
        MoveByPathAction* m = Move({10}, {"time", 2.0f, "local", true, "pingpong", true, "flip", c.flip});
        ASSERT_NE(m, nullptr);
        project->GetNode(kMoved)->transform()->SetLocalEulerAngles(Vector3(0, 0, 10));
        m->Start();
        Steps(5);
        EXPECT_NEAR(Z(), c.forward, 0.01f) << c.flip;
        Steps(kPath);
        EXPECT_NEAR(Z(), c.backward, 0.01f) << c.flip;
        // A second start measures from the angle recorded at the first, not from the turned one.
        m->Start();
        Steps(5);
        EXPECT_NEAR(Z(), c.forward, 0.01f) << c.flip;
        m->StopPlaying();
    }
}

TEST_F(MoveByPathActionTest, ZeroTimeLoopsGoOnePathAFrameAndStop) {
    struct Case {
        bool pingpong;
        std::vector<float> heights;
    };
    for (const Case& c : {Case{false, {0, 10, 0, 10, 0, 10}}, Case{true, {0, 10, 10, 0, 0, 10, 10, 0}}}) {
        MoveByPathAction* m = Move({10, 20}, {"time", 0.0f, "loop", true, "pingpong", c.pingpong});
        ASSERT_NE(m, nullptr);
        m->Start();
        // The first path runs inside Start; every later one waits for the next frame.
        for (std::size_t i = 0; i < c.heights.size(); ++i) {
            EXPECT_NEAR(At().y, c.heights[i], 1e-3f) << c.pingpong << " " << i;
            Steps(1);
        }
        EXPECT_EQ(Completes(), 0);
        m->Stop();
        EXPECT_EQ(P(4)->starts, 1);
        const Vector3 stopped = At();
        Steps(5);
        EXPECT_EQ(At(), stopped);
        int count = 0;
        Tween::Iterate(Tween::Key(static_cast<ZozuVeradi::Actions::BaseAction*>(m)),
                       [&count](const Tween::TweenPtr& t) { count += t && !t->stop; });
        EXPECT_EQ(count, 0) << c.pingpong;
    }
}

TEST_F(MoveByPathActionTest, LoopWithoutAnyPathEndsInsteadOfSpinning) {
    for (bool loop : {false, true}) {
        MoveByPathAction* m = Move({40, 99}, {"time", 0.0f, "loop", loop, "pingpong", true});
        ASSERT_NE(m, nullptr);
        m->Start();
        EXPECT_EQ(Take(), (std::vector<std::string>{"start 2", "start 3"})) << loop;
        Steps(5);
        EXPECT_EQ(Completes(), 1) << loop;
        EXPECT_AT(0.0f, 0.0f);
    }
}

TEST_F(MoveByPathActionTest, WithoutTargetOrPathsOnlyStartFires) {
    MoveByPathAction* m = Move({10}, {"time", 1.0f}, 77);
    ASSERT_NE(m, nullptr);
    m->Start();
    Steps(20);
    EXPECT_EQ(Take(), (std::vector<std::string>{"start 2"}));

    m = Move({}, {"time", 1.0f});
    ASSERT_NE(m, nullptr);
    m->Start();
    Steps(20);
    EXPECT_EQ(Take(), (std::vector<std::string>{"start 2"}));
    EXPECT_AT(0.0f, 0.0f);
}

TEST_F(MoveByPathActionTest, ScenePauseDoesNotHoldTheMoveButStopDoes) {
    MoveByPathAction* m = Move({10}, {"time", 2.0f});
    ASSERT_NE(m, nullptr);
    m->Start();
    scene->SetIsPaused(true);
    Steps(9);
    EXPECT_AT(5.0f, 0.0f);
    Steps(kPath - 9);
    EXPECT_EQ(Completes(), 1);
    scene->SetIsPaused(false);

    m->Start();
    Steps(5);
    m->Stop();
    EXPECT_EQ(P(4)->starts, 1);
    Steps(20);
    EXPECT_AT(2.5f, 0.0f);
    EXPECT_EQ(Completes(), 1);
}

}  // namespace
