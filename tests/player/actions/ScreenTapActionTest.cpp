/*
 * These tests build a one-page book in memory around a screen tap action, then feed it pointer
 * input frame by frame and check which exits fired, how many copies are alive and where the held
 * copy stands. TapPage builds and plays the page and ends with an empty journal, so what Fired
 * returns later was caused by input. Reading the journal also drains it, so a second Fired call
 * covers only what came after the first. Input has to be queued or started before the Frame call
 * that is meant to see it.
 */
#include "player/actions/ScreenTapAction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "player/actions/InstantiateAction.h"
#include "tests/player/actions/GestureFixture.h"

using namespace gesturetest;
using ZozuVeradi::Actions::InstantiateAction;
using ZozuVeradi::Actions::ScreenTapAction;
using Copy = ZozuVeradi::Actions::InstantiateAction::InstantiatedObject;

namespace {

// Screen tap 1 reports its exits to probes 4 ("MouseDown"), 5 ("MouseMove") and 6
// ("MouseUp"); instantiate actions 2 and 3 spawn copies of nodes 10 and 11.
const std::map<std::string, std::string> kExitOfProbe = {
    {"start 4", "MouseDown"}, {"start 5", "MouseMove"}, {"start 6", "MouseUp"}, {"start 7", "TapDown"}};

std::vector<Value> ProbeRelations() {
    return {Rel(4, "Start", "MouseDown"), Rel(5, "Start", "MouseMove"), Rel(6, "Start", "MouseUp")};
}

Value Template(int id, const char* name, Vector3 at) {
    return NodeTable(id, Table({"mesh", QuadMesh(2, 2)}), {"name", name, "position", at});
}

class ScreenTapActionTest : public GestureTest {
protected:
    // The page: camera (unless left out), templates 10 and 11, a tappable node 12, the
    // screen tap with `relations` (besides those to the probes), spawners 2 and 3, probes.
    Scene* TapPage(std::vector<Value> relations, bool withCamera = true, std::vector<Value> extraScenes = {}) {
        // The caller's relations come first and the probes' last, so for one event the spawner
        // relations are listed ahead of the one that reports it.
        for (const Value& r : ProbeRelations()) relations.push_back(r);
        Value tap = ActionTable("ScreenTap", 1, {}, {"autostart", true});
        tap.AsMap()->Set("relations", ListOf(relations));
        std::vector<Value> nodes = {Template(10, "stamp", {8, 8, 0}), Template(11, "other", {-8, 8, 0}),
                                    Template(12, "button", {0, 0, 0})};
        // Left out, the scene has no camera to turn a screen point into a world point, which one
        // test relies on. Tests look the camera up as node 100.
        if (withCamera) nodes.insert(nodes.begin(), CameraNode());
        Value actions = ListOf({tap, ActionTable("Instantiate", 2, {}, {"autostart", true, "object", 10}),
                                ActionTable("Instantiate", 3, {}, {"autostart", true, "object", 11}),
                                ActionTable("TapTween", 8, {Rel(7, "Start", "MouseDown")},
                                            {"autostart", true, "objects", Value::List({12})}),
                                Probe(4), Probe(5), Probe(6), Probe(7)});
        Value scene = Value::Map({"id", 1, "type", "scene2d", "nodes", ListOf(nodes), "actions", actions});
        Value book = Value::Map({"uuid", "book-1", "scenes", ListOf({scene})});
        // Extra scenes go behind the page, because the tests reach the page as scenes.at(0).
        for (const Value& s : extraScenes) book.AsMap()->Get("scenes").AsList()->push_back(s);
        project = player->CreateChild<Project>(book.AsMap());
        ZozuVeradi::PlayerTestAccess::SetProject(*player, project);
        Scene* s = project->scenes.at(0).Get();
        Play(s);
        // One frame lets the autostarted actions begin. The journal is cleared after it, so
        // nothing written during start-up is mistaken for a reaction to input.
        Frame();
        journal.clear();
        return s;
    }

