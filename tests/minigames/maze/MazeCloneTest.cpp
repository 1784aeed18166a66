// Copies of the maze component and of the four maze actions carry their settings.

#include <gtest/gtest.h>

#include <typeinfo>

#include "player/tree/ComponentFactory.h"
#include "tests/minigames/maze/MazeFixture.h"

using namespace mazetest;
using ZozuVeradi::Actions::BaseAction;
using ZozuVeradi::Components::BaseComponent;

namespace {

// Copies a maze component and one action of each maze class, compares every copy with its source,
// then drives the copies to see them work. Build has to run first, since Entity and GetAction look
// up by id in the project it makes. A component takes its settings over in Initialize, an action
// in Clone.
TEST_F(MazeTest, ACopiedMazeComponentHoldsTheKindAndTheTriggerFlag) {
    Build({SceneTable(1, "popup",
                      {MazeNode(10, "enemy", {"is_trigger", true}), MazeNode(11, "enemy"), NodeTable(20, Table({}))})});
    MazeComponent* original = Entity(10);
    ASSERT_TRUE(original);
    EXPECT_EQ(original->type, Kind::Enemy);
    EXPECT_TRUE(original->trigger);
    // Both nodes are enemies and differ only in is_trigger, so the comparison has to take the flag
    // into account.
    EXPECT_FALSE(original->SameSettings(*Entity(11)));

    Node* holder = project->GetNode(20);
    BaseComponent* made = ZozuVeradi::ComponentFactory::Create(*holder, "maze_component");
    auto* copy = dynamic_cast<MazeComponent*>(made);
    ASSERT_TRUE(copy);
    copy->node = holder;
    // The table names only the original, with no type or is_trigger, so the values checked below
    // can come from nowhere else.
    copy->Initialize(Table({"original", BaseComponent::OriginalValue(original)}).AsMap());
    EXPECT_TRUE(copy->SameSettings(*original));
    EXPECT_EQ(copy->type, Kind::Enemy);
    EXPECT_TRUE(copy->trigger);
    // An enemy walks at its own base speed once reset.
    copy->Reset();
    EXPECT_EQ(copy->speed, MazeComponent::kEnemySpeed);
}

TEST_F(MazeTest, ClonedMazeActionsKeepTheirClassTargetAndRelations) {
    Build({SceneTable(1, "popup", {MazeNode(10, "collision"), MazeNode(11, "solve")},
                      {"actions", ListOf({ActionTable("MazeOnCollision", 30, {Rel(40, "Start", "In")}, {"object", 10}),
                                          ActionTable("MazeOnComplete", 31, {Rel(40, "Start", "Complete")}, {"object", 11}),
                                          ActionTable("MazeOnSolve", 32, {Rel(40, "Start", "In")}, {"object", 11}),
                                          ActionTable("MazeToggleCollision", 33, {Rel(40, "Start", "Stop")}, {"object", 10}),
                                          Probe(40)})})});
    Scene* s = project->scenes.at(0).Get();
    Show(s);
    for (int id : {30, 31, 32, 33}) {
        SCOPED_TRACE(id);
        std::shared_ptr<BaseAction> original = project->GetAction(id);
        ASSERT_TRUE(original);
        std::shared_ptr<BaseAction> copy = original->Clone();
        ASSERT_TRUE(copy);
        // Dereferenced so that typeid gives the class of the object itself; a clone made as a
        // plain base action would fail here.
        EXPECT_EQ(typeid(*copy), typeid(*original));
        EXPECT_TRUE(copy->SameSettings(*original));
        EXPECT_EQ(copy->targetObjectId, original->targetObjectId);
        ASSERT_TRUE(copy->relations);
        // Shared with the action it was read for.
        EXPECT_EQ(copy->relations, original->relations);
        ASSERT_EQ(copy->relations->size(), 1u);
        EXPECT_EQ(copy->relations->at(0).actionId, 40);
    }
    // The copies work like the originals.
    auto collision = project->GetAction(30)->Clone();
    collision->Prepare();
    collision->Start();
    // The cast is to a reference, so a copy of the wrong class throws instead of yielding null.
    EXPECT_TRUE(dynamic_cast<ZozuVeradi::Actions::MazeOnCollisionAction&>(*collision).isActive);
    collision->ResetAction();
    EXPECT_FALSE(dynamic_cast<ZozuVeradi::Actions::MazeOnCollisionAction&>(*collision).isActive);
    auto toggle = project->GetAction(33)->Clone();
    toggle->Prepare();
    toggle->Stop();
    EXPECT_FALSE(Entity(10)->mazeCollisionEnabled);
    // Entity 11 is not the toggle's target and keeps its collision, which shows that the copy acts
    // on its own node and not on the whole board.
    EXPECT_TRUE(Entity(11)->mazeCollisionEnabled);
    toggle->Start();
    EXPECT_TRUE(Entity(10)->mazeCollisionEnabled);
    // Empties the journal: the toggle's Stop has already started probe 40 through its relation,
    // and that entry would otherwise come before the one expected below.
    Take();
    auto complete = project->GetAction(31)->Clone();
    // Called without Prepare or Start: completing alone is enough to follow the Complete relation
    // to probe 40.
    complete->Complete();
    EXPECT_EQ(Take(), (Journal{"start 40"}));
}

}  // namespace
