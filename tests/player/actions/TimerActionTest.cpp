/*
 * Checks when a timer fires "Complete", which probe 3 counts, while Frames moves a manual clock on
 * by 0.1 s a step. Timer builds a new scene for each call, and Start creates a tween that the
 * action holds until the delay completes or is cancelled, so a null tween means nothing is
 * pending.
 */
#include "player/actions/TimerAction.h"

#include "tests/player/actions/FlowTestSupport.h"

using namespace flowtest;
using ZozuVeradi::Actions::TimerAction;

namespace {

class TimerActionTest : public FlowTest {
protected:
    TimerAction* Timer(float seconds) {
        scene = Build1({Table("Timer", 1, {Rel(2, "Start", "Start"), Rel(3, "Start", "Complete")}, {"time", seconds}),
                        ProbeTable(2), ProbeTable(3)});
        return Get<TimerAction>(1);
    }
    Scene* scene = nullptr;
};

}  // namespace

TEST_F(TimerActionTest, CompletesAfterItsTimeOnTheManualClock) {
    TimerAction* t = Timer(1.0f);
    ASSERT_NE(t, nullptr);
    t->Start();
    EXPECT_EQ(Take(), (std::vector<std::string>{"start 2"}));
    EXPECT_NE(t->tween, nullptr);
    Frames(9);  // 0.9 s
    EXPECT_EQ(P(3)->starts, 0);
    // Brings the clock to 1.1 s. Checking at 0.9 and 1.1 s leaves room for rounding around the
    // exact second.
    Frames(2);
    EXPECT_EQ(P(3)->starts, 1);
    EXPECT_EQ(t->tween, nullptr);
    Frames(20);
    EXPECT_EQ(P(3)->starts, 1);
}

TEST_F(TimerActionTest, ZeroOrNegativeTimeCompletesAtTheFirstStepOnce) {
    for (float seconds : {0.0f, -3.0f}) {
        TimerAction* t = Timer(seconds);
        t->Start();
        Frames(1);
        EXPECT_EQ(P(3)->starts, 1) << seconds;
        EXPECT_EQ(t->tween, nullptr);
        // More steps must not complete it again.
        Frames(3);
        EXPECT_EQ(P(3)->starts, 1) << seconds;
    }
}

TEST_F(TimerActionTest, PausedSceneHoldsTheDelay) {
    TimerAction* t = Timer(2.0f);
    t->Start();
    Frames(5);  // 0.5 s
    scene->SetIsPaused(true);
    Frames(50);  // 5 s paused
    EXPECT_EQ(P(3)->starts, 0);
    scene->SetIsPaused(false);
    Frames(14);  // 1.9 s unpaused in all
    EXPECT_EQ(P(3)->starts, 0);
    Frames(2);
    EXPECT_EQ(P(3)->starts, 1);
}

TEST_F(TimerActionTest, StartedWhileTheSceneIsPausedWaitsForIt) {
    TimerAction* t = Timer(0.5f);
    scene->SetIsPaused(true);
    t->Start();
    // The tween is created at once but already paused, so it gathers no time until the scene
    // resumes.
    EXPECT_TRUE(t->tween->paused);
    Frames(20);
    EXPECT_EQ(P(3)->starts, 0);
    scene->SetIsPaused(false);
    Frames(6);
    EXPECT_EQ(P(3)->starts, 1);
}

TEST_F(TimerActionTest, RestartRunsTheFullDelayAndCompletesOnce) {
    TimerAction* t = Timer(1.0f);
    t->Start();
    Frames(8);
    t->Start();
    Frames(8);  // 1.6 s after the first start, 0.8 s after the second
    // The first delay would have ended by now; a count of 0 shows that the second Start replaced
    // it.
    EXPECT_EQ(P(3)->starts, 0);
    Frames(3);
    EXPECT_EQ(P(3)->starts, 1);
    Frames(20);
    EXPECT_EQ(P(3)->starts, 1);
}

TEST_F(TimerActionTest, StopAndResetCancelWithoutCompleting) {
    TimerAction* t = Timer(0.5f);
    t->Start();
    t->Stop();
    EXPECT_EQ(t->tween, nullptr);
    t->Start();
    // Both ways of ending are covered: Stop above, ResetAction here.
    t->ResetAction();
    Frames(20);
    EXPECT_EQ(P(3)->starts, 0);
}