    // Turns probe lines into exit names, for example "start 5" into "MouseMove". A line the map
    // does not know is passed on unchanged, so an unexpected entry makes the comparison fail
    // instead of vanishing.
    std::vector<std::string> Fired() {
        std::vector<std::string> out;
        for (const std::string& line : Take()) {
            auto it = kExitOfProbe.find(line);
            out.push_back(it == kExitOfProbe.end() ? line : it->second);
        }
        return out;
    }

    ScreenTapAction* Tap() { return Action<ScreenTapAction>(1); }
    InstantiateAction* Spawner(int id = 2) { return Action<InstantiateAction>(id); }
    // Copies alive in the scene (each carries its companion).
    std::size_t CopiesInScene() {
        return project->scenes.at(0)->gameObject()->GetComponentsInChildren<Copy>(true).size();
    }
    // Where the scene's camera puts a screen point 20 units in front of it.
    Vector3 Under(Vector2 screen) {
        // Node 100 and its camera are used without a check, so call this only on a page that was
        // built with a camera.
        Engine::Camera* camera = CameraOf(100)->renderCamera.Get();
        return camera->ScreenToWorldPoint(Vector3(screen.x, screen.y, 20));
    }
    // Each axis may differ by 0.0001, since both points come out of floating point arithmetic.
    static void ExpectNear(Vector3 got, Vector3 want) {
        EXPECT_NEAR(got.x, want.x, 1e-4f);
        EXPECT_NEAR(got.y, want.y, 1e-4f);
        EXPECT_NEAR(got.z, want.z, 1e-4f);
    }

    // The two points differ on both axes, so a copy that followed the pointer cannot be mistaken
    // for one that stayed behind.
    const Vector2 from{300, 500};
    const Vector2 to{700, 200};
};

// One row of the table: the relations given to the screen tap and what a press, four moves and a
// release must lead to.
struct RelationCase {
    const char* name;
    std::vector<Value> relations;
    // Copies alive just before the release, and after it.
    std::size_t during;
    // Counts the copies of spawner 2 as well as those in the whole scene, so a stray copy from
    // spawner 3 would also show up.
    std::size_t after;
    // The held copy stands under the last pointer position (else where it was spawned).
    bool follows;
    // Moves are reported while a copy is held, whether or not it follows them. With nothing
    // spawned the drag gives only "MouseDown" and "MouseUp".
    bool movesFire;
};

class ScreenTapRelationTest : public ScreenTapActionTest, public ::testing::WithParamInterface<RelationCase> {};

// In the row MoveSpawnsMore the press spawns one copy and the four moves one each, so 1 + 4 = 5
// are alive before the release. The release removes the one that is held, which leaves 4.
TEST_P(ScreenTapRelationTest, APressDragAndReleaseDoWhatTheRelationsSay) {
    const RelationCase& c = GetParam();
    TapPage(c.relations);
    ASSERT_NE(CameraOf(100)->renderCamera.Get(), nullptr);
    Engine::ScriptedInput s;
    s.Drag(0, from, to, 4);  // press on frame 0, moves on 1 to 4, release on 5
    s.Start();
    // Five frames play steps 0 to 4, so the press and all moves are done while the release on step
    // 5 is still to come.
    for (int i = 0; i < 5; ++i) Frame();

    EXPECT_EQ(Spawner()->LiveObjects().size(), c.during);
    Copy* held = Tap()->Copy();
    // The action must hold a copy exactly when one was spawned.
    EXPECT_EQ(held != nullptr, c.during > 0);
    if (held) {
        const Vector3 at = held->node->transform()->position();
        ExpectNear(at, Under(c.follows ? to : from));
        // The template gives up its place on the screen to its copies.
        EXPECT_FALSE(N(10)->visible);
    }

    // The first of these frames plays the release. Another one passes before the copies are
    // counted.
    Frame();
    Frame();
    EXPECT_EQ(Spawner()->LiveObjects().size(), c.after);
    EXPECT_EQ(CopiesInScene(), c.after);
    std::vector<std::string> expected{"MouseDown"};
    // Four entries, one for each move the drag was given above. Change both together.
    if (c.movesFire) expected.insert(expected.end(), 4, "MouseMove");
    expected.push_back("MouseUp");
    EXPECT_EQ(Fired(), expected);
}

// The spawner id in a relation decides whose copy it concerns: the same "Update" or "Destroy"
// addressed to spawner 3 leaves the copy of spawner 2 alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenTapRelationTest,
    ::testing::Values(
        // Without a spawn the action only reports the press and the release.
        RelationCase{"NoReturn", {}, 0, 0, false, false},
        RelationCase{"SpawnFollowRemove",
                     {Rel(2, "Return", "MouseDown"), Rel(2, "Update", "MouseMove"), Rel(2, "Destroy", "MouseUp")},
                     1, 0, true, true},
        // Each move spawns one more; the release removes the last, which it holds.
        RelationCase{"MoveSpawnsMore",
                     {Rel(2, "Return", "MouseDown"), Rel(2, "Return", "MouseMove"), Rel(2, "Update", "MouseMove"),
                      Rel(2, "Destroy", "MouseUp")},
                     5, 4, true, true},
        // Following is asked of another spawner: the copy stays where it was made.
        RelationCase{"UpdateOnAnotherSpawner",
                     {Rel(2, "Return", "MouseDown"), Rel(3, "Update", "MouseMove"), Rel(2, "Destroy", "MouseUp")},
                     1, 0, false, true},
        // No removal on release: the copy stays.
        RelationCase{"NoDestroy", {Rel(2, "Return", "MouseDown"), Rel(2, "Update", "MouseMove")}, 1, 1, true, true},
        // Removal asked of another spawner: the copy stays.
        RelationCase{"DestroyOnAnotherSpawner",
                     {Rel(2, "Return", "MouseDown"), Rel(2, "Update", "MouseMove"), Rel(3, "Destroy", "MouseUp")},
                     1, 1, true, true}),
    [](const ::testing::TestParamInfo<RelationCase>& info) { return std::string(info.param.name); });

