/*
 * Checks what actions inherit from their common base: reading shared keys, resolving target nodes,
 * mapping entry points, firing relations and capping the relation calls of one frame. Build1 turns
 * value tables into a project with one scene, and its "Timer" actions are probes that count their
 * calls and write to the journal. A test then calls one probe directly and follows how relations
 * carry the call to others. The call budget lives in a guard shared by all actions and tied to the
 * rendered frame, so the cycle tests step the app first to begin with a full one.
 */
#include <gtest/gtest.h>

#include "engine/core/Time.h"
#include "foundation/tween/Tween.h"
#include "player/actions/ActionCycleGuard.h"
#include "tests/player/BookTreeFixture.h"

using namespace booktree;
using Engine::LogLevel;

namespace {

class BaseActionTest : public TreeTest {
protected:
    // The base set-up runs first; after it, data of type "Timer" yields probe actions, which A()
    // relies on.
    void SetUp() override {
        TreeTest::SetUp();
        ProbeActions("Timer");
    }

    // "out" is the exit of the owning action that fires the relation, and "in" is the entry point
    // then run on the target. Rel(3, "Start", "Complete") starts action 3 when its owner
    // completes.
    static Value Rel(int target, const char* in, const char* out) {
        return Value::Map({"action", target, "in", in, "out", out});
    }

    // The extras are a flat run of keys and values taken in pairs; {"time", 2, "object", 7} sets
    // two keys, and a last key without a value is ignored.
    static Value Action(int id, std::initializer_list<Value> relations = {}, std::initializer_list<Value> extra = {}) {
        Value a = Value::Map({"type", "Timer", "id", id, "relations", Value::List(relations)});
        const ValueList items(extra);
        for (std::size_t i = 0; i + 1 < items.size(); i += 2) a.AsMap()->Set(items[i], items[i + 1]);
        return a;
    }

    // One scene (id 900) with the given nodes and actions.
    Scene* Build1(std::initializer_list<Value> actions, std::initializer_list<Value> nodes = {}) {
        Value scene = Value::Map({"id", 900, "type", "scene2d", "actions", Value::List(actions), "nodes",
                                  Value::List(nodes)});
        Project* p = Build(Book({scene}));
        // Kept for A(), which looks its actions up here; it must not be called before a build.
        project = p;
        return p->scenes.at(0).Get();
    }

    ProbeAction* A(int id) { return Probe(project->GetAction(id)); }

    Project* project = nullptr;
};

}  // namespace

TEST_F(BaseActionTest, ReadsTheCommonKeys) {
    // The bare 3 is not a table and is dropped, which leaves two of the three entries.
    Value relations = Value::List({Rel(2, "Start", "Complete"), Value(3), Value::Map({"in", "Stop"})});
    // In "objects" the text is dropped and 9.0 becomes 9, so four entries give the three ids 7, 8
    // and 9.
    Value a = Value::Map({"type", "Timer", "id", 1, "relations", relations, "time", 2, "object", 7,
                          "objects", Value::List({7, 8, "x", 9.0f})});
    Build1({a, Action(2, {}, {"time", "soon"}), Action(3)});
    ProbeAction* one = A(1);
    ASSERT_NE(one->relations, nullptr);
    ASSERT_EQ(one->relations->size(), 2u);
    EXPECT_EQ((*one->relations)[0].actionId, 2);
    EXPECT_EQ((*one->relations)[0].inPoint, "Start");
    EXPECT_EQ((*one->relations)[0].exitPoint, "Complete");
    // Loading stores just the id; no target is cached in the relation yet.
    EXPECT_FALSE((*one->relations)[0].HasCachedAction());
    EXPECT_EQ((*one->relations)[1].actionId, 0);  // no "action": id 0
    EXPECT_FLOAT_EQ(one->time, 2.0f);
    EXPECT_EQ(one->targetObjectId, 7);
    ASSERT_NE(one->targetObjectIds, nullptr);
    EXPECT_EQ(*one->targetObjectIds, (std::vector<int32_t>{7, 8, 9}));
    EXPECT_FLOAT_EQ(A(2)->time, 0.0f);  // present but not a number
    EXPECT_FLOAT_EQ(A(3)->time, 5.0f);  // absent: keeps its default
    // A missing target is -1 here, whereas a relation without "action" gets 0, which is an id that
    // can exist.
    EXPECT_EQ(A(3)->targetObjectId, -1);
    EXPECT_EQ(A(3)->targetObjectIds, nullptr);
}

