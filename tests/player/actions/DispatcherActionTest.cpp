/*
 * Checks how a starting sender reaches the dispatchers it names by id, and how those answer
 * through their "Out" exit. Build1 turns tables into a page, a test starts the dispatchers it
 * needs, and then the sender fires its own "Start" exit before the dispatchers. Probes at the far
 * end of the relations record the order in the journal read by Take(). A dispatcher that is not
 * active when the sender runs stays silent, so the order of starts matters.
 */
#include "player/actions/DispatcherAction.h"
#include "player/actions/SenderAction.h"

#include "tests/player/actions/FlowTestSupport.h"

using namespace flowtest;
using Engine::LogLevel;
using ZozuVeradi::Actions::DispatcherAction;
using ZozuVeradi::Actions::SenderAction;

namespace {

class DispatcherActionTest : public FlowTest {
protected:
    // Dispatchers 3, 4 and 5 fire "Out" into probes 13, 14 and 15; sender 1 fires "Start"
    // into probe 10.
    Scene* Page(std::initializer_list<Value> senderKeys, bool autostart = false) {
        // The probe's id is the dispatcher's plus 10, so "start 14" in the journal means that
        // dispatcher 4 fired.
        auto dispatcher = [autostart](int id) {
            Value d = Table("Dispatcher", id, {Rel(10 + id, "Start", "Out")});
            if (autostart) d.AsMap()->Set("autostart", true);
            return d;
        };
        return Build1({Table("Sender", 1, {Rel(10, "Start", "Start")}, senderKeys), dispatcher(3), dispatcher(4),
                       dispatcher(5), ProbeTable(10), ProbeTable(13), ProbeTable(14), ProbeTable(15)});
    }
    // Emptying the journal at the end leaves only the sender's effects for the next comparison.
    void StartDispatchers() {
        for (int id : {3, 4, 5}) Get<DispatcherAction>(id)->Start();
        Take();
    }
};

}  // namespace

TEST_F(DispatcherActionTest, SenderFiresStartThenItsDispatchersInListOrder) {
    // The list runs against both id order and scene order, so probe 14 coming before 13 can only
    // follow from the list.
    ASSERT_NE(Page({"dispatchers", Value::List({4, 3}), "dispatcher", 5}), nullptr);
    StartDispatchers();
    Get<SenderAction>(1)->Start();
    // Both keys given: the list wins and the single id is not dispatched.
    EXPECT_EQ(Take(), (std::vector<std::string>{"start 10", "start 14", "start 13"}));
    // "In" does the same.
    project->GetAction(1)->InvokeMethod("In");
    EXPECT_EQ(Take(), (std::vector<std::string>{"start 10", "start 14", "start 13"}));
}

TEST_F(DispatcherActionTest, DispatchersListOrSingleId) {
    struct Case {
        const char* name;
        Value dispatchers;  // null: no key
        std::vector<std::string> journal;
    };
    // The single id is 5 in every case, so "start 15" marks a fall back to it. An empty list is
    // still a list and gets no fall back, while in the mixed list even the valid 3 is dropped.
    // Repeated ids are dispatched once for each mention.
    const Case cases[] = {
        {"no list", Value(), {"start 10", "start 15"}},
        {"typed int array", Value(std::make_shared<std::vector<int32_t>>(std::vector<int32_t>{3, 5})),
         {"start 10", "start 13", "start 15"}},
        // A list that is not all integers counts as no list.
        {"mixed list", Value::List({3, "4"}), {"start 10", "start 15"}},
        {"float list", Value::List({3.0f}), {"start 10", "start 15"}},
        {"empty list", Value::NewList(), {"start 10"}},
        {"not a list", Value("3"), {"start 10", "start 15"}},
        {"same twice", Value::List({3, 3}), {"start 10", "start 13", "start 13"}},
    };
    for (const Case& c : cases) {
        // A null value leaves the "dispatchers" key out altogether instead of passing a null under
        // it.
        Scene* s = c.dispatchers.IsNull() ? Page({"dispatcher", 5}) : Page({"dispatchers", c.dispatchers, "dispatcher", 5});
        ASSERT_NE(s, nullptr) << c.name;
        StartDispatchers();
        Get<SenderAction>(1)->Start();
        EXPECT_EQ(Take(), c.journal) << c.name;
    }
}

TEST_F(DispatcherActionTest, OnlyAStartedDispatcherListens) {
    ASSERT_NE(Page({"dispatcher", 3}), nullptr);
    auto* d = Get<DispatcherAction>(3);
    auto* sender = Get<SenderAction>(1);
    // The sender's own "Start" exit fires even though no dispatcher is listening yet.
    sender->Start();
    EXPECT_EQ(Take(), (std::vector<std::string>{"start 10"}));
    EXPECT_FALSE(d->active);

    d->Start();
    sender->Start();
    EXPECT_EQ(Take(), (std::vector<std::string>{"start 10", "start 13"}));

    d->Stop();
    sender->Start();
    EXPECT_EQ(Take(), (std::vector<std::string>{"start 10"}));

    // The dispatcher was stopped above, so it is started again to show that a reset alone also
    // ends the listening.
    d->Start();
    d->ResetAction();
    sender->Start();
    EXPECT_EQ(Take(), (std::vector<std::string>{"start 10"}));
}

