#include "player/actions/InstantiateGroupAction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Transform.h"
#include "player/actions/ComponentAction.h"
#include "player/actions/PlaceholderAction.h"
#include "player/actions/TimelineAction.h"
#include "player/actions/TransformAction.h"
#include "tests/player/actions/GestureFixture.h"

using namespace gesturetest;
using ZozuVeradi::BaseBehaviour;
using ZozuVeradi::Actions::BaseAction;
using ZozuVeradi::Actions::ComponentAction;
using ZozuVeradi::Actions::InstantiateGroupAction;
using ZozuVeradi::Actions::TimelineAction;
using ZozuVeradi::Actions::TransformAction;

namespace {

Value WithChildren(Value action, const std::vector<Value>& children) {
    action.AsMap()->Set("actions", ListOf(children));
    return action;
}

// A transform of the given nodes to local x = 6 over `time`.
Value MoveTable(int id, std::vector<Value> objects, float time, std::initializer_list<Value> relations = {}) {
    return ActionTable("Transform", id, relations,
                       {"objects", ListOf(objects), "transform_type", "position", "time", time, "target_vector",
                        Vector3(6, 0, 0), "is_local", true, "ease_type", "easeNone", "ease_function", "Power0"});
}

// Spawner 1 clones component 2 ("Start" -> probe 40, "Complete" -> probe 41).
Value SpawnerTable(std::initializer_list<Value> extra = {}) {
    Value a = ActionTable("InstantiateGroup", 1, {Rel(40, "Start", "Start"), Rel(41, "Start", "Complete")}, {"action", 2});
    const ValueList items(extra);
    for (std::size_t i = 0; i + 1 < items.size(); i += 2) a.AsMap()->Set(items[i], items[i + 1]);
    return a;
}

// Component 2: in 3 -> transform 4 of node 11 over `time` -> out 5. The transform also tells
// probe 43, outside the sub-graph. The component's "Complete" destroys its group, then starts
// tunnel 6 of the group (aimed at node 10), which tells probe 42.
Value BodyTable(float time, std::vector<Value> more = {}) {
    std::vector<Value> children = {ActionTable("ComponentIn", 3, {Rel(4, "Start", "Start")}),
                                   MoveTable(4, {11}, time, {Rel(5, "Start", "Complete"), Rel(43, "Start", "Complete")}),
                                   ActionTable("ComponentOut", 5, {}), ActionTable("Tunnel", 6, {Rel(42, "Start", "Complete")}, {"object", 10})};
    for (Value& v : more) children.push_back(v);
    return WithChildren(ActionTable("Component", 2, {Rel(1, "Destroy", "Complete"), Rel(6, "Start", "Complete")}),
                        children);
}

class InstantiateGroupTest : public GestureTest {
protected:
    // Node 10 ("ball", with its child 11 "spot") and node 13 (a holder without a mesh, with
    // its child 14) and a bare node 15.
    Scene* GroupPage(std::vector<Value> actions) {
        Value spot = NodeTable(11, Table({"mesh", QuadMesh(1, 1)}), {"name", "spot", "position", Vector3(0, 1, 0)});
        Value ball = NodeTable(10, Table({"mesh", QuadMesh(2, 2)}),
                               {"name", "ball", "position", Vector3(2, 0, 0), "nodes", ListOf({spot})});
        Value inner = NodeTable(14, Table({"mesh", QuadMesh(1, 1)}), {"name", "inner", "position", Vector3(1, 2, 0)});
        Value holder = NodeTable(13, Table({}),
                                 {"name", "holder", "position", Vector3(-4, 3, 0), "scale", Vector3(2, 2, 2), "nodes",
                                  ListOf({inner})});
        Value bare = NodeTable(15, Table({}), {"name", "bare"});
        for (int probe : {40, 41, 42, 43}) actions.push_back(Probe(probe));
        Value scene = Value::Map({"id", 1, "type", "scene2d", "nodes", ListOf({ball, holder, bare}), "actions",
                                  ListOf(actions)});
        Build({scene});
        Scene* s = project->scenes.at(0).Get();
        Play(s);
        Frame();
        journal.clear();
        return s;
    }

