/*
 * Tests how a component action runs the in children of its body, how an out child completes the
 * component holding it, and how a stop reaches the body. The tests build a scene from nested
 * tables, start or stop actions, step frames where timers are involved, and compare the calls the
 * probes recorded. A relation gives the target id, the method called there and the event that
 * triggers it, so Rel(11, "Start", "Complete") starts probe 11 on "Complete". Take hands over only
 * the calls made since the last Take, so the order of steps and checks matters.
 */
#include "player/actions/ComponentAction.h"
#include "player/actions/ComponentInAction.h"
#include "player/actions/ComponentOutAction.h"
#include "player/actions/TimerAction.h"

#include <map>
#include <memory>
#include <vector>

#include "tests/player/actions/FlowTestSupport.h"

using namespace flowtest;
using ZozuVeradi::Actions::BaseAction;
using ZozuVeradi::Actions::ComponentAction;
using ZozuVeradi::Actions::Relation;
using ZozuVeradi::Actions::RelationList;
using ZozuVeradi::Actions::TimerAction;

namespace {

class ComponentActionTest : public FlowTest {
protected:
    // Sets the whole "actions" list at once. The order given is the order of the built children,
    // which the clone test relies on when it takes actions[1] as the timer.
    static Value WithChildren(Value action, std::initializer_list<Value> children) {
        action.AsMap()->Set("actions", Value::List(children));
        return action;
    }

    // Component 1 reports "Start", "Complete" and "Stop" to probes 10, 11 and 12. Its body:
    // in 2 -> timer 3 -> out 4; the out's "Start" goes to probe 14.
    Scene* TimedBody(float seconds, std::initializer_list<Value> componentKeys = {}) {
        Value component = Table("Component", 1,
                                {Rel(10, "Start", "Start"), Rel(11, "Start", "Complete"), Rel(12, "Start", "Stop")},
                                componentKeys);
        // The probes are siblings of the component, not part of its body, so CloneGraph on action
        // 1 does not copy them and the clones still report to the same probes. Nothing here is
        // wired to 16 and 17; they are there for ReportInto.
        return Build1({WithChildren(component, {Table("ComponentIn", 2, {Rel(3, "Start", "Start")}),
                                                Table("Timer", 3, {Rel(4, "Start", "Complete")}, {"time", seconds}),
                                                Table("ComponentOut", 4, {Rel(14, "Start", "Start")})}),
                       ProbeTable(10), ProbeTable(11), ProbeTable(12), ProbeTable(14), ProbeTable(16),
                       ProbeTable(17)});
    }

    // Points the root's "Start" at probe 10 and its "Complete" at the given probe.
    void ReportInto(BaseAction& root, int completeProbe) {
        // A fresh list replaces the old one, so the source and the other clone keep theirs. The
        // "Stop" relation to probe 12 is dropped with it. Call this after CloneGraph, which sets
        // the relations itself.
        auto rels = std::make_shared<RelationList>(2);
        (*rels)[0] = Relation{10, project->GetAction(10), "Start", "Start"};
        (*rels)[1] = Relation{completeProbe, project->GetAction(completeProbe), "Start", "Complete"};
        root.relations = rels;
    }

