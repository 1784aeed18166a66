/*
 * Checks how a counter changes its count and which events it fires, through its named methods,
 * Start and ResetAction. Counter builds a scene with a probe each for "Start", "Complete" and
 * "Reset", so the recorded order shows which event came when.
 */
#include "player/actions/CounterAction.h"

#include "tests/player/actions/FlowTestSupport.h"

using namespace flowtest;
using ZozuVeradi::Actions::CounterAction;

namespace {

class CounterActionTest : public FlowTest {
protected:
    CounterAction* Counter() {
        Build1({Table("Counter", 1, {Rel(2, "Start", "Start"), Rel(3, "Start", "Complete"), Rel(4, "Start", "Reset")}),
                ProbeTable(2), ProbeTable(3), ProbeTable(4)});
        return Get<CounterAction>(1);
    }
};

}  // namespace

// The count goes 1, 2, 1. "Start" and "On" fire "Start" and then "Complete"; "Decrement" fires
// only "Complete", hence the single "start 3" at the end.
TEST_F(CounterActionTest, CountsUpAndDownFiringCompleteEachTime) {
    CounterAction* c = Counter();
    ASSERT_NE(c, nullptr);
    c->InvokeMethod("Start");
    c->InvokeMethod("On");
    c->InvokeMethod("Decrement");
    EXPECT_EQ(c->Value(), 1);
    EXPECT_EQ(Take(), (std::vector<std::string>{"start 2", "start 3", "start 2", "start 3", "start 3"}));
    c->InvokeMethod("Decrement");
    c->InvokeMethod("Decrement");
    EXPECT_EQ(c->Value(), -1);  // may go below zero
}

TEST_F(CounterActionTest, ResetFiresOnlyReset) {
    CounterAction* c = Counter();
    c->Start();
    c->Start();
    Take();
    c->InvokeMethod("Reset");
    EXPECT_EQ(c->Value(), 0);
    EXPECT_EQ(Take(), (std::vector<std::string>{"start 4"}));
    // Other names change nothing; "Stop" runs the base stop.
    c->InvokeMethod("reset");
    // The count is already 0 here, so what this shows is mainly that neither name fires an event.
    c->InvokeMethod("Stop");
    EXPECT_EQ(c->Value(), 0);
    EXPECT_TRUE(Take().empty());
}

TEST_F(CounterActionTest, SceneResetZeroesTheCount) {
    CounterAction* c = Counter();
    c->Start();
    c->Start();
    Take();
    c->ResetAction();
    EXPECT_EQ(c->Value(), 0);
    EXPECT_TRUE(Take().empty());  // a reset fires nothing
}
