/*
 * Checks how an Instantiate action copies a template node: the cap on live copies, their removal,
 * parent choice, and the actions each copy carries along. Each test builds a one-scene project
 * through SpawnPage, which plays the scene and runs one frame, then spawns by direct Instantiate
 * calls or by scripted touches. Results are read from three places that must agree: the action's
 * own list, the scene's instantiatedChildren and the transform hierarchy. Destruction is deferred,
 * so a test runs Frame after a removal before it expects the object to be gone from the hierarchy.
 */
#include "player/actions/InstantiateAction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/particles/ParticleSystem.h"
#include "player/actions/ParticlesAction.h"
#include "player/actions/ScreenTapAction.h"
#include "player/actions/TransformAction.h"
#include "player/components/ParticlesComponent.h"
#include "tests/player/actions/GestureFixture.h"

using namespace gesturetest;
using ZozuVeradi::Actions::InstantiateAction;
using ZozuVeradi::Actions::ScreenTapAction;
using ZozuVeradi::Actions::TransformAction;
using Copy = ZozuVeradi::Actions::InstantiateAction::InstantiatedObject;
using ZozuVeradi::Actions::ParticlesAction;
using ZozuVeradi::Components::ParticlesComponent;

namespace {

// Spawner 2 copies node 10 (a quad named "stamp"); node 13 can be the copies' parent.
Value SpawnerTable(std::initializer_list<Value> extra = {}) {
    Value a = ActionTable("Instantiate", 2, {}, {"autostart", true, "object", 10});
    const ValueList items(extra);
    // The extras are a flat run of key, value, key, value. Testing i + 1 against the size keeps
    // the loop off an empty list and ignores a last key that has no value.
    for (std::size_t i = 0; i + 1 < items.size(); i += 2) a.AsMap()->Set(items[i], items[i + 1]);
    return a;
}

// A transform aimed at node 10: to x = 6 over `time`, looping when asked.
Value MoveTable(int id, float time, bool autostart = false, bool loop = false) {
    return ActionTable("Transform", id, {},
                       {"autostart", autostart, "objects", Value::List({10}), "transform_type", "position", "time", time,
                        "target_vector", Vector3(6, 0, 0), "is_local", true, "loop", loop, "ease_type", "easeNone",
                        "ease_function", "Power0"});
}

// Fixture for a page with the template as node 10, a possible parent as node 13 and, in the tables
// the tests pass in, the spawner as action 2.
class InstantiateActionTest : public GestureTest {
protected:
    // `stamp`: the components of node 10 (a quad when none are given).
    Scene* SpawnPage(std::vector<Value> actions, Value stamp = Value()) {
        if (stamp.IsNull()) stamp = Table({"mesh", QuadMesh(2, 2)});
        // The template sits at (8, 8, 0), so the later checks that it has not moved compare
        // against that point.
        Value nodes = ListOf({CameraNode(), NodeTable(10, stamp, {"name", "stamp", "position", Vector3(8, 8, 0)}),
                              NodeTable(13, Table({}), {"name", "tray", "position", Vector3(1, 0, 0)})});
        Value scene = Value::Map({"id", 1, "type", "scene2d", "nodes", nodes, "actions", ListOf(actions)});
        Build({scene});
        Scene* s = project->scenes.at(0).Get();
        Play(s);
        Frame();
        // Clearing the journal after the first frame leaves out whatever the setup recorded.
        journal.clear();
        return s;
    }