// The whole life of a copy, all on spawner 2: made on the press, moved along with the pointer,
// removed on the release. Tests that expect no copies at the end depend on the "Destroy" entry.
std::vector<Value> FullRelations() {
    return {Rel(2, "Return", "MouseDown"), Rel(2, "Update", "MouseMove"), Rel(2, "Destroy", "MouseUp")};
}

TEST_F(ScreenTapActionTest, WhileACopyIsHeldAPressSpawnsNothing) {
    TapPage({Rel(2, "Return", "MouseDown")});
    Engine::ScriptedInput s;
    // Both taps are complete presses and releases, so four exits are expected although only the
    // first press spawns.
    s.Tap(0, from).Tap(3, to);
    Run(s);
    // The first copy is never removed by this action: the second press only reports.
    EXPECT_EQ(Spawner()->LiveObjects().size(), 1u);
    EXPECT_EQ(Fired(), (std::vector<std::string>{"MouseDown", "MouseUp", "MouseDown", "MouseUp"}));
    // Once the copy is gone another press spawns again.
    Spawner()->LiveObjects().front()->InstantRemove();
    // A frame passes between the removal and the next press, so the action meets that press
    // without its old copy.
    Frame();
    Engine::ScriptedInput again;
    again.Tap(0, to);
    Run(again);
    ASSERT_EQ(Spawner()->LiveObjects().size(), 1u);
    // The first copy was made under the other point, so this position shows that the survivor is a
    // new one.
    ExpectNear(Spawner()->LiveObjects().front()->node->transform()->position(), Under(to));
}

