/*
 * Starts a sequence action by hand and compares what its probe actions log. The tests build a
 * small flow from tables, fetch the action by id, call Start and drain the log with Take, so a
 * comparison covers just the starts since the previous Take. The state that matters is the index
 * kept between starts: a start runs the step it points to and moves it on, a reset takes it back
 * to zero, and loop lets it wrap. The last test ties these steps to the shared recursion counter,
 * which has to be renewed by a frame step before exact counts mean anything.
 */
#include "player/actions/SequenceAction.h"

#include "player/actions/ActionCycleGuard.h"
#include "tests/player/actions/FlowTestSupport.h"

using namespace flowtest;
using ZozuVeradi::Actions::SequenceAction;

namespace {

class SequenceActionTest : public FlowTest {};

}  // namespace

TEST_F(SequenceActionTest, RunsOneStepPerStartInOrder) {
    struct Case {
        bool loop;
        std::vector<std::string> fourth;
    };
    for (const Case& c : {Case{false, {}}, Case{true, {"start 2"}}}) {
        Build1({Table("Sequence", 1, {Rel(2, "Start", "Complete"), Rel(3, "In", "x"), Rel(4, "Stop", "y")},
                      {"loop", c.loop}),
                ProbeTable(2), ProbeTable(3), ProbeTable(4)});
        auto* seq = Get<SequenceAction>(1);
        ASSERT_NE(seq, nullptr);
        EXPECT_EQ(seq->loop, c.loop);
        Take();
        seq->Start();
        EXPECT_EQ(Take(), (std::vector<std::string>{"start 2"}));
        seq->Start();
        EXPECT_EQ(Take(), (std::vector<std::string>{"in 3"}));
        seq->Start();
        EXPECT_EQ(Take(), (std::vector<std::string>{"stop 4"}));
        seq->Start();
        EXPECT_EQ(Take(), c.fourth) << "loop " << c.loop;
        // With loop the fourth start wraps to step 0 and leaves the index at 1. Without it the
        // index rests at 3, one past the last step, and further starts find nothing to run.
        EXPECT_EQ(seq->index, c.loop ? 1 : 3);
    }
}

TEST_F(SequenceActionTest, StartRelationFiresAsExitAndAsStep) {
    Build1({Table("Sequence", 1, {Rel(2, "Start", "Start"), Rel(3, "Start", "Complete")}), ProbeTable(2),
            ProbeTable(3)});
    auto* seq = Get<SequenceAction>(1);
    seq->Start();
    // The "Start" exit first, then the step.
    EXPECT_EQ(Take(), (std::vector<std::string>{"start 2", "start 2"}));
    seq->Start();
    // The exit named "Start" fires again whatever the index is, so probe 2 precedes the second
    // step, probe 3.
    EXPECT_EQ(Take(), (std::vector<std::string>{"start 2", "start 3"}));
    // The step is run directly: no calling action.
    EXPECT_EQ(P(3)->seenCaller, nullptr);
}

TEST_F(SequenceActionTest, ResetRewindsAndEmptySequenceOnlyFiresStart) {
    Build1({Table("Sequence", 1, {Rel(2, "Start", "Complete"), Rel(3, "Start", "Complete")}), ProbeTable(2),
            ProbeTable(3), Table("Sequence", 5, {}), Table("Sequence", 6, {Rel(2, "Start", "Start")})});
    auto* seq = Get<SequenceAction>(1);
    seq->Start();
    seq->ResetAction();
    EXPECT_EQ(seq->index, 0);
    Take();
    seq->Start();
    EXPECT_EQ(Take(), (std::vector<std::string>{"start 2"}));

    Get<SequenceAction>(5)->Start();
    // With no relations there is no step to pass, so the index must not move off 0.
    EXPECT_EQ(Get<SequenceAction>(5)->index, 0);
    // A step whose target id names nothing is skipped but still advances.
    Build1({Table("Sequence", 1, {Rel(77, "Start", "a"), Rel(2, "Start", "b")}), ProbeTable(2)});
    Get<SequenceAction>(1)->Start();
    Get<SequenceAction>(1)->Start();
    // The first start used up the missing target 77 silently; the second one reached probe 2.
    EXPECT_EQ(Take(), (std::vector<std::string>{"start 2"}));
}

TEST_F(SequenceActionTest, DirectStepsCountAgainstTheCycleGuard) {
    // Two looping sequences that step each other: without the guard this never ends.
    Build1({Table("Sequence", 1, {Rel(2, "Start", "x")}, {"loop", true}),
            Table("Sequence", 2, {Rel(1, "Start", "x")}, {"loop", true})});
    app.Step(0.016f);
    Get<SequenceAction>(1)->Start();
    EXPECT_EQ(log.Count("Actions cycling detected", Engine::LogLevel::Error), 1u);
    // The call that goes over the limit is itself counted before it is refused, hence the maximum
    // plus one.
    EXPECT_EQ(ZozuVeradi::Actions::ActionCycleGuard::Current().recursionCount, BaseAction::MAX_RECURSION_COUNT + 1);
    // A new frame has a fresh budget.
    app.Step(0.016f);
    Build1({Table("Sequence", 3, {Rel(4, "Start", "x")}), ProbeTable(4)});
    Get<SequenceAction>(3)->Start();
    EXPECT_EQ(Take(), (std::vector<std::string>{"start 4"}));
    EXPECT_EQ(ZozuVeradi::Actions::ActionCycleGuard::Current().recursionCount, 1);
}
