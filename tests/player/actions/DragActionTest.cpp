// Drags through real pointer input: the event system's press, begin-drag, drag and end-drag
// reach the drag companions on the target nodes of flat pages and of 3D scenes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "player/PhysicsRaycaster2D.h"
#include "player/actions/DragAction.h"
#include "player/actions/DragAndDrop.h"
#include "player/actions/DragPathAction.h"
#include "tests/player/BookTreeFixture.h"
#include "tests/player/actions/GestureFixture.h"

namespace {

using namespace gesturetest;
using ZozuVeradi::DragAndDrop;
using ZozuVeradi::Actions::DragAction;
using ZozuVeradi::Actions::DragPathAction;

constexpr int kDrag = 1;
constexpr int kNode = 10;
constexpr int kOther = 11;
constexpr int kChild = 12;
constexpr int kArea = 30;
constexpr int kPath = 20;

// The probes that record the drag action's exits.
const std::map<std::string, std::string> kExitOf = {
    {"start 2", "Start"}, {"start 3", "Complete"}, {"start 4", "Abort"}, {"start 5", "OnDrag"}, {"start 6", "Stop"}};

Value DragRelations() {
    return Value::List({Rel(2, "Start", "Start"), Rel(3, "Start", "Complete"), Rel(4, "Start", "Abort"),
                        Rel(5, "Start", "OnDrag"), Rel(6, "Start", "Stop")});
}

// Counts what the drag companions ask of the 3D book's camera, and draws the book's 3D pages
// through a perspective camera whose raycaster takes the touches of the page shown.
class CountingBook : public booktree::ProbeFlipBook {
public:
    void SetRaycasterScene(Scene* scene) override {
        if (raycaster) raycaster->scene = scene;
    }

    Engine::Ref<ZozuVeradi::Misc::PhysicsRaycaster2D> raycaster;
};

class DragActionTest : public GestureTest {
protected:
    // Gives the player a 3D book; call before building the page. With `perspectivePage` the
    // page camera is perspective, so the book's camera draws and hit-tests the page.
    void WithBook(bool perspectivePage = true) {
        perspective = perspectivePage;
        Engine::GameObject* go = Engine::GameObject::Create("book");
        book = go->AddComponent<CountingBook>();
        Engine::GameObject* eye = Engine::GameObject::Create("ray-camera", go->transform());
        eye->transform()->SetPosition(Vector3(0, 0, -20));
        auto* camera = eye->AddComponent<Engine::Camera>();
        camera->SetOrthographic(false);
        camera->SetFieldOfView(45.0f);
        book->rayCamera = camera;
        book->raycaster = eye->AddComponent<ZozuVeradi::Misc::PhysicsRaycaster2D>();
        ZozuVeradi::PlayerTestAccess::SetFlipBook(*player, Engine::Ref<ZozuVeradi::IFlipBook>(book));
    }

    // A page of `type` with the drag action, the probes, node 10 (a 2 x 2 quad with a child
    // quad) at `at` and node 11 (a quad) at (6, -6, 0).
    Scene* DragPage(const std::string& type, Value drag, Vector3 at, std::vector<Value> moreNodes = {},
                    std::vector<Value> moreActions = {}) {
        Value camera = perspective ? NodeTable(100, Table({"camera", Table({"projection", "perspective"})}),
                                        {"position", Vector3(0, 0, -20)})
                            : CameraNode();
        Value child = NodeTable(kChild, Table({"mesh", QuadMesh(1, 1)}), {"position", Vector3(0, 0, 0)});
        Value nodes = Value::List({camera,
                                   NodeTable(kNode, Table({"mesh", QuadMesh(2, 2)}),
                                             {"position", at, "nodes", Value::List({child})}),
                                   NodeTable(kOther, Table({"mesh", QuadMesh(2, 2)}), {"position", Vector3(6, -6, 0)})});
        for (Value& n : moreNodes) nodes.AsList()->push_back(n);
        Value actions = Value::List({drag});
        for (int id : {2, 3, 4, 5, 6}) actions.AsList()->push_back(Probe(id));
        for (Value& a : moreActions) actions.AsList()->push_back(a);
        Scene* s = Page({SceneTable(1, type, {}, {"nodes", nodes, "actions", actions})});
        if (book) book->SetRaycasterScene(s);
        return s;
    }