    InstantiateGroupAction* Spawner() { return Action<InstantiateGroupAction>(1); }
    Scene* Page1() { return project->scenes.at(0).Get(); }

    // The copies of node `id` alive under `parent`.
    std::vector<Node*> CopiesOf(int id, BaseBehaviour* parent) {
        std::vector<Node*> out;
        if (!parent->instantiatedChildren) return out;
        for (const auto& ref : *parent->instantiatedChildren)
            if (auto* n = dynamic_cast<Node*>(ref.Get()); n && n->id == id) out.push_back(n);
        return out;
    }
    static Node* ChildOf(Node* n, int id) {
        for (BaseBehaviour* d : n->ChildrenEnumerator())
            if (d->id == id) return dynamic_cast<Node*>(d);
        return nullptr;
    }
    int Count(const std::string& entry) { return static_cast<int>(std::count(journal.begin(), journal.end(), entry)); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame(0.1f);
    }

    static void ExpectNear(Vector3 got, Vector3 want) {
        EXPECT_NEAR(got.x, want.x, 1e-4f);
        EXPECT_NEAR(got.y, want.y, 1e-4f);
        EXPECT_NEAR(got.z, want.z, 1e-4f);
    }
};

TEST_F(InstantiateGroupTest, TheCopysActionsRunOnTheCopiedNodes) {
    GroupPage({SpawnerTable(), BodyTable(1.0f)});
    Spawner()->Start();
    EXPECT_EQ(Take(), (std::vector<std::string>{"start 40", "start 41"}));

    // Node 10 is copied once, with its child inside it; only the copy is listed.
    ASSERT_TRUE(Spawner()->nodesToClone.has_value());
    ASSERT_EQ(Spawner()->nodesToClone->size(), 1u);
    EXPECT_EQ(Spawner()->nodesToClone->at(0).Get(), N(10));
    ASSERT_EQ(Spawner()->subNodesToClone.size(), 2u);
    EXPECT_EQ(Spawner()->subNodesToClone[1].Get(), N(11));
    const std::vector<Node*> copies = CopiesOf(10, Page1());
    ASSERT_EQ(copies.size(), 1u);
    Node* ball = copies[0];
    Node* spot = ChildOf(ball, 11);
    ASSERT_NE(spot, nullptr);
    EXPECT_NE(spot, N(11));
    // Same ids; the id table keeps finding the sources.
    EXPECT_EQ(spot->id, 11);
    EXPECT_EQ(ball->id, 10);
    EXPECT_NE(project->GetNode(11), spot);
    EXPECT_NE(project->GetNode(10), ball);
    ExpectNear(ball->transform()->position(), N(10)->transform()->position());
    // The copies carry copies of the sources' meshes.
    auto* mesh = spot->Get<MeshComponent>();
    ASSERT_NE(mesh, nullptr);
    EXPECT_TRUE(mesh->SameSettings(*N(11)->Get<MeshComponent>()));
    EXPECT_TRUE(spot->visible);
    // The sources' tables stay as the book has them.
    EXPECT_NE(ball->data, N(10)->data);
    EXPECT_FALSE(N(10)->data->Get("components").AsMap()->Contains("original"));

    // The cloned transform moves the copied spot and reaches the probe outside the group.
    Frames(5);
    const float halfway = spot->transform()->localPosition().x;
    EXPECT_GT(halfway, 1.0f);
    EXPECT_LT(halfway, 5.0f);
    ExpectNear(N(11)->transform()->localPosition(), {0, 1, 0});
    EXPECT_FALSE(Action<TransformAction>(4)->playing);
    EXPECT_EQ(Count("start 43"), 0);
    Frames(6);
    EXPECT_EQ(Count("start 43"), 1);
}

TEST_F(InstantiateGroupTest, DestroyFromInsideTheGroupFreesItOnlyAfterTheCallsReturn) {
    GroupPage({SpawnerTable(), BodyTable(0.5f)});
    Spawner()->Start();
    ASSERT_EQ(Spawner()->LiveGroupCount(), 1u);
    std::weak_ptr<BaseAction> root = Spawner()->groups->at(0)->baseAction;
    Engine::Ref<Node> ball(CopiesOf(10, Page1()).at(0));
    ASSERT_FALSE(root.expired());

    // The transform ends, the out completes the cloned root, whose "Complete" destroys the
    // group and then still runs the group's tunnel.
    Frames(7);
    EXPECT_EQ(Count("start 43"), 1);
    EXPECT_EQ(Spawner()->LiveGroupCount(), 0u);
    EXPECT_EQ(Count("start 42"), 1);
    EXPECT_FALSE(ball);
    EXPECT_TRUE(CopiesOf(10, Page1()).empty());
    // The clones went with the next frame.
    Frame();
    EXPECT_TRUE(root.expired());
    EXPECT_EQ(Count("start 42"), 1);
}

TEST_F(InstantiateGroupTest, ARootThatDestroysItsGroupLivesOnUntilItsCallReturns) {
    GroupPage({SpawnerTable(), BodyTable(10.0f)});
    Spawner()->Start();
    // Only the group holds the clones now.
    BaseAction* root = Spawner()->groups->at(0)->baseAction.get();
    std::weak_ptr<BaseAction> watch = Spawner()->groups->at(0)->baseAction;
    Engine::Ref<Node> ball(CopiesOf(10, Page1()).at(0));
    // Its "Complete" destroys the group first and then starts the group's tunnel.
    root->Complete();
    EXPECT_EQ(Spawner()->LiveGroupCount(), 0u);
    EXPECT_EQ(Count("start 42"), 1);
    EXPECT_FALSE(watch.expired());
    Frame();
    EXPECT_TRUE(watch.expired());
    EXPECT_FALSE(ball);
}

TEST_F(InstantiateGroupTest, DestroyRemovesOnlyTheGroupOfTheCallingRoot) {
    GroupPage({SpawnerTable(), BodyTable(1.0f)});
    Spawner()->Start();
    Frames(3);
    Spawner()->Start();
    ASSERT_EQ(Spawner()->LiveGroupCount(), 2u);
    const std::shared_ptr<BaseAction> second = Spawner()->groups->at(1)->baseAction;
    // Not through a relation: there is no caller to match.
    Spawner()->InvokeMethod("Destroy");
    EXPECT_EQ(Spawner()->LiveGroupCount(), 2u);

    // The first group's body ends first.
    Frames(9);
    ASSERT_EQ(Spawner()->LiveGroupCount(), 1u);
    EXPECT_EQ(Spawner()->groups->at(0)->baseAction, second);
    EXPECT_EQ(CopiesOf(10, Page1()).size(), 1u);
    Frames(4);
    EXPECT_EQ(Spawner()->LiveGroupCount(), 0u);
}

struct DelayCase {
    const char* name;
    float delay;
    bool paused;
    // Groups left 1.9 s and 2.1 s after the spawn.
    std::size_t before;
    std::size_t after;
};

class InstantiateGroupDelayTest : public InstantiateGroupTest, public ::testing::WithParamInterface<DelayCase> {};

TEST_P(InstantiateGroupDelayTest, AGroupGoesWhenItsDelayRunsOut) {
    const DelayCase& c = GetParam();
    // A long body, so that only the delay ends the group.
    GroupPage({SpawnerTable({"delay", c.delay}), BodyTable(10.0f)});
    if (c.paused) Page1()->SetIsPaused(true);
    Spawner()->Start();
    Frames(19);
    EXPECT_EQ(Spawner()->LiveGroupCount(), c.before);
    Frames(2);
    EXPECT_EQ(Spawner()->LiveGroupCount(), c.after);
    Frame(0.1f);
    EXPECT_EQ(CopiesOf(10, Page1()).size(), c.after);
}

INSTANTIATE_TEST_SUITE_P(Delays, InstantiateGroupDelayTest,
                         ::testing::Values(DelayCase{"TwoSeconds", 2.0f, false, 1, 0},
                                           DelayCase{"PausedScene", 2.0f, true, 1, 1},
                                           DelayCase{"NoDelay", -1.0f, false, 1, 1},
                                           DelayCase{"Zero", 0.0f, false, 1, 1}),
                         [](const ::testing::TestParamInfo<DelayCase>& info) { return std::string(info.param.name); });

struct PlaceCase {
    const char* name;
    bool atScene;
};

class InstantiateGroupPlaceTest : public InstantiateGroupTest, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(InstantiateGroupPlaceTest, CopiesKeepTheSourcesWorldPlacement) {
    // Node 14 sits inside the holder 13, which is not copied.
    GroupPage({SpawnerTable({"spawn_at_scane", GetParam().atScene}),
               WithChildren(ActionTable("Component", 2, {}), {MoveTable(4, {14}, 1.0f)})});
    Spawner()->Start();
    BaseBehaviour* parent = GetParam().atScene ? static_cast<BaseBehaviour*>(Page1()) : N(13);
    const std::vector<Node*> copies = CopiesOf(14, parent);
    ASSERT_EQ(copies.size(), 1u);
    Node* copy = copies[0];
    EXPECT_EQ(copy->parent.Get(), parent);
    EXPECT_EQ(copy->transform()->parent(), parent->transform());
    ExpectNear(copy->transform()->position(), N(14)->transform()->position());
    ExpectNear(copy->transform()->localScale(), N(14)->transform()->localScale());
    // Nothing of it is a child of the tree: the book's own lists stay as they are.
    EXPECT_EQ(N(13)->children.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Places, InstantiateGroupPlaceTest,
                         ::testing::Values(PlaceCase{"UnderTheSourcesParent", false}, PlaceCase{"UnderTheScene", true}),
                         [](const ::testing::TestParamInfo<PlaceCase>& info) { return std::string(info.param.name); });

TEST_F(InstantiateGroupTest, TimelinesKeepDrivingTheSourcesAndOtherKindsAreNotCloned) {
    Value timeline = ActionTable("TimeLine", 7, {}, {"object", 15});
    Value glow = WithChildren(ActionTable("Glow", 8, {}, {"object", 14}), {MoveTable(9, {14}, 1.0f)});
    GroupPage({SpawnerTable(), BodyTable(1.0f, {timeline, glow})});
    Spawner()->Start();
    EXPECT_EQ(log.Count("Not Implemented: ZozuVeradi.Actions.GlowAction"), 1u);
    // The timeline's node is not copied; the nodes of actions that are not cloned still are.
    EXPECT_TRUE(CopiesOf(15, Page1()).empty());
    EXPECT_EQ(CopiesOf(14, N(13)).size(), 1u);
    const auto& group = *Spawner()->groups->at(0);
    // Root, in, transform, out, tunnel, timeline; the glow and its child left out.
    ASSERT_EQ(group.actions.size(), 6u);
    auto* clonedTimeline = dynamic_cast<TimelineAction*>(group.actions[5].get());
    ASSERT_NE(clonedTimeline, nullptr);
    EXPECT_EQ(clonedTimeline->targetNode.Get(), N(15));
    ASSERT_EQ(group.baseAction->actions.size(), 6u);
    EXPECT_EQ(group.baseAction->actions[5], nullptr);
    // The clones hang together: parents, and relations between clones.
    for (std::size_t i = 1; i < group.actions.size(); ++i) EXPECT_EQ(group.actions[i]->parent, group.baseAction.get());
    ASSERT_NE(group.actions[1]->relations, nullptr);
    EXPECT_EQ(group.actions[1]->relations->at(0).action.lock(), group.actions[2]);
    // None of them is the scene's.
    for (const auto& clone : group.actions)
        EXPECT_EQ(std::count(Page1()->allSceneActions.begin(), Page1()->allSceneActions.end(), clone), 0);

    Spawner()->Start();
    EXPECT_EQ(log.Count("Not Implemented: ZozuVeradi.Actions.GlowAction"), 2u);
}

struct KindCase {
    const char* type;
    // Whether the group clones it.
    bool cloned;
};

class InstantiateGroupKindTest : public InstantiateGroupTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(InstantiateGroupKindTest, CloneableKindsKeepTheirOwnClassOnTheCopiedNode) {
    const KindCase& c = GetParam();
    GroupPage({SpawnerTable(), BodyTable(1.0f, {ActionTable(c.type, 7, {}, {"object", 15})})});
    log.Clear();
    Spawner()->Start();
    const auto& group = *Spawner()->groups->at(0);
    ASSERT_EQ(group.baseAction->actions.size(), 5u);
    const auto source = project->GetAction(7);
    ASSERT_NE(source, nullptr);
    BaseAction* clone = group.baseAction->actions[4].get();
    if (!c.cloned) {
        EXPECT_EQ(clone, nullptr);
        EXPECT_EQ(group.actions.size(), 5u);
        EXPECT_EQ(log.Count(std::string("Not Implemented: ZozuVeradi.Actions.") + c.type + "Action"), 1u);
        return;
    }
    ASSERT_NE(clone, nullptr);
    // A drag along a path stays one: a plain drag would lose the path.
    EXPECT_EQ(typeid(*clone), typeid(*source)) << c.type;
    EXPECT_EQ(clone->targetNode.Get(), CopiesOf(15, Page1()).at(0));
}

INSTANTIATE_TEST_SUITE_P(Kinds, InstantiateGroupKindTest,
                         ::testing::Values(KindCase{"Trigger", true}, KindCase{"Drag", true},
                                           KindCase{"DragPath", true}, KindCase{"Video", false}),
                         [](const ::testing::TestParamInfo<KindCase>& info) { return std::string(info.param.type); });

TEST_F(InstantiateGroupTest, StoppingDestroysEveryCopyAndEveryClonesWork) {
    GroupPage({SpawnerTable(), BodyTable(1.0f)});
    Spawner()->Start();
    Spawner()->Start();
    std::vector<std::shared_ptr<BaseAction>> moves;
    for (const auto& g : *Spawner()->groups) moves.push_back(g->actions.at(2));
    Frames(3);
    for (const auto& m : moves) ASSERT_TRUE(static_cast<TransformAction&>(*m).playing);
    Spawner()->Stop();
    for (const auto& m : moves) EXPECT_FALSE(static_cast<TransformAction&>(*m).playing);
    EXPECT_FALSE(Spawner()->groups.has_value());
    Frames(12);
    EXPECT_TRUE(CopiesOf(10, Page1()).empty());
    EXPECT_EQ(Count("start 43"), 0);
    EXPECT_FALSE(log.Contains("target is null"));
    ExpectNear(N(11)->transform()->localPosition(), {0, 1, 0});
    // Showing the page again stops them too.
    Spawner()->Start();
    Play(Page1());
    Frame();
    EXPECT_EQ(Spawner()->LiveGroupCount(), 0u);
    EXPECT_TRUE(CopiesOf(10, Page1()).empty());
}

TEST_F(InstantiateGroupTest, WithoutAComponentActionNothingIsSpawned) {
    // An id naming nothing, a probe, the transform inside the component.
    for (int target : {999, 40, 4}) {
        GroupPage({SpawnerTable({"action", target}), BodyTable(1.0f)});
        Spawner()->Start();
        EXPECT_EQ(Take(), (std::vector<std::string>{"start 40", "start 41"})) << target;
        EXPECT_TRUE(CopiesOf(10, Page1()).empty()) << target;
        EXPECT_EQ(Spawner()->LiveGroupCount(), 0u) << target;
    }
}

TEST_F(InstantiateGroupTest, TheNumberOfLiveGroupsIsCapped) {
    GroupPage({SpawnerTable(), BodyTable(10.0f)});
    const std::size_t cap = InstantiateGroupAction::kMaxGroups;
    for (std::size_t i = 0; i < cap; ++i) Spawner()->Start();
    EXPECT_EQ(log.Count("groups live", Engine::LogLevel::Warning), 0u);
    std::weak_ptr<BaseAction> oldest = Spawner()->groups->front()->baseAction;
    const std::shared_ptr<BaseAction> second = Spawner()->groups->at(1)->baseAction;
    Spawner()->Start();
    EXPECT_EQ(log.Count("groups live", Engine::LogLevel::Warning), 1u);
    EXPECT_EQ(Spawner()->LiveGroupCount(), cap);
    EXPECT_EQ(Spawner()->groups->front()->baseAction, second);
    Spawner()->Start();
    EXPECT_EQ(Spawner()->LiveGroupCount(), cap);
    Frame();
    EXPECT_TRUE(oldest.expired());
    EXPECT_EQ(CopiesOf(10, Page1()).size(), cap);
}

}  // namespace