    // What the instantiate-group does to a sub-graph: every action cloned, parents and
    // children set, relations between the clones pointed at the clones.
    std::shared_ptr<BaseAction> CloneGraph(const std::shared_ptr<BaseAction>& root) {
        // Pairs each source action with its clone, for the second pass over the relations.
        std::vector<std::pair<BaseAction*, std::shared_ptr<BaseAction>>> order;
        std::map<const BaseAction*, std::shared_ptr<BaseAction>> map;
        // A std::function rather than auto, because the lambda has to call itself by name for the
        // children.
        std::function<std::shared_ptr<BaseAction>(const std::shared_ptr<BaseAction>&, BaseAction*)> copy =
            [&](const std::shared_ptr<BaseAction>& source, BaseAction* parent) {
                std::shared_ptr<BaseAction> clone = source->Clone();
                clone->parent = parent;
                map[source.get()] = clone;
                order.emplace_back(source.get(), clone);
                // Relies on Clone() returning an action without children; otherwise the copies
                // would be added behind them and the size of 3 checked in the clone test would not
                // hold.
                for (const auto& child : source->actions) clone->actions.push_back(copy(child, clone.get()));
                return clone;
            };
        std::shared_ptr<BaseAction> out = copy(root, nullptr);
        // Relations are redirected only once the whole tree is copied, since they can point
        // forward: in 2 is copied before timer 3, which its relation targets.
        for (auto& [source, clone] : order) {
            if (!source->relations) continue;
            // Copies the list before changing it, because the source's relations are held through
            // a shared pointer and must go on pointing at the source's actions.
            auto rels = std::make_shared<RelationList>(*source->relations);
            for (Relation& r : *rels) {
                std::shared_ptr<BaseAction> target = project->GetAction(r.actionId);
                auto it = map.find(target.get());
                // A target inside the sub-graph is swapped for its clone; one outside, such as
                // probe 14, is kept. The actionId stays that of the source, so GetAction with it
                // still finds the source and not the clone.
                r.action = it != map.end() ? it->second : target;
            }
            clone->relations = rels;
        }
        // Holds on to the clones after this method returns, since a child knows its parent only by
        // the raw pointer set above. The root is also in order and so goes in twice, which merely
        // adds a reference.
        clones.push_back(out);
        for (auto& [source, clone] : order) clones.push_back(clone);
        return out;
    }

    std::vector<std::shared_ptr<BaseAction>> clones;
};

}  // namespace

// Probe 21 lies between the two ins but is recorded once, through the relation of in 3: a body
// child that is not an in is not started by the component. The component's own "Start" comes
// before the body.
TEST_F(ComponentActionTest, StartRunsTheBodyFromEachInChildInOrder) {
    Value component = Table("Component", 1, {Rel(10, "Start", "Start")});
    Scene* s = Build1({WithChildren(component, {Table("ComponentIn", 2, {Rel(20, "Start", "Start")}),
                                                ProbeTable(21),
                                                Table("ComponentIn", 3, {Rel(21, "Start", "Start"), Rel(22, "Start", "Start")})}),
                       ProbeTable(10), ProbeTable(20), ProbeTable(22)});
    ASSERT_NE(s, nullptr);
    project->GetAction(1)->Start();
    EXPECT_EQ(Take(), (std::vector<std::string>{"start 10", "start 20", "start 21", "start 22"}));
    // An in child run on its own fires its "Start" as the base does.
    project->GetAction(3)->Start();
    EXPECT_EQ(Take(), (std::vector<std::string>{"start 21", "start 22"}));
}

// The 0.5 s timer is still running after four frames and done after six. The out fires its own
// "Start" (14) before the component's "Complete" (11), and completing does not fire "Stop" (12).
TEST_F(ComponentActionTest, OutChildCompletesTheComponent) {
    ASSERT_NE(TimedBody(0.5f), nullptr);
    project->GetAction(1)->Start();
    EXPECT_EQ(Take(), (std::vector<std::string>{"start 10"}));
    Frames(4);
    EXPECT_TRUE(Take().empty());
    Frames(2);
    EXPECT_EQ(Take(), (std::vector<std::string>{"start 14", "start 11"}));
}

