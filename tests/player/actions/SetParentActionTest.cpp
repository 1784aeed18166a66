/*
 * Moves nodes between parents with a set-parent action and checks the node tree, the transform
 * tree and the mesh state that depends on them. Action builds a fresh scene per call with a chosen
 * target and new parent, clears the build's log and returns the action; N and CountChild then
 * inspect the result. A move has to update the parent link, both child lists and the transform
 * link together, and the action remembers the first parent so that a reset can undo it. Refused or
 * needless moves still fire the exits.
 */
#include "player/actions/SetParentAction.h"

#include "engine/core/Transform.h"
#include "tests/player/actions/FlowTestSupport.h"

using namespace flowtest;
using Engine::Vector3;
using ZozuVeradi::Actions::SetParentAction;

namespace {

class SetParentActionTest : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        ProbeComponent("mesh");
    }

    static Value MeshNode(int id, std::initializer_list<Value> extra = {}) {
        Value n = NodeTable(id, extra);
        // The mesh key is set after the extras have gone in, so nested child nodes and the
        // component end up in the same table.
        n.AsMap()->Set("components", Value::Map({"mesh", Value::Map({})}));
        return n;
    }

    // Node 20 holds 21; 22 stands beside 20. SetParent 1 moves `target` under `object2`
    // (absent when negative); Start -> 2, Complete -> 3.
    SetParentAction* Action(int target, int object2) {
        Value a = Table("SetParent", 1, {Rel(2, "Start", "Start"), Rel(3, "Start", "Complete")}, {"object", target});
        if (object2 >= 0) a.AsMap()->Set("object2", object2);
        scene = Build1({a, ProbeTable(2), ProbeTable(3)},
                       {MeshNode(20, {"nodes", Value::List({MeshNode(21)})}), MeshNode(22)});
        Take();
        return Get<SetParentAction>(1);
    }

    Node* N(int id) { return project->GetNode(id); }

    // Counts entries rather than testing for presence, so a child listed twice after a move shows
    // up as 2 instead of passing.
    static int CountChild(const BaseBehaviour* parent, const BaseBehaviour* child) {
        int n = 0;
        for (const auto& c : parent->children) n += c.Get() == child;
        return n;
    }

    Scene* scene = nullptr;
};

}  // namespace

TEST_F(SetParentActionTest, WithoutObject2MovesUnderTheSceneKeepingItsPlace) {
    SetParentAction* a = Action(21, -1);
    ASSERT_NE(a, nullptr);
    // The parent to return to is already recorded before the first start.
    EXPECT_EQ(a->_initialParent.Get(), N(20));
    N(20)->transform()->SetLocalPosition(Vector3(5, 1, 0));
    N(20)->transform()->SetLocalScale(Vector3(2, 2, 2));
    N(21)->transform()->SetLocalPosition(Vector3(1, 1, 0));
    // Measured from the scene this is (5,1,0) + 2 * (1,1,0) = (7,3,0), at scale 2. A move that
    // kept the local values would leave the node at (1,1,0) with scale 1, so the comparison below
    // tells the two apart.
    const Vector3 world = N(21)->transform()->position();
    const Vector3 scale = N(21)->transform()->lossyScale();

    a->Start();
    EXPECT_EQ(Take(), (std::vector<std::string>{"start 2", "start 3"}));
    EXPECT_EQ(N(21)->parent.Get(), scene);
    // The node's parent and its transform's parent are separate links and have to agree.
    EXPECT_EQ(N(21)->transform()->parent(), scene->transform());
    EXPECT_EQ(CountChild(N(20), N(21)), 0);
    EXPECT_EQ(CountChild(scene, N(21)), 1);
    EXPECT_NEAR(Vector3::Distance(N(21)->transform()->position(), world), 0.0f, 1e-5f);
    EXPECT_NEAR(Vector3::Distance(N(21)->transform()->lossyScale(), scale), 0.0f, 1e-5f);

    // Already there: nothing moves, it still completes.
    a->Start();
    EXPECT_EQ(Take(), (std::vector<std::string>{"start 2", "start 3"}));
    EXPECT_EQ(CountChild(scene, N(21)), 1);
}

TEST_F(SetParentActionTest, HiddenNewParentHidesTheNode) {
    SetParentAction* a = Action(20, 22);
    N(22)->SetVisible(false);
    // Node 22 is hidden by now, yet 21 is still visible, so the change below can only come from
    // the move.
    EXPECT_TRUE(MeshOf(N(21))->visible);
    a->Start();
    EXPECT_EQ(N(20)->parent.Get(), N(22));
    EXPECT_FALSE(MeshOf(N(20))->visible);
    EXPECT_FALSE(MeshOf(N(21))->visible);  // the moved node's subtree follows
    // The render numbering follows the new tree: 22 before 20 before 21.
    EXPECT_LT(MeshOf(N(22))->hierarchyIndex, MeshOf(N(20))->hierarchyIndex);
    EXPECT_LT(MeshOf(N(20))->hierarchyIndex, MeshOf(N(21))->hierarchyIndex);
}

TEST_F(SetParentActionTest, ResetPutsTheNodeBack) {
    SetParentAction* a = Action(21, 22);
    a->Start();
    EXPECT_EQ(N(21)->parent.Get(), N(22));
    a->ResetAction();
    EXPECT_EQ(N(21)->parent.Get(), N(20));
    EXPECT_EQ(N(21)->transform()->parent(), N(20)->transform());
    EXPECT_EQ(CountChild(N(20), N(21)), 1);
    EXPECT_EQ(CountChild(N(22), N(21)), 0);
    // A reset without a move changes nothing.
    a->ResetAction();
    EXPECT_EQ(CountChild(N(20), N(21)), 1);
}

TEST_F(SetParentActionTest, RefusesToMoveANodeUnderItself) {
    // Node 20 itself and its own child 21 would both close a loop in the tree. The move is refused
    // and the node stays listed once under the scene.
    for (int newParent : {20, 21}) {
        SetParentAction* a = Action(20, newParent);
        a->Start();
        EXPECT_EQ(N(20)->parent.Get(), scene) << newParent;
        EXPECT_EQ(CountChild(scene, N(20)), 1);
        EXPECT_EQ(P(3)->starts, 1);  // still completes
    }
    // One error for each of the two refused moves; the log keeps counting across the rebuilt
    // scenes.
    EXPECT_EQ(log.Count("cannot move under itself", Engine::LogLevel::Error), 2u);
}

TEST_F(SetParentActionTest, Object2ThatIsNotABookObjectMeansTheScene) {
    SetParentAction* a = Action(21, 2);  // 2 is an action
    a->Start();
    EXPECT_EQ(N(21)->parent.Get(), scene);
    auto copy = std::static_pointer_cast<SetParentAction>(Action(21, 22)->Clone());
    ASSERT_NE(copy, nullptr);
    // The clone is not started here; it has to carry the id of the new parent over as a setting.
    EXPECT_EQ(copy->object2id, 22);
}
