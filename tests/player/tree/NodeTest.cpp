/*
 * Follows visibility and opacity from a node down to the probe meshes of its subtree. A mesh shows
 * if its node and the nodes above it are visible, and its opacity is the product along that path.
 * The setters push such results at once, while Reset and direct field writes change just the node
 * until Node::UpdateChildrenVisibility pushes from the top. The probe mesh counts the pushes it
 * gets, so a test can also prove that nothing was sent.
 */
#include <gtest/gtest.h>

#include "tests/player/BookTreeFixture.h"

using namespace booktree;

namespace {

class NodeTest : public TreeTest {
protected:
    void SetUp() override {
        TreeTest::SetUp();
        // The maker must be in place before a book is built, since the meshes are made along with
        // the nodes. The base SetUp has to run first.
        ProbeComponent("mesh");
    }

    static Value MeshNode(int id, std::initializer_list<Value> extra = {}) {
        Value n = NodeTable(id, extra);
        // An empty settings map is enough to get a mesh; it is the key that asks for the
        // component.
        n.AsMap()->Set("components", Value::Map({"mesh", Value::Map({})}));
        return n;
    }

    // Scene 100 with A(1) holding B(2) holding C(3), and D(4) beside A.
    Scene* BuildChain() {
        Value c = MeshNode(3);
        Value b = MeshNode(2, {"nodes", Value::List({c})});
        Value a = MeshNode(1, {"nodes", Value::List({b})});
        Value d = MeshNode(4);
        Project* p = Build(Book({Value::Map({"id", 100, "type", "scene2d", "nodes", Value::List({a, d})})}));
        // N() reads this pointer, so a test has to call BuildChain before N().
        project = p;
        return p->scenes[0].Get();
    }

    Node* N(int id) { return project->GetNode(id); }

    Project* project = nullptr;
};

}  // namespace

TEST_F(NodeTest, HiddenAncestorHidesTheSubtreeAndOpacitiesMultiply) {
    BuildChain();
    N(2)->SetOpacity(0.5f);
    N(1)->SetOpacity(0.4f);
    EXPECT_TRUE(MeshOf(N(3))->visible);
    // The product is 0.4 * 0.5 * 1 = 0.2, even though B was set before A; the order of the calls
    // does not matter.
    EXPECT_FLOAT_EQ(MeshOf(N(3))->opacity, 0.2f);
    EXPECT_FLOAT_EQ(MeshOf(N(2))->opacity, 0.2f);
    EXPECT_FLOAT_EQ(MeshOf(N(1))->opacity, 0.4f);

    N(1)->SetVisible(false);
    EXPECT_FALSE(MeshOf(N(1))->visible);
    EXPECT_FALSE(MeshOf(N(2))->visible);
    EXPECT_FALSE(MeshOf(N(3))->visible);
    // C itself stays visible; showing it again changes nothing while A is hidden.
    EXPECT_TRUE(N(3)->Visible());
    // Two real changes on C, each causing a push, so the result has to take A's hidden state into
    // account again.
    N(3)->SetVisible(false);
    N(3)->SetVisible(true);
    EXPECT_FALSE(MeshOf(N(3))->visible);
    // The neighbour is untouched.
    EXPECT_EQ(MeshOf(N(4))->visibilityCalls, 0);

    // Showing A again brings back 0.2, so hiding must leave the stored opacities alone.
    N(1)->SetVisible(true);
    EXPECT_TRUE(MeshOf(N(3))->visible);
    EXPECT_FLOAT_EQ(MeshOf(N(3))->opacity, 0.2f);
}

TEST_F(NodeTest, OpacityIsClampedAndEqualValuesChangeNothing) {
    BuildChain();
    struct Case {
        float set;
        float stored;
    };
    for (Case c : {Case{1.5f, 1.0f}, Case{-0.3f, 0.0f}, Case{0.25f, 0.25f}}) {
        N(4)->SetOpacity(c.set);
        EXPECT_FLOAT_EQ(N(4)->Opacity(), c.stored);
    }
    N(4)->SetOpacity(1.0f);
    // Counted after the step from 0.25 to 1, which is a real change. The three calls below all end
    // at values already stored and must not reach the mesh.
    int calls = MeshOf(N(4))->visibilityCalls;
    N(4)->SetOpacity(1.5f);  // clamps to the stored 1
    N(4)->SetOpacity(1.0f);
    N(4)->SetVisible(true);
    EXPECT_EQ(MeshOf(N(4))->visibilityCalls, calls);
}