// Tunnel 5 carries a relation that calls "Complete" on the out, so that entry point is reached
// through the flow and not by a direct call.
TEST_F(ComponentActionTest, OutCompletesThroughItsCompleteEntryPointToo) {
    Value component = Table("Component", 1, {Rel(11, "Start", "Complete")});
    Scene* s = Build1({WithChildren(component, {Table("ComponentOut", 4, {Rel(14, "Start", "Start")})}), ProbeTable(11),
                       ProbeTable(14), Table("Tunnel", 5, {Rel(4, "Complete", "Start")})});
    ASSERT_NE(s, nullptr);
    // "Complete" into the out: the component completes, the out's own "Start" does not fire.
    project->GetAction(5)->Start();
    EXPECT_EQ(Take(), (std::vector<std::string>{"start 11"}));
    project->GetAction(4)->InvokeMethod("Start");
    EXPECT_EQ(Take(), (std::vector<std::string>{"start 14", "start 11"}));
}

// The out stands at the top level, so there is no component to complete. Probe 15 is wired to the
// out's own "Complete" to show that entering there fires nothing.
TEST_F(ComponentActionTest, OutWithoutParentOnlyFiresStart) {
    Scene* s = Build1({Table("ComponentOut", 4, {Rel(14, "Start", "Start"), Rel(15, "Start", "Complete")}),
                       ProbeTable(14), ProbeTable(15)});
    ASSERT_NE(s, nullptr);
    project->GetAction(4)->Start();
    project->GetAction(4)->InvokeMethod("Complete");
    EXPECT_EQ(Take(), (std::vector<std::string>{"start 14"}));
}

TEST_F(ComponentActionTest, StopOnCompleteSilencesARunningBody) {
    // Component 1 with a second timer 5 in its body that outlasts the out.
    for (bool stopOnComplete : {true, false}) {
        Value component = Table("Component", 1, {Rel(11, "Start", "Complete")}, {"stop_on_complete", stopOnComplete});
        Scene* s = Build1(
            {WithChildren(component, {Table("ComponentIn", 2, {Rel(3, "Start", "Start"), Rel(5, "Start", "Start")}),
                                      Table("Timer", 3, {Rel(4, "Start", "Complete")}, {"time", 0.2f}),
                                      Table("Timer", 5, {Rel(15, "Start", "Complete")}, {"time", 1.0f}),
                                      Table("ComponentOut", 4)}),
             ProbeTable(11), ProbeTable(15)});
        ASSERT_NE(s, nullptr);
        project->GetAction(1)->Start();
        // Three frames are enough for the 0.2 s timer to reach the out, but not for the 1.0 s
        // timer 5.
        Frames(3);
        EXPECT_EQ(Take(), (std::vector<std::string>{"start 11"})) << stopOnComplete;
        // One check for both passes: with the flag set the tween must be gone, without it the
        // tween must still be there, and ten more frames then bring it to probe 15.
        EXPECT_EQ(Get<TimerAction>(5)->tween == nullptr, stopOnComplete);
        Frames(10);
        EXPECT_EQ(P(15)->starts, stopOnComplete ? 0 : 1) << stopOnComplete;
    }
}

TEST_F(ComponentActionTest, StopSilencesEveryDescendant) {
    // A timer two levels down, inside a group in the body.
    Value component = Table("Component", 1, {Rel(12, "Start", "Stop"), Rel(11, "Start", "Complete")});
    // The group is not started itself. In 2 starts timer 3 directly, so the timer runs as a
    // grandchild of the component, and Stop has to go deeper than the direct children to reach it.
    Value group = WithChildren(Table("Group", 6), {Table("Timer", 3, {Rel(13, "Start", "Complete")}, {"time", 0.3f})});
    Scene* s = Build1({WithChildren(component, {Table("ComponentIn", 2, {Rel(3, "Start", "Start")}), group}),
                       ProbeTable(11), ProbeTable(12), ProbeTable(13)});
    ASSERT_NE(s, nullptr);
    project->GetAction(1)->Start();
    EXPECT_NE(Get<TimerAction>(3)->tween, nullptr);
    project->GetAction(1)->Stop();
    EXPECT_EQ(Take(), (std::vector<std::string>{"start 12"}));
    EXPECT_EQ(Get<TimerAction>(3)->tween, nullptr);
    // Ten frames are well past 0.3 s, so a timer that was still running would show up at probe 13.
    Frames(10);
    EXPECT_TRUE(Take().empty());
}