    static Value Drag(std::initializer_list<Value> extra, const char* type = "Drag") {
        Value a = ActionTable(type, kDrag, {}, extra);
        a.AsMap()->Set("relations", DragRelations());
        a.AsMap()->Set("autostart", true);
        if (!a.AsMap()->Contains("objects")) a.AsMap()->Set("objects", Value::List({kNode}));
        return a;
    }

    Engine::Camera* Eye() {
        if (perspective) return book->rayCamera.Get();
        return CameraOf(100)->renderCamera.Get();
    }
    Vector2 ScreenOf(Vector3 world) {
        const Vector3 s = Eye()->WorldToScreenPoint(world);
        return Vector2(s.x, s.y);
    }
    Vector3 At(int id) { return N(id)->transform()->position(); }

    // Presses on `from` and moves to `to` in `steps` frames, still pressed afterwards; the
    // release waits for Release().
    void Hold(Vector2 from, Vector2 to, int steps = 10) {
        script = std::make_unique<Engine::ScriptedInput>();
        script->Press(0, from);
        for (int i = 1; i <= steps; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(steps);
            script->Move(i, Vector2(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t));
        }
        lastMove = steps;
        script->Release(steps + kHoldFrames, to);
        script->Start();
        for (int i = 0; i <= steps; ++i) Frame();
    }
    // Further moves of the held pointer are not scripted; the release comes on its frame.
    void Release() {
        for (int i = lastMove + 1; i <= lastMove + kHoldFrames; ++i) Frame();
    }
    void DragTo(Vector2 from, Vector2 to, int steps = 10) {
        Hold(from, to, steps);
        Release();
    }

    std::vector<std::string> Exits() {
        std::vector<std::string> out;
        for (const std::string& e : Take())
            if (auto it = kExitOf.find(e); it != kExitOf.end()) out.push_back(it->second);
        return out;
    }
    static std::vector<std::string> Without(std::vector<std::string> exits, const std::string& name) {
        std::erase(exits, name);
        return exits;
    }

    DragAction* TheDrag() { return Action<DragAction>(kDrag); }