TEST_F(DispatcherActionTest, AutoStartedDispatcherIsActiveBeforeAnySenderRuns) {
    // The sender comes first in the scene and auto-starts too.
    Scene* s = Build1({Table("Sender", 1, {}, {"dispatcher", 3, "autostart", true}),
                       Table("Dispatcher", 3, {Rel(13, "Start", "Out")}, {"autostart", true}),
                       Table("Dispatcher", 4, {Rel(14, "Start", "Out")}), ProbeTable(13), ProbeTable(14)});
    ASSERT_NE(s, nullptr);
    // Auto-started dispatchers become active in this step, ahead of StartPlaying(). That is why
    // the sender, though listed first, finds dispatcher 3 listening.
    s->AwakeActions();
    Take();
    EXPECT_TRUE(Get<DispatcherAction>(3)->active);
    // Dispatcher 4 has no "autostart", which shows that waking the page does not activate
    // dispatchers by itself.
    EXPECT_FALSE(Get<DispatcherAction>(4)->active);
    s->StartPlaying();
    EXPECT_EQ(Take(), (std::vector<std::string>{"start 13"}));
}

TEST_F(DispatcherActionTest, SenderWithoutDispatchersStillFiresStart) {
    // 10 is a probe, 99 names nothing.
    ASSERT_NE(Page({"dispatchers", Value::List({10, 99})}), nullptr);
    StartDispatchers();
    Get<SenderAction>(1)->Start();
    EXPECT_EQ(Take(), (std::vector<std::string>{"start 10"}));
    // The one start comes from the sender's relation; naming the probe in the list does not start
    // it a second time.
    EXPECT_EQ(P(10)->starts, 1);
}

TEST_F(DispatcherActionTest, OneSenderFansOutToEveryRelationOfEachDispatcher) {
    Scene* s = Build1({Table("Sender", 1, {}, {"dispatchers", Value::List({3, 4})}),
                       Table("Sender", 2, {}, {"dispatcher", 4}),
                       Table("Dispatcher", 3, {Rel(13, "Start", "Out"), Rel(14, "Start", "Out"), Rel(15, "Start", "Start")}),
                       Table("Dispatcher", 4, {Rel(15, "Start", "Out")}), ProbeTable(13), ProbeTable(14), ProbeTable(15)});
    ASSERT_NE(s, nullptr);
    Get<DispatcherAction>(3)->Start();
    Get<DispatcherAction>(4)->Start();
    EXPECT_EQ(Take(), (std::vector<std::string>{"start 15"}));  // dispatcher 3's own "Start"
    // Being dispatched fires only "Out": probe 15 appears once, through dispatcher 4, and
    // dispatcher 3's "Start" relation to it stays quiet.
    Get<SenderAction>(1)->Start();
    EXPECT_EQ(Take(), (std::vector<std::string>{"start 13", "start 14", "start 15"}));
    Get<SenderAction>(2)->Start();
    EXPECT_EQ(Take(), (std::vector<std::string>{"start 15"}));
}

TEST_F(DispatcherActionTest, SenderDispatcherLoopEndsAtTheCycleGuard) {
    // The dispatcher's "Out" starts the sender, which dispatches it again.
    Scene* s = Build1({Table("Sender", 1, {}, {"dispatcher", 3}), Table("Dispatcher", 3, {Rel(1, "Start", "Out")})});
    ASSERT_NE(s, nullptr);
    Get<DispatcherAction>(3)->Start();
    Get<SenderAction>(1)->Start();
    EXPECT_EQ(log.Count("Actions cycling detected", LogLevel::Error), 1u);
    // A new frame brings a new budget.
    Frames(1);
    // Stopping the dispatcher breaks the loop, so the sender's next start runs through and the
    // error count stays at one.
    Get<DispatcherAction>(3)->Stop();
    Get<SenderAction>(1)->Start();
    EXPECT_EQ(log.Count("Actions cycling detected", LogLevel::Error), 1u);
}

TEST_F(DispatcherActionTest, CloneOfASenderKeepsItsIds) {
    ASSERT_NE(Page({"dispatchers", Value::List({4}), "dispatcher", 5}), nullptr);
    StartDispatchers();
    std::shared_ptr<ZozuVeradi::Actions::BaseAction> clone = project->GetAction(1)->Clone();
    ASSERT_NE(clone, nullptr);
    // The list holds 4 and the single id is 5, so "start 14" shows that the clone kept the list
    // and its precedence.
    clone->Start();
    // The clone has the original's relations too.
    EXPECT_EQ(Take(), (std::vector<std::string>{"start 10", "start 14"}));
}