// The outer in leads only to inner 5, and nothing leads from there to out 4, so the outer
// component stays uncompleted until the test starts out 4 itself.
TEST_F(ComponentActionTest, NestedOutCompletesOnlyItsOwnComponent) {
    // Outer 1 holds inner 5; inner's out 7 completes 5, whose "Complete" goes to probe 15;
    // outer's "Complete" goes to probe 11 and is not fired.
    Value inner = WithChildren(Table("Component", 5, {Rel(15, "Start", "Complete")}),
                               {Table("ComponentIn", 6, {Rel(7, "Start", "Start")}), Table("ComponentOut", 7)});
    Value outer = WithChildren(Table("Component", 1, {Rel(11, "Start", "Complete")}),
                               {Table("ComponentIn", 2, {Rel(5, "Start", "Start")}), inner, Table("ComponentOut", 4)});
    ASSERT_NE(Build1({outer, ProbeTable(11), ProbeTable(15)}), nullptr);
    project->GetAction(1)->Start();
    EXPECT_EQ(Take(), (std::vector<std::string>{"start 15"}));
    project->GetAction(4)->Start();
    EXPECT_EQ(Take(), (std::vector<std::string>{"start 11"}));
}

TEST_F(ComponentActionTest, ClonedSubGraphsCompleteTheirOwnRoot) {
    // One sub-graph cloned twice and run twice at once; each run completes the copy it belongs
    // to (which reports into its own probe), never the other copy or the source.
    ASSERT_NE(TimedBody(0.3f, {"stop_on_complete", true}), nullptr);
    std::shared_ptr<BaseAction> source = project->GetAction(1);
    std::shared_ptr<BaseAction> first = CloneGraph(source);
    std::shared_ptr<BaseAction> second = CloneGraph(source);
    for (const auto& root : {first, second}) {
        ASSERT_NE(dynamic_cast<ComponentAction*>(root.get()), nullptr);
        ASSERT_EQ(root->actions.size(), 3u);
        EXPECT_EQ(root->actions[2]->parent, root.get());
    }
    // Until here both clones have the source's relations and would both complete into probe 11.
    // Separate probes tell them apart, and a "start 11" would now mean that the source was
    // completed.
    ReportInto(*first, 16);
    ReportInto(*second, 17);
    first->Start();
    // The two-frame head start keeps the 0.3 s timers apart: at the next check the first has run
    // four frames and the second two.
    Frames(2);
    second->Start();
    EXPECT_EQ(Take(), (std::vector<std::string>{"start 10", "start 10"}));
    auto* firstTimer = dynamic_cast<TimerAction*>(first->actions[1].get());
    auto* secondTimer = dynamic_cast<TimerAction*>(second->actions[1].get());
    ASSERT_NE(firstTimer, nullptr);
    ASSERT_NE(secondTimer, nullptr);
    EXPECT_NE(firstTimer->tween, nullptr);
    EXPECT_NE(secondTimer->tween, nullptr);
    // Looked up by id, this is the source's timer, which must not have been started by either
    // clone.
    EXPECT_EQ(Get<TimerAction>(3)->tween, nullptr);

    // The first clone's timer runs out first: only the first is completed.
    Frames(2);
    // Both outs report to probe 14, so only 16 or 17 shows whose root was completed. With
    // stop_on_complete set, completing the first must also leave the second's timer running.
    EXPECT_EQ(Take(), (std::vector<std::string>{"start 14", "start 16"}));
    EXPECT_EQ(firstTimer->tween, nullptr);
    EXPECT_NE(secondTimer->tween, nullptr);
    Frames(2);
    EXPECT_EQ(Take(), (std::vector<std::string>{"start 14", "start 17"}));
    Frames(10);
    EXPECT_TRUE(Take().empty());
}