TEST_F(BaseActionTest, PrepareResolvesOnlyNodes) {
    // The ids stand for a node, the scene, nothing and an action. Only node 20 is kept, and the
    // others leave no empty slots behind.
    Value a = Action(1, {}, {"objects", Value::List({20, 900, 777, 2}), "object", 20});
    Value b = Action(2, {}, {"object", 900});
    Build1({a, b, Action(3)}, {NodeTable(20)});
    EXPECT_EQ(A(1)->targetNode.Get(), project->GetNode(20));
    ASSERT_EQ(A(1)->targetNodes.size(), 1u);
    EXPECT_EQ(A(1)->targetNodes[0].Get(), project->GetNode(20));
    EXPECT_FALSE(A(2)->targetNode);  // a scene is not a node
    EXPECT_FALSE(A(3)->targetNode);
    EXPECT_TRUE(A(3)->targetNodes.empty());
}

// Names are compared with their case, so "start" runs nothing, and "Complete" is an exit and no
// entry point.
TEST_F(BaseActionTest, EntryPointNamesMapExactly) {
    Build1({Action(1)});
    struct Case {
        const char* entry;
        int starts, stops, ins;
    };
    for (Case c : {Case{"Start", 1, 0, 0}, Case{"On", 1, 0, 0}, Case{"Stop", 0, 1, 0}, Case{"Off", 0, 1, 0},
                   Case{"In", 0, 0, 1}, Case{"start", 0, 0, 0}, Case{"Complete", 0, 0, 0}, Case{"", 0, 0, 0}}) {
        ProbeAction* a = A(1);
        // The same action serves all the cases, so its counters are cleared before each one.
        a->starts = a->stops = a->ins = 0;
        a->InvokeMethod(c.entry);
        EXPECT_EQ(a->starts, c.starts) << c.entry;
        EXPECT_EQ(a->stops, c.stops) << c.entry;
        EXPECT_EQ(a->ins, c.ins) << c.entry;
    }
}

TEST_F(BaseActionTest, RelationsFireInArrayOrderDepthFirst) {
    Value a = Action(1, {Rel(2, "Start", "Start"), Rel(3, "Start", "Complete"), Rel(4, "In", "Start")});
    Value b = Action(2, {Rel(5, "Start", "Start")});
    Build1({a, b, Action(3), Action(4), Action(5)});
    // Action 2 runs its own relation to 5 before action 1 goes on to 4. Action 3 hangs on Complete
    // and stays silent until that exit fires.
    A(1)->Start();
    EXPECT_EQ(journal, (std::vector<std::string>{"start 1", "start 2", "start 5", "in 4"}));
    journal.clear();
    A(1)->Complete();
    EXPECT_EQ(journal, (std::vector<std::string>{"start 3"}));
    journal.clear();
    // No relation listens to this exit, so only the action's own line appears.
    A(1)->Stop();
    EXPECT_EQ(journal, (std::vector<std::string>{"stop 1"}));
    EXPECT_TRUE(A(1)->HasRelation("Complete"));
    EXPECT_FALSE(A(1)->HasRelation("complete"));
    EXPECT_FALSE(A(5)->HasRelation("Start"));
}

TEST_F(BaseActionTest, RelationTargetsThatAreNotActionsAreSkipped) {
    // Id 0 is a node here, 20 a node, 999 nothing.
    Value a = Action(1, {Value::Map({"in", "Start", "out", "Start"}), Rel(20, "Start", "Start"), Rel(999, "Start", "Start"),
                         Rel(2, "Start", "Start")});
    Build1({a, Action(2)}, {NodeTable(0), NodeTable(20)});
    A(1)->Start();
    EXPECT_EQ(journal, (std::vector<std::string>{"start 1", "start 2"}));
    // The skipped relations did not count against the budget.
    EXPECT_EQ(ZozuVeradi::Actions::ActionCycleGuard::Current().recursionCount, 1);
}

TEST_F(BaseActionTest, RelationWithoutTargetIdRunsActionZero) {
    Value a = Action(1, {Value::Map({"in", "Start", "out", "Start"})});
    // The same relation as in the test above, but now id 0 belongs to an action, so it runs.
    Build1({a, Action(0)});
    A(1)->Start();
    EXPECT_EQ(journal, (std::vector<std::string>{"start 1", "start 0"}));
}