    InstantiateAction* Spawner() { return Action<InstantiateAction>(2); }
    // Counts direct children that carry the copy component, without asking the action. It
    // therefore still sees copies that have left the action's list but are not destroyed yet.
    std::size_t CopiesUnder(ZozuVeradi::BaseBehaviour* parent) {
        std::size_t n = 0;
        for (Engine::Transform* t : parent->transform()->children())
            if (t->gameObject()->GetComponent<Copy>()) ++n;
        return n;
    }
    Scene* Page1() { return project->scenes.at(0).Get(); }
    Vector3 Under(Vector2 screen) {
        return CameraOf(100)->renderCamera->ScreenToWorldPoint(Vector3(screen.x, screen.y, 20));
    }
    // Compares each axis within 1e-4, since positions pass through float transforms and camera
    // projection.
    static void ExpectNear(Vector3 got, Vector3 want) {
        EXPECT_NEAR(got.x, want.x, 1e-4f);
        EXPECT_NEAR(got.y, want.y, 1e-4f);
        EXPECT_NEAR(got.z, want.z, 1e-4f);
    }
};

TEST_F(InstantiateActionTest, TheCapHoldsWithTwoSpawnsInEveryFrame) {
    // Two screen taps spawn from the same template at the press and at every move.
    auto tap = [](int id) {
        // Both the press and the move relation lead to action 2, so each tap action spawns once
        // per input event.
        return ActionTable("ScreenTap", id, {Rel(2, "Return", "MouseDown"), Rel(2, "Return", "MouseMove")},
                           {"autostart", true});
    };
    SpawnPage({tap(1), tap(9), SpawnerTable()});
    std::vector<Vector2> points;
    // Seven points along y = 300, with x going from 200 to 680 in steps of 80.
    for (int i = 0; i <= 6; ++i) points.emplace_back(200.0f + 80.0f * static_cast<float>(i), 300.0f);
    Engine::ScriptedInput s;
    // The press falls in frame 0 and move i in frame i, so every frame of the loop below has
    // exactly one event at points[frame].
    s.Press(0, points[0]);
    for (int i = 1; i <= 6; ++i) s.Move(i, points[i]);
    s.Start();
    for (int frame = 0; frame <= 6; ++frame) {
        Frame();
        // Two tap actions give 2 copies after frame 0 and 10 after frame 4. Frame 5 would make 12,
        // so from there the cap decides.
        const std::size_t spawned = 2 * static_cast<std::size_t>(frame + 1);
        const std::size_t want = std::min<std::size_t>(spawned, InstantiateAction::kMaxCopies);
        ASSERT_TRUE(Spawner()->objects.has_value());
        EXPECT_EQ(Spawner()->objects->size(), want) << "frame " << frame;
        EXPECT_EQ(Spawner()->LiveObjects().size(), want) << "frame " << frame;
        // The copies taken out of the list go on the tween engine's next step, which may
        // come later in this frame or in the next; the earlier ones are gone.
        EXPECT_GE(CopiesUnder(Page1()), want) << "frame " << frame;
        // A frame pushes out at most two copies, so no more than two can still be waiting for
        // destruction.
        EXPECT_LE(CopiesUnder(Page1()), want + 2) << "frame " << frame;
        EXPECT_EQ(Page1()->instantiatedChildren->size(), CopiesUnder(Page1())) << "frame " << frame;
    }
    // One more frame without input lets the last two copies pushed out be destroyed, so the counts
    // become exact.
    Frame();
    EXPECT_EQ(CopiesUnder(Page1()), 10u);
    EXPECT_EQ(Page1()->instantiatedChildren->size(), 10u);
    // The newest ten are left: the two of each of the last five points, oldest first.
    const std::vector<Copy*> live = Spawner()->LiveObjects();
    ASSERT_EQ(live.size(), 10u);
    // Fourteen copies were made and the first four, from points 0 and 1, were dropped. Entries 0
    // and 1 therefore lie at points[2], and entries 8 and 9 at points[6].
    for (std::size_t i = 0; i < live.size(); ++i)
        ExpectNear(live[i]->node->transform()->position(), Under(points[2 + i / 2]));
}

TEST_F(InstantiateActionTest, ARemovedCopyLeavesTheListAtOnceAndTheSceneOnTheNextStep) {
    SpawnPage({SpawnerTable()});
    Copy* first = Spawner()->Instantiate({1, 2, 0});
    Copy* second = Spawner()->Instantiate({3, 4, 0});
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The Ref turns false once its object is destroyed, which a raw pointer could not show.
    Engine::Ref<Copy> gone(first);
    first->Remove();
    // Removing the same copy twice must change nothing more: the second copy has to stay in the
    // list.
    first->Remove();
    ASSERT_EQ(Spawner()->LiveObjects(), std::vector<Copy*>{second});
    EXPECT_EQ(Spawner()->objects->size(), 1u);
    // Destruction waits for the next tween step.
    EXPECT_TRUE(gone);
    Frame();
    EXPECT_FALSE(gone);
    EXPECT_EQ(CopiesUnder(Page1()), 1u);
    EXPECT_EQ(Page1()->instantiatedChildren->size(), 1u);
    ExpectNear(second->node->transform()->position(), {3, 4, 0});
}

TEST_F(InstantiateActionTest, CopiesDestroyedByOthersAreSkipped) {
    SpawnPage({SpawnerTable()});
    std::vector<Engine::Ref<Copy>> made;
    for (int i = 0; i < 3; ++i) made.emplace_back(Spawner()->Instantiate({static_cast<float>(i), 0, 0}));
    // Destroying the game objects directly goes round Remove, so the action has to notice the dead
    // entries by itself.
    Engine::Destroy(made[0]->gameObject());
    Engine::Destroy(made[2]->gameObject());
    Frame();
    ASSERT_FALSE(made[0]);
    EXPECT_EQ(Spawner()->LiveObjects(), std::vector<Copy*>{made[1].Get()});

    // The dead entries do not count against the cap.
    for (int i = 0; i < 9; ++i) ASSERT_NE(Spawner()->Instantiate({0, static_cast<float>(i), 0}), nullptr);
    // The survivor and nine new copies make exactly ten. If the two dead entries counted, there
    // would be twelve and the two oldest, made[1] among them, would be pushed out.
    EXPECT_EQ(Spawner()->LiveObjects().size(), 10u);
    EXPECT_EQ(Spawner()->objects->size(), 10u);
    EXPECT_TRUE(made[1]);
    Frame();
    EXPECT_EQ(CopiesUnder(Page1()), 10u);

    // A reset skips them too and leaves nothing behind.
    Engine::Destroy(made[1]->gameObject());
    // This frame completes the destruction, so the reset meets a dead entry among nine live ones.
    Frame();
    Spawner()->ResetAction();
    Frame();
    EXPECT_EQ(CopiesUnder(Page1()), 0u);
    EXPECT_TRUE(Spawner()->objects->empty());
}

TEST_F(InstantiateActionTest, ShowingTheSceneAgainDestroysEveryCopy) {
    SpawnPage({SpawnerTable()});
    for (int i = 0; i < 4; ++i) Spawner()->Instantiate({0, 0, 0});
    Frame();
    ASSERT_EQ(CopiesUnder(Page1()), 4u);
    // Playing the page again is enough to clear the copies; the test makes no reset call on the
    // action.
    Play(Page1());
    Frame();
    EXPECT_EQ(CopiesUnder(Page1()), 0u);
    EXPECT_TRUE(Spawner()->LiveObjects().empty());
}

TEST_F(InstantiateActionTest, NothingIsSpawnedWhileStoppedOrWithoutATemplate) {
    // Action 3 starts by itself, so its null result comes from object 999 not existing and not
    // from being stopped.
    SpawnPage({SpawnerTable(), ActionTable("Instantiate", 3, {}, {"autostart", true, "object", 999})});
    EXPECT_EQ(Action<InstantiateAction>(3)->Instantiate({0, 0, 0}), nullptr);
    Spawner()->Stop();
    EXPECT_EQ(Spawner()->Instantiate({0, 0, 0}), nullptr);
    Spawner()->Start();
    EXPECT_NE(Spawner()->Instantiate({0, 0, 0}), nullptr);
}

// One parent setting and the parent expected from it. Both -1 and 999 match no node, and the copy
// then goes under the scene.
struct ParentCase {
    const char* name;
    int parentId;
    // The id of the object the copies are made under; 1 is the scene.
    int expectedParent;
};

class InstantiateParentTest : public InstantiateActionTest, public ::testing::WithParamInterface<ParentCase> {};

TEST_P(InstantiateParentTest, TheCopyCarriesTheTemplatesMeshAndIsMadeUnderTheParent) {
    const ParentCase& c = GetParam();
    SpawnPage({SpawnerTable({"parent", c.parentId})});
    Node* templ = N(10);
    Copy* copy = Spawner()->Instantiate({-2, 3, 0});
    ASSERT_NE(copy, nullptr);
    Node* node = copy->node.Get();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->parent->id, c.expectedParent);
    // The parent link of the node and that of its transform are kept separately and must name the
    // same object.
    EXPECT_EQ(node->transform()->parent(), node->parent->transform());
    ASSERT_TRUE(node->parent->instantiatedChildren.has_value());
    // A new copy is appended, so the latest one is at the back.
    EXPECT_EQ(node->parent->instantiatedChildren->back().Get(), node);
    // The spawn point is in world space. Under node 13 at (1, 0, 0), a point taken as local would
    // end up at x = -1 instead of -2.
    ExpectNear(node->transform()->position(), {-2, 3, 0});
    // The id table keeps the template.
    EXPECT_EQ(project->GetNode(10), templ);