    static constexpr int kHoldFrames = 3;
    CountingBook* book = nullptr;
    bool perspective = false;
    std::unique_ptr<Engine::ScriptedInput> script;
    int lastMove = 0;
};

void ExpectNear(Vector3 got, Vector3 want, float tolerance = 1e-3f) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

// ---- drops ----

struct DropCase {
    const char* name;
    const char* sceneType;
    // The goal, from where the node is let go.
    Vector3 goalFromDrop;
    bool valid;
};

class DropTest : public DragActionTest, public ::testing::WithParamInterface<DropCase> {};

TEST_P(DropTest, AGoalWithinHalfTheDistanceTakesTheDrop) {
    const DropCase& c = GetParam();
    const Vector3 start(-4, 2.5f, 0);
    DragPage(c.sceneType, Drag({"target_vector", Vector3(4, 2.5f, 0), "min_distance", 1.0f}), start);
    Hold(ScreenOf(start), ScreenOf(Vector3(2, 2.6f, 0)));
    EXPECT_EQ(Without(Exits(), "OnDrag"), std::vector<std::string>{"Start"});
    // The goal is put where the node is, so the distance is exactly the one of the case.
    const Vector3 dropped = At(kNode);
    TheDrag()->targetVector = dropped + c.goalFromDrop;
    ASSERT_EQ(TheDrag()->targetVector.y - dropped.y, c.goalFromDrop.y);
    ASSERT_EQ(TheDrag()->targetVector.x - dropped.x, 0.0f);
    EXPECT_EQ(TheDrag()->IsValidDropPosition(dropped), c.valid);

    // Held still up to the frame of the release...
    for (int i = 1; i < kHoldFrames; ++i) Frame();
    EXPECT_TRUE(Exits().empty());
    // ...in which, with "time" 0, the glide home or to the goal ends at once.
    Frame();
    EXPECT_EQ(Exits(), std::vector<std::string>{c.valid ? "Complete" : "Abort"});
    ExpectNear(At(kNode), c.valid ? TheDrag()->targetVector : start);
}

INSTANTIATE_TEST_SUITE_P(
    Distances, DropTest,
    ::testing::Values(DropCase{"FlatHalfWithDepth", "scene2d", Vector3(0, 0.5f, 5), true},
                      DropCase{"FlatBeyondHalf", "scene2d", Vector3(0, 0.51f, 0), false},
                      DropCase{"Scene3DDepthCounts", "scene3d", Vector3(0, 0.5f, 5), false},
                      DropCase{"Scene3DHalf", "scene3d", Vector3(0, 0.5f, 0), true}),
    [](const ::testing::TestParamInfo<DropCase>& info) { return std::string(info.param.name); });

TEST_F(DragActionTest, WithoutAnAreaAFailedDropGlidesHomeAndAbortsThere) {
    const Vector3 start(-4, 0, 0);
    DragPage("scene2d", Drag({"target_vector", Vector3(8, 8, 0), "time", 0.25f}), start);
    DragTo(ScreenOf(start), ScreenOf(Vector3(2, -3, 0)));
    const std::vector<std::string> exits = Exits();
    EXPECT_EQ(Without(exits, "OnDrag"), std::vector<std::string>{"Start"});
    // One "OnDrag" for each move once the drag has begun.
    EXPECT_GE(std::count(exits.begin(), exits.end(), "OnDrag"), 9);
    EXPECT_GT(At(kNode).x, -3.0f);
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_EQ(Exits(), std::vector<std::string>{"Abort"});
    ExpectNear(At(kNode), start);
    // Still armed: it can be picked up again.
    DragTo(ScreenOf(start), ScreenOf(Vector3(0, 0, 0)));
    EXPECT_EQ(Without(Exits(), "OnDrag"), std::vector<std::string>{"Start"});
}

TEST_F(DragActionTest, AGlideCutShortByStopFiresNeitherCompleteNorAbort) {
    const Vector3 start(-4, 0, 0);
    DragPage("scene2d", Drag({"objects", Value::List({kNode, kOther}), "target_vector", Vector3(2, 0, 0), "time", 0.25f}),
             start);
    // Node 10 is dropped on the goal, node 11 away from it; both glide.
    DragTo(ScreenOf(start), ScreenOf(Vector3(2, 0.1f, 0)));
    DragTo(ScreenOf(Vector3(6, -6, 0)), ScreenOf(Vector3(0, -6, 0)));
    EXPECT_EQ(Without(Exits(), "OnDrag"), (std::vector<std::string>{"Start", "Start"}));
    TheDrag()->InvokeMethod("Stop");
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_EQ(Exits(), std::vector<std::string>{"Stop"});
    EXPECT_EQ(MeshOf(kNode)->shiftSortingOrder, 0);
    EXPECT_EQ(MeshOf(kOther)->shiftSortingOrder, 0);
    EXPECT_EQ(MeshOf(kNode)->ColliderReferenceCount(), 0);
    EXPECT_EQ(MeshOf(kOther)->ColliderReferenceCount(), 0);
}

TEST_F(DragActionTest, WithAnAreaAFailedDropAbortsAtOnceWhereTheNodeWasLetGo) {
    const Vector3 start(-2, 0, 0);
    // A drop area 12 x 12 around the page centre.
    Value zone = NodeTable(kArea, Table({"tapzone", Table({})}), {"scale", Vector3(1.2f, 1.2f, 1)});
    DragPage("scene2d", Drag({"target_vector", Vector3(8, 8, 0), "time", 0.25f, "area_object_id", kArea}), start, {zone});
    DragTo(ScreenOf(start), ScreenOf(Vector3(3, 2, 0)));
    EXPECT_EQ(Without(Exits(), "OnDrag"), (std::vector<std::string>{"Start", "Abort"}));
    const Vector3 dropped = At(kNode);
    ExpectNear(dropped, Vector3(3, 2, 0), 0.05f);
    for (int i = 0; i < 30; ++i) Frame();
    ExpectNear(At(kNode), dropped, 1e-5f);
}

TEST_F(DragActionTest, LeavingTheAreaEndsTheDragAtItsEdge) {
    const Vector3 start(-2, 0, 0);
    Value zone = NodeTable(kArea, Table({"tapzone", Table({})}), {"scale", Vector3(1.2f, 1.2f, 1)});
    DragPage("scene2d", Drag({"target_vector", Vector3(8, 8, 0), "area_object_id", kArea}), start, {zone});
    Hold(ScreenOf(start), ScreenOf(Vector3(12, 0, 0)), 20);
    const std::vector<std::string> exits = Exits();
    EXPECT_EQ(Without(exits, "OnDrag"), (std::vector<std::string>{"Start", "Abort"}));
    ASSERT_FALSE(exits.empty());
    EXPECT_EQ(exits.back(), "Abort") << "nothing after the drag ended";
    EXPECT_NEAR(At(kNode).x, 6.0f, 1e-4f);
    EXPECT_NEAR(At(kNode).y, 0.0f, 0.05f);
    Release();
    EXPECT_TRUE(Exits().empty());
}

// ---- arming, drawing order, colliders ----

TEST_F(DragActionTest, CollidersAreCountedWhileArmedAndGivenBackAfterwards) {
    // Node 11 is also a tap target (a press and a tap listener), whose own need of the
    // collider stays.
    Value tap = ActionTable("TapTween", 7, {}, {"objects", Value::List({kOther}), "autostart", true});
    const Vector3 start(-4, 0, 0);
    DragPage("scene2d", Drag({"objects", Value::List({kNode, kOther}), "target_vector", Vector3(2, 0, 0)}), start, {},
             {tap});
    EXPECT_EQ(MeshOf(kNode)->ColliderReferenceCount(), 1);
    constexpr int kTapNeeds = 2;
    EXPECT_EQ(MeshOf(kOther)->ColliderReferenceCount(), kTapNeeds + 1);
    EXPECT_EQ(N(kNode)->gameObject()->GetComponents<DragAndDrop>().size(), 1u);

    // A second start while armed adds nothing.
    TheDrag()->Start();
    EXPECT_EQ(MeshOf(kNode)->ColliderReferenceCount(), 1);
    EXPECT_EQ(N(kNode)->gameObject()->GetComponents<DragAndDrop>().size(), 1u);

    // Held: the node and its child are drawn above the rest.
    Hold(ScreenOf(start), ScreenOf(Vector3(2, 0, 0)));
    EXPECT_EQ(MeshOf(kNode)->shiftSortingOrder, DragAction::kDraggedShift);
    EXPECT_EQ(MeshOf(kChild)->shiftSortingOrder, DragAction::kDraggedShift);
    EXPECT_EQ(MeshOf(kOther)->shiftSortingOrder, 0);
    Release();
    EXPECT_EQ(Exits().back(), "Complete");
    EXPECT_EQ(MeshOf(kNode)->shiftSortingOrder, 0);
    EXPECT_EQ(MeshOf(kChild)->shiftSortingOrder, 0);
    EXPECT_EQ(MeshOf(kNode)->ColliderReferenceCount(), 0);
    EXPECT_EQ(MeshOf(kOther)->ColliderReferenceCount(), kTapNeeds);
    Frame();
    EXPECT_TRUE(N(kNode)->gameObject()->GetComponents<DragAndDrop>().empty());
    EXPECT_TRUE(N(kOther)->gameObject()->GetComponents<DragAndDrop>().empty());

    // Armed afresh and stopped: the same counts again, never below what others need.
    TheDrag()->Start();
    EXPECT_EQ(MeshOf(kNode)->ColliderReferenceCount(), 1);
    TheDrag()->InvokeMethod("Stop");
    TheDrag()->InvokeMethod("Stop");
    EXPECT_EQ(MeshOf(kNode)->ColliderReferenceCount(), 0);
    EXPECT_EQ(MeshOf(kOther)->ColliderReferenceCount(), kTapNeeds);
    // Disarmed: a drag moves nothing.
    Frame();
    Take();
    const Vector3 node = At(kNode);
    DragTo(ScreenOf(node), ScreenOf(node + Vector3(3, 3, 0)));
    ExpectNear(At(kNode), node, 1e-6f);
    EXPECT_TRUE(Without(Exits(), "Stop").empty());
}

TEST_F(DragActionTest, TheDropGoesToTheActionWhoseGoalTheNodeReached) {
    // A second drag of the same node with another goal, wired to the same probes.
    Value second = Drag({"target_vector", Vector3(-4, -6, 0)});
    second.AsMap()->Set("id", 8);
    second.AsMap()->Set("relations", Value::List({Rel(3, "Start", "Complete")}));
    const Vector3 start(0, 0, 0);
    DragPage("scene2d", Drag({"target_vector", Vector3(6, 6, 0)}), start, {}, {second});
    EXPECT_EQ(N(kNode)->gameObject()->GetComponents<DragAndDrop>().size(), 2u);
    DragTo(ScreenOf(start), ScreenOf(Vector3(-4, -6, 0)));
    // One "Start" (one drag runs at a time), the second action's "Complete", no "Abort".
    EXPECT_EQ(Without(Exits(), "OnDrag"), (std::vector<std::string>{"Start", "Complete"}));
    ExpectNear(At(kNode), Vector3(-4, -6, 0));
    EXPECT_EQ(MeshOf(kNode)->ColliderReferenceCount(), 1);
}

// ---- the 3D book's camera ----

struct BookCase {
    const char* name;
    const char* sceneType;
};

class BookCameraTest : public DragActionTest, public ::testing::WithParamInterface<BookCase> {};

TEST_P(BookCameraTest, AHeldNodeFreezesTheBookCameraAndFollowsTheFinger) {
    const bool scene3d = std::string(GetParam().sceneType) == "scene3d";
    // A flat page of a 3D book draws through an orthographic camera of its own.
    WithBook(scene3d);
    const Vector3 start(-3, 1, 0);
    DragPage(GetParam().sceneType, Drag({"target_vector", Vector3(5, -4, 6)}), start);
    ASSERT_NE(Eye(), nullptr);
    EXPECT_EQ(Eye()->orthographic(), !scene3d);

    // Grabbed off its centre.
    const Vector3 grab = start + Vector3(0.5f, 0.5f, 0);
    const Vector2 to = ScreenOf(Vector3(2, -2, 0));
    Hold(ScreenOf(grab), to);
    EXPECT_EQ(book->FreezeMoveByHand(), 1);
    const Vector3 node = At(kNode);
    ASSERT_TRUE(std::isfinite(node.x) && std::isfinite(node.y) && std::isfinite(node.z));
    // The grab point stays under the finger.
    const Vector2 under = ScreenOf(node + Vector3(0.5f, 0.5f, 0));
    EXPECT_NEAR(under.x, to.x, 1.0f);
    EXPECT_NEAR(under.y, to.y, 1.0f);
    if (scene3d) EXPECT_GT(node.z, 0.0f);  // on its way to the goal's depth
    else EXPECT_EQ(node.z, 0.0f);
    Release();
    EXPECT_EQ(book->FreezeMoveByHand(), 0);
    EXPECT_EQ(Exits().back(), "Abort");
}

INSTANTIATE_TEST_SUITE_P(Pages, BookCameraTest,
                         ::testing::Values(BookCase{"Flat", "scene2d"}, BookCase{"Scene3D", "scene3d"}),
                         [](const ::testing::TestParamInfo<BookCase>& info) { return std::string(info.param.name); });

TEST_F(DragActionTest, APressOnAPausedPageNeitherFreezesNorDrags) {
    WithBook();
    const Vector3 start(-3, 1, 0);
    Scene* page = DragPage("scene3d", Drag({"target_vector", Vector3(5, -4, 6)}), start);
    page->SetIsPaused(true);
    Hold(ScreenOf(start), ScreenOf(Vector3(2, -2, 0)));
    EXPECT_EQ(book->FreezeMoveByHand(), 0);
    ExpectNear(At(kNode), start, 1e-6f);
    Release();
    EXPECT_TRUE(Exits().empty());
    EXPECT_EQ(book->FreezeMoveByHand(), 0);
}

TEST_F(DragActionTest, APressWithoutADragHoldsTheBookCameraUntilTheRelease) {
    WithBook();
    const Vector3 start(-3, 1, 0);
    DragPage("scene3d", Drag({"target_vector", Vector3(5, -4, 6)}), start);
    Engine::ScriptedInput s;
    s.Press(0, ScreenOf(start)).Release(2, ScreenOf(start));
    s.Start();
    Frame();
    EXPECT_EQ(book->FreezeMoveByHand(), 1);
    Frame();
    Frame();
    EXPECT_EQ(book->FreezeMoveByHand(), 0);
    EXPECT_TRUE(Exits().empty());
}

TEST_F(DragActionTest, StoppingDuringADragLetsTheBookCameraGo) {
    WithBook();
    const Vector3 start(-3, 1, 0);
    DragPage("scene3d", Drag({"target_vector", Vector3(5, -4, 6)}), start);
    Hold(ScreenOf(start), ScreenOf(Vector3(0, 0, 0)));
    EXPECT_EQ(book->FreezeMoveByHand(), 1);
    TheDrag()->InvokeMethod("Stop");
    EXPECT_EQ(book->FreezeMoveByHand(), 0);
    Release();
    EXPECT_EQ(book->FreezeMoveByHand(), 0);
}

// ---- start and goal on one line of sight ----

TEST(DragGrabDepth, StartAndGoalOnOneLineOfSightGiveTheStartsDepth) {
    const Vector3 c(0, 0, -20);
    const Vector3 start(0, 0, 0);
    const Vector3 goal(0, 0, 10);
    // The finger exactly on that line, with a ray from the camera's own position.
    const float depth = DragAndDrop::GrabDepth(c, c + Vector3(0, 0, 1), start, goal);
    EXPECT_FLOAT_EQ(depth, 20.0f);
    // And anywhere else.
    for (Vector3 p1 : {Vector3(1, 0, -19), Vector3(0, -3, -18), Vector3(0, 0, -19.7f)}) {
        const float d = DragAndDrop::GrabDepth(c, p1, start, goal);
        EXPECT_TRUE(std::isfinite(d));
        EXPECT_FLOAT_EQ(d, 20.0f);
    }
    // Goal and start at the camera itself.
    EXPECT_TRUE(std::isfinite(DragAndDrop::GrabDepth(c, c + Vector3(0, 0, 1), c, c)));
    // Otherwise the depth runs from the start's to the goal's.
    const Vector3 side(10, 0, 0);
    EXPECT_FLOAT_EQ(DragAndDrop::GrabDepth(c, c + (start - c).normalized(), start, side), 20.0f);
    EXPECT_NEAR(DragAndDrop::GrabDepth(c, c + (side - c).normalized(), start, side), (side - c).magnitude(), 1e-4f);
}

TEST_F(DragActionTest, AGoalOnTheStartsLineOfSightKeepsTheNodeFiniteAndAtItsDepth) {
    WithBook();
    // The book's camera looks at the page centre along z; the goal lies straight behind the node.
    const Vector3 start(0, 0, 0);
    DragPage("scene3d", Drag({"target_vector", Vector3(0, 0, 10)}), start);
    const Vector2 centre = ScreenOf(start);
    const float startDepth = (start - Eye()->transform()->position()).magnitude();
    // Out and back onto the line of sight, still pressed.
    Engine::ScriptedInput s;
    s.Press(0, centre);
    for (int i = 1; i <= 5; ++i) s.Move(i, centre + Vector2(24.0f * i, 16.0f * i));
    for (int i = 1; i <= 5; ++i) s.Move(5 + i, centre + Vector2(24.0f * (5 - i), 16.0f * (5 - i)));
    s.Release(13, centre);
    s.Start();
    for (int frame = 0; frame <= 10; ++frame) {
        Frame();
        const Vector3 node = At(kNode);
        ASSERT_TRUE(std::isfinite(node.x) && std::isfinite(node.y) && std::isfinite(node.z)) << "frame " << frame;
    }
    EXPECT_EQ(Without(Exits(), "OnDrag"), std::vector<std::string>{"Start"});
    // Held at its own depth (the ray starts on the camera's near plane), not the goal's.
    const float fromEye = (At(kNode) - Eye()->transform()->position()).magnitude();
    EXPECT_GE(fromEye, startDepth - 1e-3f);
    EXPECT_LT(fromEye, startDepth + 1.0f);
    for (int frame = 11; frame <= 14; ++frame) Frame();
    EXPECT_EQ(Exits(), std::vector<std::string>{"Abort"});
    ExpectNear(At(kNode), start);
}

// ---- paths ----

struct PathCase {
    const char* name;
    bool pingpong;
    // Where the finger goes back to after reaching past the path's end.
    float back;
    // Where the node ends.
    float expected;
};

class DragPathTest : public DragActionTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(DragPathTest, TheNodeSlidesAlongThePathAndStopsAtItsEnds) {
    const PathCase& c = GetParam();
    // A straight path from (-4, -2) to (6, -2).
    Value path = NodeTable(kPath, Table({"spline", Table({"points", Value::TypedArray(std::vector<Vector3>{
                                                                        {-4, -2, 0}, {1, -2, 0}, {6, -2, 0}}),
                                                          "smooth", 4})}));
    Value drag = Drag({"object", kPath, "min_distance", 3.0f, "pingpong", c.pingpong}, "DragPath");
    DragPage("scene2d", drag, Vector3(3, 5, 0), {path});
    ASSERT_NE(Action<DragPathAction>(kDrag), nullptr);
    ASSERT_NE(Action<DragPathAction>(kDrag)->spline.Get(), nullptr);
    // Put on the path's start.
    ExpectNear(At(kNode), Vector3(-4, -2, 0));