TEST_F(ScreenTapActionTest, APressOnANodeAndOneOnEmptySpaceBothSpawn) {
    TapPage(FullRelations());
    // Node 12 sits at the centre with a tap action of its own, which takes the press too.
    Engine::ScriptedInput s;
    s.Press(0, centre).Release(1, centre).Press(3, {100, 100}).Release(4, {100, 100});
    s.Start();
    Frame();
    EXPECT_EQ(Spawner()->LiveObjects().size(), 1u);
    // The first frame played the press on the button. These three play its release on step 1, an
    // empty step 2 and the second press on step 3, so the checks below see the second copy while
    // it is held.
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(Spawner()->LiveObjects().size(), 1u);
    ExpectNear(Tap()->Copy()->node->transform()->position(), Under({100, 100}));
    for (int i = 0; i < 3; ++i) Frame();
    std::vector<std::string> fired = Fired();
    // Sorted because the node's tap action and the screen tap react to the same press, and the
    // order between them is not part of the test. "TapDown" appears once, as the second press
    // misses the button.
    std::sort(fired.begin(), fired.end());
    EXPECT_EQ(fired, (std::vector<std::string>{"MouseDown", "MouseDown", "MouseUp", "MouseUp", "TapDown"}));
    EXPECT_EQ(CopiesInScene(), 0u);
}

TEST_F(ScreenTapActionTest, AScreenTapOfASceneThatIsNotShownDoesNothing) {
    Scene* page = TapPage(FullRelations());
    // The page is played first and switched off afterwards, so the silence comes from the inactive
    // scene and not from actions that were never started.
    page->gameObject()->SetActive(false);
    Engine::ScriptedInput s;
    s.Drag(0, from, to, 2);
    Run(s);
    EXPECT_TRUE(Fired().empty());
    EXPECT_EQ(CopiesInScene(), 0u);
}

TEST_F(ScreenTapActionTest, APressOnTheHudFiresNothing) {
    Value hud = SceneTable(50, "hud", {CameraNode(150)});
    TapPage(FullRelations(), true, {hud});
    ASSERT_NE(project->hudScene.Get(), nullptr);
    // The flag is set by hand on the HUD's camera before the press, so no HUD node has to be hit
    // for the press to count as the HUD's.
    CameraOf(150)->SetIsTouchDown(true);
    Engine::ScriptedInput s;
    s.Press(0, from);
    s.Start();
    Frame();
    EXPECT_TRUE(Fired().empty());
    EXPECT_EQ(Tap()->Copy(), nullptr);
}

TEST_F(ScreenTapActionTest, AHudWithoutACameraDoesNotHoldThePressBack) {
    Value hud = SceneTable(50, "hud", {NodeTable(150, Table({}))});
    TapPage(FullRelations(), true, {hud});
    ASSERT_NE(project->hudScene.Get(), nullptr);
    // Makes sure the HUD exists but has no camera. The action then has no touch flag to ask and
    // must take the press as its own.
    ASSERT_EQ(project->hudScene->sceneCamera.Get(), nullptr);
    Engine::ScriptedInput s;
    s.Press(0, from);
    s.Start();
    Frame();
    EXPECT_EQ(Fired(), std::vector<std::string>{"MouseDown"});
    EXPECT_NE(Tap()->Copy(), nullptr);
}

TEST_F(ScreenTapActionTest, WithoutARenderCameraNothingIsSpawnedAndTheExitsStillFire) {
    TapPage(FullRelations(), false);
    ASSERT_EQ(project->scenes.at(0)->sceneCamera.Get(), nullptr);
    // No camera means an empty result rather than a made-up point, and so nothing is spawned. The
    // three moves of the drag go unreported as well, because no copy is held.
    EXPECT_FALSE(Tap()->WorldPoint(from).has_value());
    Engine::ScriptedInput s;
    s.Drag(0, from, to, 3);
    Run(s);
    EXPECT_EQ(Fired(), (std::vector<std::string>{"MouseDown", "MouseUp"}));
    EXPECT_EQ(CopiesInScene(), 0u);
    EXPECT_EQ(log.Count(Engine::LogLevel::Error), 0u);
}