    auto* mesh = node->Get<MeshComponent>();
    auto* templMesh = templ->Get<MeshComponent>();
    ASSERT_NE(mesh, nullptr);
    ASSERT_NE(templMesh, nullptr);
    EXPECT_TRUE(mesh->SameSettings(*templMesh));
    EXPECT_EQ(mesh->RendererSortingOrder(), templMesh->RendererSortingOrder());
    // The template is hidden while the spawner uses it, so the copy must not take over that state.
    EXPECT_TRUE(node->visible);
    EXPECT_TRUE(mesh->Visible());
    EXPECT_FALSE(templ->visible);
    // The template's own table is left as the book has it.
    EXPECT_FALSE(templ->data->Get("components").AsMap()->Contains("mesh"));
    EXPECT_NE(node->data, templ->data);
}

// The lambda turns each case's name into the test's suffix. Google Test needs these names unique
// and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Parents, InstantiateParentTest,
                         ::testing::Values(ParentCase{"None", -1, 1}, ParentCase{"Node", 13, 13},
                                           ParentCase{"Unknown", 999, 1}),
                         [](const ::testing::TestParamInfo<ParentCase>& info) { return std::string(info.param.name); });

TEST_F(InstantiateActionTest, AUniqueTemplateIsHiddenAndItsAutostartsStayOff) {
    SpawnPage({SpawnerTable({"unique", true}), MoveTable(20, 0.5f, true)});
    Node* templ = N(10);
    EXPECT_FALSE(templ->visible);
    // The move was declared with autostart on; the spawner has switched it off because it is aimed
    // at a unique template.
    EXPECT_FALSE(project->GetAction(20)->autoStart);
    // Forty frames are enough for a 0.5 move to finish, as the next test shows with the same
    // timing, so a move that had started would be visible here.
    for (int i = 0; i < 40; ++i) Frame();
    ExpectNear(templ->transform()->localPosition(), {8, 8, 0});
    // Shown again: still hidden, still not moving.
    Play(Page1());
    for (int i = 0; i < 40; ++i) Frame();
    EXPECT_FALSE(templ->visible);
    ExpectNear(templ->transform()->localPosition(), {8, 8, 0});
}