    // Along, off to one side: the node keeps to the path.
    Hold(ScreenOf(Vector3(-4, -2, 0)), ScreenOf(Vector3(1, -1.5f, 0)), 20);
    ExpectNear(At(kNode), Vector3(1, -2, 0), 0.1f);
    Release();
    EXPECT_EQ(Without(Exits(), "OnDrag"), std::vector<std::string>{"Start"});
    // A path drag's release fires nothing and keeps the node on top.
    EXPECT_EQ(MeshOf(kNode)->shiftSortingOrder, DragAction::kDraggedShift);

    // Past the end: the node stops there.
    DragTo(ScreenOf(Vector3(1, -2, 0)), ScreenOf(Vector3(9, -2, 0)), 20);
    ExpectNear(At(kNode), Vector3(6, -2, 0), 0.01f);
    // Back toward the start and beyond it.
    DragTo(ScreenOf(Vector3(6, -2, 0)), ScreenOf(Vector3(c.back, -2, 0)), 30);
    ExpectNear(At(kNode), Vector3(c.expected, -2, 0), 0.1f);
    EXPECT_EQ(Without(Exits(), "OnDrag"), (std::vector<std::string>{"Start", "Start"}));
}

INSTANTIATE_TEST_SUITE_P(
    Ends, DragPathTest,
    ::testing::Values(PathCase{"OnlyForward", false, 0.0f, 6.0f}, PathCase{"PingPongBack", true, 0.0f, 0.0f},
                      PathCase{"PingPongPastTheStart", true, -7.0f, -4.0f}),
    [](const ::testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

TEST_F(DragActionTest, APathDragWithoutAPathIsAFreeDragThatDropsNothing) {
    Value drag = Drag({"object", kOther, "target_vector", Vector3(2, 0, 0)}, "DragPath");
    const Vector3 start(-4, 0, 0);
    DragPage("scene2d", drag, start);
    DragTo(ScreenOf(start), ScreenOf(Vector3(2, 0, 0)));
    ExpectNear(At(kNode), Vector3(2, 0, 0), 0.05f);
    EXPECT_EQ(Without(Exits(), "OnDrag"), std::vector<std::string>{"Start"});
    EXPECT_EQ(MeshOf(kNode)->ColliderReferenceCount(), 1);
}

}  // namespace