TEST_F(BaseActionTest, CallingActionIsSetOnlyWhileTheEntryPointRuns) {
    Value a = Action(1, {Rel(2, "Start", "Start")});
    Value b = Action(2, {Rel(3, "Start", "Start")});
    // The chain comes back on itself: 1 starts 2, 2 starts 3, and 3 runs "In" on 2 while 2 is
    // still being started.
    Build1({a, b, Action(3, {Rel(2, "In", "Start")})});
    A(1)->Start();
    EXPECT_EQ(A(2)->seenCaller, A(1));
    // The probes keep the caller they saw at their start, as callingAction itself is already
    // cleared when control returns here.
    EXPECT_EQ(A(3)->seenCaller, A(2));
    // B was still being run by A's relation when C's relation ran B's "In": afterwards none.
    EXPECT_EQ(A(2)->callingAction, nullptr);
    EXPECT_EQ(A(3)->callingAction, nullptr);
    EXPECT_EQ(A(1)->callingAction, nullptr);
}

TEST_F(BaseActionTest, LoopIsCutAfterThousandCallsInOneFrame) {
    // Lets a probe complete as soon as it starts, which closes the circle between the two actions.
    ProbeAction::passThrough = true;
    // A's "Complete" starts B, B's "Complete" starts A.
    Build1({Action(1, {Rel(2, "Start", "Complete")}), Action(2, {Rel(1, "Start", "Complete")})});
    app.Step(0.016f);
    A(1)->Start();
    EXPECT_EQ(log.Count("Actions cycling detected", LogLevel::Error), 1u);
    EXPECT_EQ(A(1)->starts + A(2)->starts, 1001);  // the first start plus 1000 relation calls
    // Relation calls alternate, beginning with action 2: of 1000 calls each action gets 500, and
    // action 1 has its direct start on top, making 501.
    EXPECT_EQ(A(2)->starts, 500);

    // Every further relation call within the same frame is refused and logged again.
    A(2)->Complete();
    EXPECT_EQ(log.Count("Actions cycling detected", LogLevel::Error), 2u);
    EXPECT_EQ(A(1)->starts, 501);

    // The next rendered frame starts with a fresh budget.
    app.Step(0.016f);
    // With passing through off, the next Complete makes a single relation call and the loop does
    // not start again: 501 becomes 502.
    ProbeAction::passThrough = false;
    A(2)->Complete();
    EXPECT_EQ(A(1)->starts, 502);
    EXPECT_EQ(log.Count("Actions cycling detected", LogLevel::Error), 2u);
}

TEST_F(BaseActionTest, BudgetSpentByTheFirstRelationStopsTheSecond) {
    ProbeAction::passThrough = true;
    // A's "Start" runs the loop B<->C first, then D.
    Value a = Action(1, {Rel(2, "Start", "Start"), Rel(4, "Start", "Start")});
    Build1({a, Action(2, {Rel(3, "Start", "Complete")}), Action(3, {Rel(2, "Start", "Complete")}), Action(4)});
    app.Step(0.016f);
    // The loop between 2 and 3 uses up the 1000 calls before action 1 reaches its second relation.
    // Neither of the two has another relation to try on the way back, so the loop itself logs only
    // once.
    A(1)->Start();
    EXPECT_EQ(A(4)->starts, 0);
    // Once inside the loop and once more for the refused second relation.
    EXPECT_EQ(log.Count("Actions cycling detected", LogLevel::Error), 2u);
}

// A plain test without the fixture, because it has to create and end its own apps one after the
// other.
TEST(BaseActionGuard, StartsAfreshWithANewApp) {
    {
        Engine::App first;
        first.Step(0.016f);
        // The budget of frame 1 is spent in the first App.
        ZozuVeradi::Actions::ActionCycleGuard::Current().renderedFrameCount = static_cast<int64_t>(Engine::Time::frameCount());
        // Puts the guard at its limit for the current frame without running a thousand calls.
        ZozuVeradi::Actions::ActionCycleGuard::Current().recursionCount = BaseAction::MAX_RECURSION_COUNT;
    }
    // A later App counts its frames from 1 again; the spent budget must not carry over.
    Engine::App second;
    // This is frame 1 again, the same number the guard has stored, so comparing frame numbers
    // alone would refuse the call below.
    second.Step(0.016f);
    auto a = std::make_shared<ProbeAction>();
    auto b = std::make_shared<ProbeAction>();
    auto rels = std::make_shared<ZozuVeradi::Actions::RelationList>(1);
    (*rels)[0].inPoint = "Start";
    (*rels)[0].exitPoint = "Start";
    (*rels)[0].action = b;
    a->relations = rels;
    a->Start();
    EXPECT_EQ(b->starts, 1);
}