TEST_F(ScreenTapActionTest, AReleaseWhileStoppedRemovesTheCopyWithoutMouseUp) {
    TapPage(FullRelations());
    Engine::ScriptedInput s;
    s.Press(0, from).Release(3, from);
    s.Start();
    Frame();
    ASSERT_NE(Tap()->Copy(), nullptr);
    Tap()->StopPlaying();
    // The press was on step 0 and the release comes on step 3, so five more frames carry the
    // stopped action well past it.
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(Fired(), std::vector<std::string>{"MouseDown"});
    EXPECT_EQ(Tap()->Copy(), nullptr);
    EXPECT_EQ(CopiesInScene(), 0u);
}

// A touch the system cancels ends the gesture: the copy goes and the next finger is followed.
class ScreenTapCancelTest : public ScreenTapActionTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ScreenTapCancelTest, ACancelledTouchEndsTheGestureAndFreesTheFinger) {
    const bool multiTouch = GetParam();
    TapPage(FullRelations());
    Engine::Input::SetMultiTouchEnabled(multiTouch);

    // Events are queued one at a time with a frame after each, so the down and the move are
    // handled in separate frames.
    Queue(Engine::InputEvent::Type::TouchDown, 0, from);
    Frame();
    Queue(Engine::InputEvent::Type::TouchMove, 0, to);
    Frame();
    ASSERT_NE(Tap()->Copy(), nullptr);
    ExpectNear(Tap()->Copy()->node->transform()->position(), Under(to));
    // The finger id is compared only with multi-touch on. The value -1 after the cancel, meaning
    // no finger, is required in both modes.
    if (multiTouch) {
        EXPECT_EQ(Tap()->fingerId, 0);
    }

    // A cancel counts as a release here: "MouseUp" fires, and through its "Destroy" relation the
    // copy is removed.
    Queue(Engine::InputEvent::Type::TouchCancel, 0, to);
    Frame();
    Frame();
    EXPECT_EQ(Tap()->fingerId, -1);
    EXPECT_EQ(Tap()->Copy(), nullptr);
    EXPECT_EQ(CopiesInScene(), 0u);
    EXPECT_EQ(Fired(), (std::vector<std::string>{"MouseDown", "MouseMove", "MouseUp"}));

    // Another finger is taken.
    const Vector2 next{100, 100};
    // Finger 1 instead of 0, so the test would notice an action still bound to the finger that was
    // cancelled.
    Queue(Engine::InputEvent::Type::TouchDown, 1, next);
    Frame();
    EXPECT_EQ(Fired(), std::vector<std::string>{"MouseDown"});
    ASSERT_NE(Tap()->Copy(), nullptr);
    ExpectNear(Tap()->Copy()->node->transform()->position(), Under(next));
    if (multiTouch) {
        EXPECT_EQ(Tap()->fingerId, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, ScreenTapCancelTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "MultiTouch" : "SinglePointer");
                         });

TEST_F(ScreenTapActionTest, ACopyDestroyedByOthersIsNotHeldOn) {
    TapPage({Rel(2, "Return", "MouseDown"), Rel(2, "Destroy", "MouseUp")});
    Engine::ScriptedInput s;
    s.Press(0, from).Release(3, from);
    s.Start();
    Frame();
    // This pointer is only compared with null. The reset below destroys the copy, so it must not
    // be used after that.
    Copy* held = Tap()->Copy();
    ASSERT_NE(held, nullptr);
    // Its parent (the scene) is reset: spawned children go.
    project->scenes.at(0)->ZozuVeradi::BaseBehaviour::Reset();
    Frame();
    EXPECT_EQ(Tap()->Copy(), nullptr);
    // These frames reach the release on step 3. "MouseUp" still fires with the copy gone, and the
    // "Destroy" relation then has nothing to remove.
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(Fired(), (std::vector<std::string>{"MouseDown", "MouseUp"}));
    // The next press spawns again.
    Engine::ScriptedInput again;
    again.Press(0, to);
    again.Start();
    Frame();
    ASSERT_NE(Tap()->Copy(), nullptr);
    ExpectNear(Tap()->Copy()->node->transform()->position(), Under(to));
}

}  // namespace