TEST_F(NodeTest, ResetReadsVisibleWithoutPropagating) {
    Value hidden = MeshNode(5, {"visible", false});
    Project* p = Build(Book({Value::Map({"id", 100, "nodes", Value::List({hidden, MeshNode(6)})})}));
    Node* n5 = p->GetNode(5);
    Node* n6 = p->GetNode(6);
    n5->SetOpacity(0.7f);
    n6->SetOpacity(0.7f);
    // Taken after the setters have pushed 0.7, so a push made by Reset would show as a higher
    // count. The value 0.7 differs from both results of Reset: 0 for the node hidden by its data
    // and 1 for the other.
    int calls = MeshOf(n5)->visibilityCalls;
    n5->Reset();
    n6->Reset();
    EXPECT_FALSE(n5->Visible());
    EXPECT_FLOAT_EQ(n5->Opacity(), 0.0f);
    EXPECT_TRUE(n6->Visible());
    EXPECT_FLOAT_EQ(n6->Opacity(), 1.0f);
    EXPECT_EQ(MeshOf(n5)->visibilityCalls, calls);
}

TEST_F(NodeTest, SceneUpdatePushesValuesFromTheTopIncludingCopies) {
    Scene* s = BuildChain();
    // Written to the fields and not through the setters, so the meshes know nothing of it until
    // the update below.
    N(1)->opacity = 0.5f;
    N(2)->visible = false;
    // A copy added at run time under D takes part.
    Engine::GameObject* go = Engine::GameObject::Create("copy", N(4)->transform());
    auto* copy = go->AddComponent<Node>();
    ZozuVeradi::ComponentFactory::Create(*copy, "mesh");
    copy->opacity = 0.5f;
    // The list is optional and starts without a value, so it must be created before a copy is
    // added. Being a child in the transform tree is not what is relied on here; the copy is listed
    // as well.
    N(4)->instantiatedChildren.emplace();
    N(4)->instantiatedChildren->emplace_back(copy);

    Node::UpdateChildrenVisibility(s);
    EXPECT_TRUE(MeshOf(N(1))->visible);
    EXPECT_FLOAT_EQ(MeshOf(N(1))->opacity, 0.5f);
    EXPECT_FALSE(MeshOf(N(2))->visible);
    EXPECT_FALSE(MeshOf(N(3))->visible);
    // A hidden node still receives its opacity: 0.5 from A, times 1 for B and C.
    EXPECT_FLOAT_EQ(MeshOf(N(3))->opacity, 0.5f);
    EXPECT_TRUE(MeshOf(N(4))->visible);
    ASSERT_NE(MeshOf(copy), nullptr);
    EXPECT_FLOAT_EQ(MeshOf(copy)->opacity, 0.5f);
}

TEST_F(NodeTest, DefaultOpacityGoesToTheMeshClamped) {
    Project* p = Build(Book({Value::Map({"id", 100, "nodes", Value::List({MeshNode(1), NodeTable(2)})})}));
    Node* withMesh = p->GetNode(1);
    Node* bare = p->GetNode(2);
    EXPECT_FLOAT_EQ(bare->DefaultOpacity(), 1.0f);
    // Without a mesh there is nowhere to keep the value, so it is dropped and the getter goes on
    // answering 1.
    bare->SetDefaultOpacity(0.3f);
    EXPECT_FLOAT_EQ(bare->DefaultOpacity(), 1.0f);
    withMesh->SetDefaultOpacity(2.0f);
    EXPECT_FLOAT_EQ(withMesh->DefaultOpacity(), 1.0f);
    withMesh->SetDefaultOpacity(0.3f);
    EXPECT_FLOAT_EQ(MeshOf(withMesh)->defaultOpacity, 0.3f);
    EXPECT_FLOAT_EQ(withMesh->DefaultOpacity(), 0.3f);
}

TEST_F(NodeTest, DeepTreesPropagateWithoutRecursion) {
    Value leaf = MeshNode(500);
    // Wraps the leaf a hundred times, giving a chain from 400 at the top to 500 at the bottom;
    // node 480 is eighty levels below the one that is hidden.
    for (int i = 499; i >= 400; --i) leaf = MeshNode(i, {"nodes", Value::List({leaf})});
    Project* p = Build(Book({Value::Map({"id", 100, "nodes", Value::List({leaf})})}));
    p->GetNode(400)->SetVisible(false);
    EXPECT_FALSE(MeshOf(p->GetNode(480))->visible);
}