TEST_F(InstantiateActionTest, ACopyRunsItsOwnCopyOfTheTransformAimedAtTheTemplate) {
    SpawnPage({SpawnerTable(), MoveTable(20, 0.5f)});
    Copy* copy = Spawner()->Instantiate({0, 0, 0});
    ASSERT_NE(copy, nullptr);
    // Only the transform is carried over. The spawner also names node 10 as its object, yet it is
    // not copied into the copy.
    ASSERT_EQ(copy->actions.size(), 1u);
    auto* moved = dynamic_cast<TransformAction*>(copy->actions[0].get());
    auto* original = Action<TransformAction>(20);
    ASSERT_NE(moved, nullptr);
    EXPECT_TRUE(moved->settings() == original->settings());
    EXPECT_FLOAT_EQ(moved->time, original->time);
    // The settings stay equal but the target is switched to the copy, both in the single field and
    // in the list; a leftover reference to node 10 would move the template.
    EXPECT_EQ(moved->targetNode.Get(), copy->node.Get());
    ASSERT_EQ(moved->targetNodes.size(), 1u);
    EXPECT_EQ(moved->targetNodes[0].Get(), copy->node.Get());
    EXPECT_EQ(moved->relations, nullptr);
    // Not registered: the scene neither ticks nor resets it.
    EXPECT_EQ(std::count(Page1()->allSceneActions.begin(), Page1()->allSceneActions.end(), copy->actions[0]), 0);

    // The original has autostart off and nobody starts it, so reaching x = 6 shows that spawning
    // itself starts the copied action.
    for (int i = 0; i < 40; ++i) Frame();
    ExpectNear(copy->node->transform()->localPosition(), {6, 0, 0});
    ExpectNear(N(10)->transform()->localPosition(), {8, 8, 0});
    EXPECT_FALSE(original->playing);
}