TEST_F(BaseActionTest, AutoStartIsPassedOnOnlyByGroups) {
    // Gives the data a second type with sub-actions, to show that having children is not enough to
    // pass the autostart on.
    StandInAction("Sequence");
    Value child = Action(11, {}, {"autostart", true});
    Value quiet = Action(12);
    Value group = Value::Map({"type", "Group", "id", 1, "actions", Value::List({child, quiet})});
    Value otherChild = Action(21, {}, {"autostart", true});
    Value sequence = Value::Map({"type", "Sequence", "id", 2, "actions", Value::List({otherChild})});
    Scene* s = Build1({group, sequence, Action(3, {}, {"autostart", true})});
    // Action 11 starts through its group, 12 does not ask for it, 21 sits in a sequence, and 3
    // starts from the top level.
    s->StartPlaying();
    EXPECT_EQ(A(11)->starts, 1);
    EXPECT_EQ(A(12)->starts, 0);
    EXPECT_EQ(A(21)->starts, 0);
    EXPECT_EQ(A(3)->starts, 1);
}

TEST_F(BaseActionTest, ResetAndAwakeReachSubActions) {
    Value parent = Action(1, {}, {"actions", Value::List({Action(2), Action(3)})});
    Scene* s = Build1({parent});
    s->AwakeActions();
    // The parent comes first, then its sub-actions in the order of the list.
    EXPECT_EQ(journal, (std::vector<std::string>{"awake 1", "awake 2", "awake 3"}));
    project->GetAction(1)->ResetAction();
    EXPECT_EQ(A(2)->resets, 1);
    EXPECT_EQ(A(3)->resets, 1);
    // Prepare ran once at load on the top level and was passed on.
    EXPECT_EQ(A(2)->prepares, 1);
}

TEST_F(BaseActionTest, PauseHoldsOnlyTheTweensOfItsScene) {
    Build1({Action(1)});
    // The two tags differ only in their ending: the first belongs to the scene's actions, the
    // second to the scene as a whole, and pausing an action must not touch the latter.
    auto own = Tween::Value(1.0f)->Tags({"scene-900-actions"}).Start();
    auto sceneTween = Tween::Value(1.0f)->Tags({"scene-900"}).Start();
    A(1)->Pause();
    EXPECT_TRUE(own->paused);
    EXPECT_FALSE(sceneTween->paused);
    A(1)->Unpause();
    EXPECT_FALSE(own->paused);
}

TEST_F(BaseActionTest, CloneSharesTheTemplateArrays) {
    Build1({Action(1, {Rel(2, "Start", "Start")}, {"objects", Value::List({4}), "object", 4, "time", 1.5f}), Action(2)});
    auto copy = std::static_pointer_cast<ProbeAction>(A(1)->Clone());
    ASSERT_NE(copy, nullptr);
    // These compare pointers, not contents: copy and template hold the same lists, so changing a
    // list in place through one of them shows in the other.
    EXPECT_EQ(copy->relations, A(1)->relations);
    EXPECT_EQ(copy->targetObjectIds, A(1)->targetObjectIds);
    EXPECT_EQ(copy->targetObjectId, 4);
    EXPECT_FLOAT_EQ(copy->time, 1.5f);
}

TEST_F(BaseActionTest, CachedTargetIsUsedAndAGoneOneIsSkipped) {
    Build1({Action(1), Action(2)});
    auto clone = std::make_shared<ProbeAction>();
    // The same id as the registered action 2, so a lookup by id would show up in that action's
    // counter.
    clone->id = 2;
    auto rels = std::make_shared<ZozuVeradi::Actions::RelationList>();
    ZozuVeradi::Actions::Relation toClone;
    toClone.actionId = 2;
    toClone.inPoint = "Start";
    toClone.exitPoint = "Start";
    toClone.action = clone;
    rels->push_back(toClone);
    {
        // The target's life ends with this block while its relation stays in the list, still
        // carrying id 2; the id must not serve as a fallback.
        auto gone = std::make_shared<ProbeAction>();
        ZozuVeradi::Actions::Relation toGone = toClone;
        toGone.action = gone;
        rels->push_back(toGone);
    }
    A(1)->relations = rels;
    A(1)->Start();
    EXPECT_EQ(clone->starts, 1);
    EXPECT_EQ(A(2)->starts, 0);  // neither relation went by id
}
