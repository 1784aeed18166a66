/*
 * Builds projects from book tables and checks the object tree that results: links between parent,
 * scene and project, registration by id, components, placement, reset and traversal. A test
 * describes a book with nested tables, installs the component makers it needs, and only then
 * builds, since components are made during the build. The tables are shared with the tree rather
 * than copied, so some checks look at the test's own tables to see what the build did to them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Transform.h"
#include "foundation/extensions/QuaternionExtensions.h"
#include "player/components/ButtonComponent.h"
#include "player/components/CameraComponent.h"
#include "player/components/MeshComponent.h"
#include "player/components/PlaceholderComponent.h"
#include "tests/player/BookTreeFixture.h"

using namespace booktree;
using Engine::LogLevel;
using Engine::Vector3;

namespace {

class BaseBehaviourTest : public TreeTest {};

// The extra values are read in pairs, key then value, and added to the scene's table; a last key
// without a value is ignored.
Value SceneWith(std::initializer_list<Value> nodes, std::initializer_list<Value> extra = {}) {
    Value s = Value::Map({"id", 100, "type", "scene2d", "nodes", Value::List(nodes)});
    const ValueList items(extra);
    for (std::size_t i = 0; i + 1 < items.size(); i += 2) s.AsMap()->Set(items[i], items[i + 1]);
    return s;
}

// Gives null when the child is not a Node, while an index past the end throws.
Node* NodeAt(Scene* s, std::size_t i) { return dynamic_cast<Node*>(s->children.at(i).Get()); }

}  // namespace

TEST_F(BaseBehaviourTest, ChildObjectsAreNamedLinkedAndRegistered) {
    Project* p = Build(Book({SceneWith({NodeTable(1, {"name", "Tree"}), NodeTable(2)})}));
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->scenes.size(), 1u);
    Scene* s = p->scenes[0].Get();
    ASSERT_EQ(s->children.size(), 2u);
    Node* tree = NodeAt(s, 0);
    Node* unnamed = NodeAt(s, 1);
    EXPECT_EQ(tree->gameObject()->name(), "Tree");
    // A node without a name in its data falls back to its class's name.
    EXPECT_EQ(unnamed->gameObject()->name(), "Node");
    EXPECT_EQ(tree->id, 1);
    EXPECT_EQ(tree->parent.Get(), s);
    EXPECT_EQ(tree->scene.Get(), s);
    EXPECT_EQ(tree->project.Get(), p);
    EXPECT_EQ(s->scene.Get(), s);
    EXPECT_EQ(p->project.Get(), p);
    EXPECT_EQ(tree->transform()->parent(), s->transform());
    // The node holds the very table from the book, so both sides see later changes to it.
    EXPECT_EQ(tree->data.get(), s->data->Find("nodes")->AsList()->at(0).AsMap().get());
    // Scenes are made inactive; their nodes are active themselves.
    EXPECT_FALSE(s->gameObject()->activeSelf());
    EXPECT_TRUE(tree->gameObject()->activeSelf());
    EXPECT_EQ(p->GetNode(1), tree);
    EXPECT_EQ(p->GetNode(2), unnamed);
    EXPECT_EQ(p->GetScene(100), s);
    // The project itself is not in its own id space.
    EXPECT_EQ(p->references.size(), 3u);
}

TEST_F(BaseBehaviourTest, KnownComponentIsMadeUnknownOneIsLoggedAndMeshEntryRemoved) {
    // The maker has to be in place before Build. "sparkle" gets none and is not a known component
    // name either.
    ProbeComponent("mesh");
    Value meshTable = Value::Map({"width", 4.0f});
    Value components = Value::Map({"mesh", meshTable, "sparkle", Value::Map({})});
    Project* p = Build(Book({SceneWith({NodeTable(1, {"components", components})})}));
    Node* n = NodeAt(p->scenes[0].Get(), 0);

    EXPECT_EQ(log.Count("Unknown component: sparkle", LogLevel::Error), 1u);
    ASSERT_EQ(n->components.size(), 1u);
    ProbeMesh* mesh = MeshOf(n);
    ASSERT_NE(mesh, nullptr);
    // The list holds its components as BaseComponent, so the mesh is converted to that type before
    // the pointers are compared.
    EXPECT_EQ(static_cast<ZozuVeradi::Components::BaseComponent*>(mesh), n->components[0].Get());
    EXPECT_EQ(mesh->node.Get(), n);
    EXPECT_EQ(mesh->initData.get(), meshTable.AsMap().get());
    EXPECT_EQ(mesh->gameObject(), n->gameObject());
    // The entry is taken out of the shared table once the mesh is made, while the mesh keeps its
    // own hold on the data. The unknown entry stays where it was.
    EXPECT_FALSE(components.AsMap()->Contains("mesh"));
    EXPECT_TRUE(components.AsMap()->Contains("sparkle"));
}

TEST_F(BaseBehaviourTest, ComponentEntriesWithoutValueOrTableAreHandledQuietly) {
    // Both entries are null, one with a maker installed and one without; the null value alone
    // decides that nothing is made and nothing is logged.
    ProbeComponent("anchor");
    Value components = Value::Map({"anchor", Value(), "mask", Value()});
    Project* p = Build(Book({SceneWith({NodeTable(1, {"components", components}),
                                        NodeTable(2, {"components", Value::Map({"anchor", 7})})})}));
    Scene* s = p->scenes[0].Get();
    EXPECT_TRUE(NodeAt(s, 0)->components.empty());
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
    // A value that is not a table still makes the component, initialised with no table.
    ASSERT_EQ(NodeAt(s, 1)->components.size(), 1u);
    auto* probe = dynamic_cast<ProbeMesh*>(NodeAt(s, 1)->components[0].Get());
    ASSERT_NE(probe, nullptr);
    // One initialisation with a null table: 7 is a value, so the component is wanted, but it
    // carries no settings to read.
    EXPECT_EQ(probe->initializeCalls, 1);
    EXPECT_EQ(probe->initData, nullptr);
}

TEST_F(BaseBehaviourTest, UnbuiltComponentClassIsAnInertStandInThatLogs) {
    StandInComponent("button");
    StandInComponent("camera");
    Value components = Value::Map({"button", Value::Map({}), "camera", Value::Map({})});
    Project* p = Build(Book({SceneWith({NodeTable(1, {"components", components})})}));
    Node* n = NodeAt(p->scenes[0].Get(), 0);
    EXPECT_TRUE(log.Contains("Not Implemented: ZozuVeradi.Components.ButtonComponent", LogLevel::Error));
    EXPECT_TRUE(log.Contains("Not Implemented: ZozuVeradi.Components.CameraComponent", LogLevel::Error));
    ASSERT_EQ(n->components.size(), 2u);
    auto* standIn = dynamic_cast<ZozuVeradi::Components::PlaceholderComponent*>(n->components[0].Get());
    ASSERT_NE(standIn, nullptr);
    EXPECT_EQ(standIn->className(), "ZozuVeradi.Components.ButtonComponent");
    EXPECT_FALSE(n->Get<ZozuVeradi::Components::ButtonComponent>());
    EXPECT_FALSE(n->Get<ZozuVeradi::Components::MeshComponent>());
    EXPECT_FALSE(n->Get<ZozuVeradi::Components::CameraComponent>());
    EXPECT_FALSE(n->nodeMesh);
}

TEST_F(BaseBehaviourTest, EveryEntryOfTablesOfAnySizeMakesItsComponentInOrder) {
    const std::vector<std::string> names = {"button", "camera", "anchor", "mask", "audio", "video", "scroll"};
    for (const std::string& name : names) StandInComponent(name);
    // Each round uses the first names of the list, so 4 gives button, camera, anchor and mask.
    for (std::size_t count : {1u, 4u, 5u, 7u}) {
        SCOPED_TRACE(count);
        Value components = Value::NewMap();
        // The order in which the keys are set is the order in which the components must come out.
        for (std::size_t i = 0; i < count; ++i) components.AsMap()->Set(Value(names[i]), Value::NewMap());
        Project* p = Build(Book({SceneWith({NodeTable(1, {"components", components})})}));
        Node* n = NodeAt(p->scenes[0].Get(), 0);
        ASSERT_EQ(n->components.size(), count);
        for (std::size_t i = 0; i < count; ++i) {
            auto* standIn = dynamic_cast<ZozuVeradi::Components::PlaceholderComponent*>(n->components[i].Get());
            ASSERT_NE(standIn, nullptr);
            EXPECT_EQ(standIn->className(), ZozuVeradi::ComponentFactory::Find(names[i])->className);
        }
        // The project goes at once, not at the end of a frame, so the next round does not start
        // with the old tree still in place.
        Engine::DestroyImmediate(p->gameObject());
    }
}

TEST_F(BaseBehaviourTest, SceneOwnComponentsHaveNoNode) {
    ProbeComponent("camera");
    Value scene = SceneWith({}, {"components", Value::Map({"camera", Value::Map({})})});
    Project* p = Build(Book({scene}));
    Scene* s = p->scenes[0].Get();
    ASSERT_EQ(s->components.size(), 1u);
    // The component belongs to the scene, which is not a Node, so its node link stays empty.
    EXPECT_FALSE(s->components[0]->node);
}

TEST_F(BaseBehaviourTest, FirstObjectWithAnIdKeepsTheRegistration) {
    Project* p = Build(Book({SceneWith({NodeTable(7, {"name", "first"}), NodeTable(7, {"name", "second"})})}));
    Node* first = p->GetNode(7);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->gameObject()->name(), "first");
    // The second node loses only the lookup by id; it is still built and placed in the scene.
    EXPECT_EQ(p->scenes[0]->children.size(), 2u);
}

TEST_F(BaseBehaviourTest, NodeItemsThatAreNotTablesMakeNoNode) {
    // The odd items stand between two good tables, which shows they are skipped one by one and do
    // not end the list.
    Project* p = Build(Book({SceneWith({NodeTable(1), Value(3), Value("x"), NodeTable(2)})}));
    EXPECT_EQ(p->scenes[0]->children.size(), 2u);
}

TEST_F(BaseBehaviourTest, ResetRestoresPlacementFromData) {
    Value placed = NodeTable(1, {"position", Vector3(1, 2, 3), "scale", Vector3(2, 2, 2), "rotation", Vector3(90, 0, 0)});
    Project* p = Build(Book({SceneWith({NodeTable(2), placed})}));
    Scene* s = p->scenes[0].Get();
    Node* bare = NodeAt(s, 0);
    Node* moved = NodeAt(s, 1);
    // The bare node is moved away from its defaults first, because its data holds no placement and
    // the reset must fall back to position zero, scale one and no rotation.
    bare->transform()->SetLocalPosition(Vector3(5, 5, 5));
    bare->transform()->SetLocalScale(Vector3(3, 3, 3));
    bare->SetLocalRotation(Vector3(10, 20, 30));
    // The reset is called on the scene, so the nodes are reached through it.
    s->Reset();

    EXPECT_EQ(bare->transform()->localPosition(), Vector3::zero);
    EXPECT_EQ(bare->transform()->localScale(), Vector3::one);
    EXPECT_EQ(bare->localRotation(), Vector3::zero);
    // Rotations are compared by the angle between them, which tolerates the rounding of the
    // conversion.
    EXPECT_LT(Engine::Quaternion::Angle(bare->transform()->localRotation(), Engine::Quaternion::identity), 0.01f);

    EXPECT_EQ(moved->transform()->localPosition(), Vector3(1, 2, 3));
    EXPECT_EQ(moved->transform()->localScale(), Vector3(2, 2, 2));
    EXPECT_EQ(moved->localRotation(), Vector3(90, 0, 0));
}

TEST_F(BaseBehaviourTest, RotationIsConvertedFromTheBookConvention) {
    Project* p = Build(Book({SceneWith({NodeTable(1)})}));
    Node* n = NodeAt(p->scenes[0].Get(), 0);
    const Vector3 cases[] = {{90, 0, 0}, {0, 45, 0}, {0, 0, 30}, {30, 60, 90}, {-20, 170, 45}};
    for (const Vector3& e : cases) {
        n->SetLocalRotation(e);
        // The getter returns the angles exactly as they were set. Reading them back from the
        // quaternion could give other angles for the same turn.
        EXPECT_EQ(n->localRotation(), e);
        Vector3 expected = QuaternionExtensions::ThreeJsToEngineEuler(e, QuaternionExtensions::RotSeq::xyz);
        float angle = Engine::Quaternion::Angle(n->transform()->localRotation(), Engine::Quaternion::Euler(expected));
        // The angle between the two rotations is tested because different Euler angles can
        // describe the same one.
        EXPECT_LT(angle, 0.05f) << e.x << "," << e.y << "," << e.z;
    }
    // A right-handed turn about x becomes a turn the other way about the engine's x.
    n->SetLocalRotation(Vector3(90, 0, 0));
    // A turn of +90 about the engine's x would take up to z = +1; the -1 shows that -90 was
    // applied.
    Vector3 up = n->transform()->localRotation() * Vector3::up;
    EXPECT_NEAR(up.z, -1.0f, 1e-4f);
}

TEST_F(BaseBehaviourTest, ResetReachesComponentsChildrenAndDropsCopies) {
    ProbeComponent("mesh");
    // Both levels carry a mesh, so the counts tell whether the reset reaches below the node it was
    // called on.
    Value child = NodeTable(2, {"components", Value::Map({"mesh", Value::Map({})})});
    Value parent = NodeTable(1, {"components", Value::Map({"mesh", Value::Map({})}), "nodes", Value::List({child})});
    Project* p = Build(Book({SceneWith({parent})}));
    Node* top = NodeAt(p->scenes[0].Get(), 0);
    Node* below = dynamic_cast<Node*>(top->children.at(0).Get());
    ASSERT_NE(below, nullptr);

    // The copy is put together by hand and entered in the optional list, which must exist before
    // anything can be added to it.
    Engine::GameObject* copyObject = Engine::GameObject::Create("copy", top->transform());
    auto* copy = copyObject->AddComponent<Node>();
    top->instantiatedChildren.emplace();
    top->instantiatedChildren->emplace_back(copy);
    // This reference turns false once the object is destroyed, so it can be tested after the
    // object is gone.
    Engine::Ref<Engine::GameObject> copyRef(copyObject);

    top->Reset();
    EXPECT_EQ(MeshOf(top)->resetCalls, 1);
    // Exactly one call for each level: the child is reached once through its parent and not again
    // by another way.
    EXPECT_EQ(MeshOf(below)->resetCalls, 1);
    // The whole list is removed, not merely emptied, so the node is back in the state of having no
    // copies.
    EXPECT_FALSE(top->instantiatedChildren.has_value());
    app.Step(0.016f);  // destruction is deferred to the end of the frame
    EXPECT_FALSE(copyRef);
}

TEST_F(BaseBehaviourTest, ChildrenEnumeratorIsDepthFirstPreOrder) {
    // Tables are built from the inside out because a parent's table holds those of its children.
    // Node 1 gets 2 and 4, and node 2 gets 3.
    Value c = NodeTable(3);
    Value b = NodeTable(2, {"nodes", Value::List({c})});
    Value d = NodeTable(4);
    Value a = NodeTable(1, {"nodes", Value::List({b, d})});
    Project* p = Build(Book({SceneWith({a})}));
    Node* top = NodeAt(p->scenes[0].Get(), 0);
    std::vector<int> ids;
    for (BaseBehaviour* x : top->ChildrenEnumerator()) ids.push_back(x->id);
    // The starting node is not part of its own walk. Node 3 comes before 4 because a branch is
    // finished before the next begins; going level by level would give 2, 4, 3.
    EXPECT_EQ(ids, (std::vector<int>{2, 3, 4}));
    std::vector<int> all;
    // From the project the walk starts with scene 100, as scenes are its children.
    for (BaseBehaviour* x : p->ChildrenEnumerator()) all.push_back(x->id);
    EXPECT_EQ(all, (std::vector<int>{100, 1, 2, 3, 4}));
}

TEST_F(BaseBehaviourTest, TooDeepNestingIsRefusedWithALoggedError) {
    // A chain of 300 nested nodes: well past the bound, built without recursion trouble.
    Value leaf = NodeTable(1000);
    // The loop wraps each table in the next, counting down, so 700 ends up outermost, directly in
    // the scene, and 1000 is the innermost.
    for (int i = 999; i >= 700; --i) leaf = NodeTable(i, {"nodes", Value::List({leaf})});
    Project* p = Build(Book({SceneWith({leaf})}));
    ASSERT_NE(p, nullptr);
    // A single message for the whole cut: the levels below the refused one are not visited and so
    // log nothing.
    EXPECT_EQ(log.Count("Book data nested too deeply", LogLevel::Error), 1u);

    int depth = 0;
    BaseBehaviour* deepest = nullptr;
    for (BaseBehaviour* x : p->ChildrenEnumerator()) {
        // Only a strictly greater depth replaces the candidate; in a single chain that ends with
        // the last node built.
        if (x->depth() > depth) {
            depth = x->depth();
            deepest = x;
        }
    }
    EXPECT_EQ(depth, BaseBehaviour::MAX_DEPTH);
    ASSERT_NE(deepest, nullptr);
    // The node at the limit itself is kept, and only what its data nests below it is left out.
    EXPECT_TRUE(deepest->children.empty());
    // Everything that was built is linked and registered as usual.
    EXPECT_EQ(p->GetNode(700)->depth(), p->scenes[0]->depth() + 1);
}

TEST_F(BaseBehaviourTest, NullTableMakesNothing) {
    // The null table is refused before an object is made, so no empty child is left under the
    // root.
    EXPECT_EQ(root->CreateChild<Node>(nullptr), nullptr);
    EXPECT_EQ(rootObject->transform()->childCount(), 0);
}