TEST_F(InstantiateActionTest, ASparklingTemplateGivesEveryCopyItsOwnSparklesThatStopWithIt) {
    // These components replace the default quad, so node 10 carries an emitter and no mesh.
    const Value sparkles = Table({"particles", Table({"rate", 20.0f, "count", 10, "life_color",
                                                      Value::List({Engine::Color32(255, 255, 255, 255),
                                                                   Engine::Color32(255, 255, 255, 0)})})});
    SpawnPage({SpawnerTable(), ActionTable("Particle", 21, {}, {"object", 10, "time", 0.0f})}, sparkles);
    Copy* copy = Spawner()->Instantiate({0, 0, 0});
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->actions.size(), 1u);
    auto* own = dynamic_cast<ParticlesAction*>(copy->actions[0].get());
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->targetNode.Get(), copy->node.Get());
    EXPECT_EQ(own->relations, nullptr);
    // The copy's own emitter plays, and goes with the copy, its action stopped first.
    ParticlesComponent* emitter = copy->node->Get<ParticlesComponent>();
    ASSERT_NE(emitter, nullptr);
    ASSERT_NE(emitter, N(10)->Get<ParticlesComponent>());
    // The emitter needs some frames to run before its particle count can be above zero.
    for (int i = 0; i < 10; ++i) Frame();
    // The Ref is taken before the removal because emitter is a raw pointer into the copy and must
    // not be used once the copy is gone.
    const Engine::Ref<Engine::ParticleSystem> system = emitter->particleSystem;
    ASSERT_TRUE(system);
    EXPECT_TRUE(system.Get()->isPlaying());
    EXPECT_GT(system.Get()->particleCount(), 0);
    copy->Remove();
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_FALSE(system) << "the copy's emitter outlives the copy";
    EXPECT_EQ(log.Count(Engine::LogLevel::Error), 0u);
}

TEST_F(InstantiateActionTest, CopiedActionsStopBeforeTheirCopyGoes) {
    // The move loops, so it never ends by itself and a false playing flag can only mean that it
    // was stopped.
    SpawnPage({SpawnerTable(), MoveTable(20, 2.0f, false, true)});
    Copy* copy = Spawner()->Instantiate({0, 0, 0});
    ASSERT_NE(copy, nullptr);
    // Sharing ownership keeps the action alive after its copy is destroyed, so its playing flag
    // can still be read.
    std::shared_ptr<ZozuVeradi::Actions::BaseAction> moved = copy->actions.at(0);
    for (int i = 0; i < 5; ++i) Frame();
    ASSERT_TRUE(static_cast<TransformAction&>(*moved).playing);
    copy->Remove();
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_FALSE(static_cast<TransformAction&>(*moved).playing);
    EXPECT_FALSE(log.Contains("target is null"));

    // Destroyed with its parent instead: the same.
    Copy* other = Spawner()->Instantiate({0, 0, 0});
    ASSERT_NE(other, nullptr);
    std::shared_ptr<ZozuVeradi::Actions::BaseAction> alsoMoved = other->actions.at(0);
    for (int i = 0; i < 5; ++i) Frame();
    // The qualified name calls the base class version directly, without virtual dispatch. The copy
    // goes here without its own Remove being called by the test, and its action must still be
    // stopped.
    Page1()->ZozuVeradi::BaseBehaviour::Reset();
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_FALSE(static_cast<TransformAction&>(*alsoMoved).playing);
    EXPECT_FALSE(log.Contains("target is null"));
}

}  // namespace
