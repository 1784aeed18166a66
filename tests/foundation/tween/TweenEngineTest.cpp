/*
 * Plays tweens frame by frame and compares the recorded callbacks, in order, with an expected
 * string. Start runs a start step at once unless a delay is pending, and puts the tween in a
 * shared list; each Step then walks that list, reports the current value and afterwards advances
 * the time. A value therefore shows up one frame after its time was reached. Stopped tweens keep
 * their slot until the next walk, which explains many of the count checks. Further tests cover
 * group operations by target and tag, exceptions, pools and the link between tweens and the
 * running App.
 */
#include "TweenFixture.h"

#include <stdexcept>

#include "engine/core/SceneManager.h"

namespace {

class TweenEngine : public TweenFixture {};
using E = Tween::EaseType;

TEST_F(TweenEngine, ZeroTimeCompletesInsideStart) {
    auto t = Tween::Value(0.0f, 0.0f);
    t->From(2).To(5).OnUpdate(RecValue())
        .OnStart(Rec("start"))
        .OnUpdate(Rec("update"))
        .OnComplete(Rec("complete"))
        .OnFinal(Rec("final"))
        .OnStop(Rec("stop"))
        .Start();
    // With no duration the first value is already the end value, 5. The start step calls the value
    // callback and "start"; the first "update" comes from the normal step that follows inside
    // Start. Running to the end gives "complete final" without "stop".
    EXPECT_EQ(Events(), "v5 start v5 update complete final");
    EXPECT_TRUE(t->stop);
    // Completion just sets the stop flag. The slot is freed by the walk in the next Step.
    EXPECT_EQ(Listed(), 1);
    Step();
    EXPECT_EQ(Listed(), 0) << "the next walk drops it";
    EXPECT_EQ(Events(), "v5 start v5 update complete final");
}

TEST_F(TweenEngine, ZeroTimePingPongEndsEvenOnFramesWithoutTime) {
    auto t = Tween::Value(0.0f, 0.0f);
    t->PingPong().OnUpdate(RecValue()).OnReverse(Rec("reverse")).OnComplete(Rec("complete")).Start();
    // The forward half finishes inside Start, and the way back is left for the following frames.
    EXPECT_EQ(Events(), "v1 v1 reverse");
    // At time scale 0 the frames add no running time. The way back must still end, so it cannot
    // depend on time passing.
    Engine::Time::SetTimeScale(0.0f);
    Step(0.25f, 3);
    EXPECT_EQ(Events(), "v1 v1 reverse v1 v0 complete");
}

TEST_F(TweenEngine, StoppedByItsOwnUpdateCallbackDoesNotCompleteToo) {
    std::shared_ptr<Tween::TweenValue> t = Tween::Value(0.5f, 0.0f);
    // The callback holds a raw pointer because a shared_ptr to the tween stored in the tween's own
    // callback would keep it alive forever. The local t keeps it valid here.
    Tween::TweenValue* raw = t.get();
    t->OnUpdate([this, raw] {
        if (raw->percentage >= 1.0f) raw->Stop();
    }).OnComplete(Rec("complete")).OnFinal(Rec("final")).OnStop(Rec("stop")).Start();
    // The steps report 0, 0.5 and 1. In the third the callback stops the tween, so "final stop" is
    // recorded and the completion that was due is skipped.
    Step(0.25f, 4);
    EXPECT_EQ(Events(), "final stop");
}

TEST_F(TweenEngine, OneSecondTweenShowsZeroTwiceAndEndsTheFrameAfterReachingItsTime) {
    auto t = Tween::Value(1.0f, 0.0f);
    t->OnUpdate(RecValue()).OnComplete(Rec("complete")).Start();
    EXPECT_EQ(Events(), "v0");
    Step(0.25f, 4);
    // The first 0 comes from Start and the second from frame 1, which reports before it advances.
    // Four frames thus show values up to 0.75.
    EXPECT_EQ(Events(), "v0 v0 v0.25 v0.5 v0.75");
    EXPECT_FALSE(t->stop);
    // The running time has already reached the full second, but the value 1 is reported by the
    // next step, and completion goes with it.
    EXPECT_FLOAT_EQ(t->runningTime, 1.0f);
    Step(0.25f);
    EXPECT_EQ(Events(), "v0 v0 v0.25 v0.5 v0.75 v1 complete");
    EXPECT_TRUE(t->stop);
}

TEST_F(TweenEngine, DelaysStartInTheFrameThatReachesThemAndAdvanceOneFrameLater) {
    struct Case {
        float delay;
        const char* afterFiveFrames;
    };
    // Frames of 0.25 s on a 1 s tween.
    const Case cases[] = {
        // Pending for one frame, start step in frame 2, first advance in frame 3.
        {0.5f, "f1 f2 v0 start f3 v0 f4 v0.25 f5 v0.5"},
        // No delay: the start step runs inside Start.
        {0.0f, "v0 start f1 v0 f2 v0.25 f3 v0.5 f4 v0.75 f5 v1 complete"},
        // A negative delay starts at once with the running time already 0.5 s in.
        {-0.5f, "v0 start f1 v0 f2 v0.75 f3 v1 complete f4 f5"},
    };
    // The running time begins at minus the delay. With 0.5 it goes -0.5, -0.25, 0, so the start
    // step falls in frame 2. With -0.5 it begins at 0.5: frame 1 still reports 0 and then advances
    // to 0.75, which frame 2 shows.
    for (const Case& c : cases) {
        events.clear();
        auto t = Tween::Value(1.0f, c.delay);
        t->OnUpdate(RecValue()).OnStart(Rec("start")).OnComplete(Rec("complete")).Start();
        for (int f = 1; f <= 5; ++f) {
            events.push_back("f" + std::to_string(f));
            Step(0.25f);
        }
        EXPECT_EQ(Events(), c.afterFiveFrames) << "delay " << c.delay;
        // Some cases have not finished after five frames; without this they would record into the
        // next case's events.
        t->Stop();
    }
}

TEST_F(TweenEngine, LoopAndPingPongCallbacks) {
    struct Case {
        bool loop;
        bool pingpong;
        const char* events;
    };
    // time 0.5 s, frames of 0.25 s, eight frames.
    const Case cases[] = {
        {false, false, "v0 v0 v0.5 v1 complete final"},
        {true, false, "v0 v0 v0.5 v1 repeat v0 v0.5 v1 repeat v0 v0.5"},
        {false, true, "v0 v0 v0.5 v1 reverse v1 v0.5 v0 complete final"},
        {true, true, "v0 v0 v0.5 v1 reverse v1 v0.5 v0 repeat v0 v0.5"},
    };
    // In the ping-pong case frame 3 reaches 1 and turns round, frame 4 shows 1 again, and frame 6
    // reaches 0 and completes. With loop as well, frame 6 gives "repeat" instead, and "final" does
    // not come.
    for (const Case& c : cases) {
        events.clear();
        auto t = Tween::Value(0.5f, 0.0f);
        t->SetLoop(c.loop).SetPingPong(c.pingpong).OnUpdate(RecValue())
            .OnRepeat(Rec("repeat")).OnReverse(Rec("reverse"))
            .OnComplete(Rec("complete")).OnFinal(Rec("final")).OnStop(Rec("stop"))
            .Start();
        Step(0.25f, 8);
        EXPECT_EQ(Events(), c.events) << "loop " << c.loop << " pingpong " << c.pingpong;
        // The looping cases would go on for good, so they are ended before the next case starts.
        t->OnFinal(nullptr).OnStop(nullptr).Stop();
    }
}

TEST_F(TweenEngine, StopFiresFinalThenStopOnce) {
    auto t = Tween::Value(1.0f, 0.0f);
    t->OnComplete(Rec("complete")).OnFinal(Rec("final")).OnStop(Rec("stop")).Start();
    Step();
    t->Stop();
    t->Stop();
    // Stopping early gives "final stop" and no "complete". The second Stop finds the flag set and
    // calls nothing.
    EXPECT_EQ(Events(), "final stop");
    t->Finish();
    EXPECT_EQ(Events(), "final stop") << "Finish on a stopped tween does nothing";
    EXPECT_EQ(Listed(), 1) << "stays listed until the next walk";
    Step();
    EXPECT_EQ(Listed(), 0);
}

TEST_F(TweenEngine, FinishByKind) {
    struct Case {
        const char* name;
        std::function<void(Tween::TweenValue&)> setup;
        const char* events;
    };
    // Each tween is 1 s long and a quarter through when finished.
    const Case cases[] = {
        {"plain", [](Tween::TweenValue&) {}, "v1 update complete final"},
        {"pingpong", [](Tween::TweenValue& t) { t.PingPong(); }, "v1 update reverse final stop"},
        {"loop", [](Tween::TweenValue& t) { t.Loop(); }, "v1 update repeat final stop"},
        {"paused", [](Tween::TweenValue& t) { t.Pause(); }, "final stop"},
    };
    for (const Case& c : cases) {
        auto t = Tween::Value(1.0f, 0.0f);
        t->Start();
        Step(0.25f);
        // The setup runs after the start and one frame, so the paused case has begun before it is
        // paused.
        c.setup(*t);
        // The callbacks are added after this point, so the events hold just what Finish causes.
        events.clear();
        t->OnUpdate(RecValue()).OnUpdate(Rec("update")).OnComplete(Rec("complete"))
            .OnFinal(Rec("final")).OnStop(Rec("stop")).OnRepeat(Rec("repeat"))
            .OnReverse(Rec("reverse"));
        // Finish jumps to the end value and does one step. A plain tween completes by that. One
        // that turns round or repeats is not over after the step, so it is stopped, which gives
        // "final stop". A paused tween takes no step and is just stopped.
        t->Finish();
        EXPECT_EQ(Events(), c.events) << c.name;
        EXPECT_TRUE(t->stop) << c.name;
    }
}

TEST_F(TweenEngine, FinishOfAPendingDelayAdvancesItOneFrameAndStops) {
    // This tween exists so that a walk takes place and leaves a frame time behind, which Finish
    // uses below.
    auto first = Tween::Value(1.0f, 0.0f);
    first->Start();
    Step(0.25f);  // the walk stores a frame time of 0.25 s
    struct Case {
        float delay;
        const char* events;
    };
    // With a delay of 0.2 the running time goes from -0.2 to 0.05 and the tween starts; with 1.0
    // it goes from -1 to -0.75 and does not. Neither has reached its end, so both are stopped
    // without "complete".
    const Case cases[] = {
        {0.2f, "start final stop"},  // one frame time ends the delay: the start step runs
        {1.0f, "final stop"},        // still pending after one frame time
    };
    for (const Case& c : cases) {
        events.clear();
        auto t = Tween::Value(1.0f, c.delay);
        t->OnStart(Rec("start")).OnComplete(Rec("complete")).OnFinal(Rec("final")).OnStop(Rec("stop")).Start();
        t->Finish();
        EXPECT_EQ(Events(), c.events) << c.delay;
    }
    first->Stop();
}

TEST_F(TweenEngine, TweenStartedDuringTheWalkIsSteppedNextFrame) {
    std::shared_ptr<Tween::TweenValue> inner;
    auto outer = Tween::Value(10.0f, 0.0f);
    outer->OnUpdate([&] {
        // The callback runs in each frame, so this guard keeps it from starting another inner
        // tween each time.
        if (inner) return;
        inner = Tween::Value(1.0f, 0.0f);
        inner->OnUpdate(RecValue("inner")).OnUpdate(Rec("innerUpdate")).Start();
    });
    outer->Start();
    // Start does not call the plain update callback in its start step, so nothing has been created
    // yet.
    EXPECT_FALSE(inner);
    Step();
    ASSERT_TRUE(inner);
    EXPECT_EQ(Events(), "inner0") << "only the start step ran";
    // The new tween was added to the list while the walk was going on, but that walk did not step
    // it.
    EXPECT_EQ(Listed(), 2);
    Step();
    EXPECT_EQ(Events(), "inner0 inner0 innerUpdate");
    outer->Stop();
    inner->Stop();
}

TEST_F(TweenEngine, TweenStoppedBeforeTheWalkReachesItIsDroppedUnstepped) {
    std::shared_ptr<Tween::TweenValue> second;
    auto first = Tween::Value(1.0f, 0.0f);
    // Captures second by reference because it is assigned on the next line. The callback first
    // runs in Step, when it is set.
    first->OnUpdate([&] { second->Stop(); });
    second = Tween::Value(1.0f, 0.0f);
    second->OnUpdate(Rec("second"));
    first->Start();
    second->Start();
    Step();
    EXPECT_EQ(Events(), "");
    // first was started first and so has the earlier slot. When the walk gets to second, its flag
    // is already set, and it is dropped in the same walk.
    EXPECT_EQ(Listed(), 1);
    first->Stop();
}

TEST_F(TweenEngine, RealTimeTweensAdvanceAtMostATenthOfASecondAndIgnoreTheTimeScale) {
    auto scaled = Tween::Value(1.0f, 0.0f);
    auto real = Tween::Value(1.0f, 0.0f);
    scaled->Start();
    real->RealTime().Start();
    Engine::Time::SetTimeScale(0.0f);
    Step(0.5f);
    // The frame lasted 0.5 s, but real time is cut to 0.1 s per frame, so a long hitch does not
    // make the tween jump.
    EXPECT_FLOAT_EQ(Tween::state().realDeltaTime, 0.1f);
    EXPECT_FLOAT_EQ(Tween::state().deltaTime, 0.0f);
    EXPECT_FLOAT_EQ(real->percentage, 0.1f);
    EXPECT_FLOAT_EQ(scaled->percentage, 0.0f);
    Step(0.05f);
    EXPECT_FLOAT_EQ(real->percentage, 0.15f);
    EXPECT_FLOAT_EQ(scaled->percentage, 0.0f);
    Engine::Time::SetTimeScale(2.0f);
    Step(0.05f);
    // 0.05 s at scale 2 makes 0.1 of the one-second tween. The real-time one gains just 0.05, from
    // 0.15 to 0.2.
    EXPECT_FLOAT_EQ(scaled->percentage, 0.1f);
    EXPECT_FLOAT_EQ(real->percentage, 0.2f);
}

TEST_F(TweenEngine, PausedTweenKeepsItsProgressAndPendingDelay) {
    auto running = Tween::Value(1.0f, 0.0f);
    auto delayed = Tween::Value(1.0f, 0.5f);
    running->Start();
    delayed->OnStart(Rec("start")).Start();
    Step(0.25f);
    running->Pause();
    delayed->Pause();
    Step(0.25f, 4);
    EXPECT_FLOAT_EQ(running->percentage, 0.25f);
    // One frame ran before the pause, taking the delay from -0.5 to -0.25. The four paused frames
    // change neither tween.
    EXPECT_FLOAT_EQ(delayed->runningTime, -0.25f);
    EXPECT_EQ(Events(), "");
    running->Unpause();
    delayed->Unpause();
    Step(0.25f);
    EXPECT_FLOAT_EQ(running->percentage, 0.5f);
    // The single frame after resuming brings the running time from -0.25 to 0, which is enough to
    // start.
    EXPECT_EQ(Events(), "start");
    running->Stop();
    delayed->Stop();
}

TEST_F(TweenEngine, ListGrowsByDoublingAndLosesNothing) {
    int n = 0;
    // The vector's size is its capacity, while n receives the number of slots in use. Entries from
    // n onwards are empty.
    const std::size_t before = Tween::GetTweens(n).size();
    ASSERT_EQ(n, 0);
    ASSERT_GE(before, 100u);
    std::vector<std::shared_ptr<Tween::TweenValue>> made;
    // The loop includes before itself and so makes one tween more than fits. With 100 slots that
    // is 101 tweens and one doubling to 200.
    for (std::size_t i = 0; i <= before; ++i) {
        auto t = Tween::Value(1.0f, 0.0f);
        t->Start();
        made.push_back(t);
    }
    const auto& list = Tween::GetTweens(n);
    EXPECT_EQ(n, static_cast<int>(before) + 1);
    EXPECT_EQ(list.size(), before * 2);
    for (std::size_t i = 0; i < made.size(); ++i) EXPECT_EQ(list[i], made[i]);
    Step(0.25f);
    for (const auto& t : made) EXPECT_FLOAT_EQ(t->percentage, 0.25f);
    // Stopping every other one compacts the list in place, keeping the order.
    for (std::size_t i = 0; i < made.size(); i += 2) made[i]->Stop();
    Step(0.25f);
    Tween::GetTweens(n);
    // The tweens at even positions were stopped. Of 101, 51 go and 50 remain, which is what 101 /
    // 2 gives.
    EXPECT_EQ(n, static_cast<int>(made.size() / 2));
    // The survivors are the odd positions in their old order, so slot i holds made[2 * i + 1].
    for (int i = 0; i < n; ++i) EXPECT_EQ(list[static_cast<std::size_t>(i)], made[static_cast<std::size_t>(2 * i + 1)]);
    // Slots behind the last used one must be cleared; otherwise they would keep dropped tweens
    // alive.
    for (std::size_t i = static_cast<std::size_t>(n); i < list.size(); ++i) EXPECT_FALSE(list[i]);
}

TEST_F(TweenEngine, RestartingAListedTweenKeepsOneSlot) {
    int steps = 0;
    auto t = Tween::Value(10.0f, 0.0f);
    t->OnUpdate([&] { ++steps; }).Start();
    Step();
    t->Start();  // running and listed
    // Starting again must find the existing slot. A second entry would step the tween twice per
    // frame, which the counter checks next.
    EXPECT_EQ(Listed(), 1);
    Step();
    EXPECT_EQ(steps, 2) << "one step per frame";
    t->Stop();
    // The tween has been stopped but no walk has removed it, so Start has to revive the old slot
    // here instead of adding one.
    t->Start();  // stopped but not yet dropped
    EXPECT_EQ(Listed(), 1);
    Step();
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(Listed(), 1);
    t->Stop();
}

TEST_F(TweenEngine, RestartedDuringTheWalkInALaterSlotWaitsForTheNextFrame) {
    int steps = 0;
    bool restarted = false;
    auto other = Tween::Value(10.0f, 0.0f);
    auto t = Tween::Value(10.0f, 0.0f);
    other->OnUpdate([&] {
        if (!restarted) {
            restarted = true;
            // other sits in slot 0 and t in slot 1, so t is restarted just before the same walk
            // gets to it.
            t->Start();
        }
    });
    t->OnUpdate([&] { ++steps; });
    other->Start();
    t->Start();
    Step();
    EXPECT_TRUE(restarted);
    EXPECT_EQ(steps, 0) << "restarted during the walk: first stepped next frame";
    EXPECT_EQ(Listed(), 2);
    Step();
    EXPECT_EQ(steps, 1);
    // 0.25 s of 10 s: exactly one frame has counted since the restart.
    EXPECT_FLOAT_EQ(t->percentage, 0.025f);
    other->Stop();
    t->Stop();
}

TEST_F(TweenEngine, IsRunningIgnoresStoppedTweens) {
    Engine::GameObject* go = Object();
    auto t = Tween::Move(go, 1.0f, 0.0f);
    t->ToX(1).Tags({"hud-panel"}).Start();
    EXPECT_TRUE(Tween::IsRunning(go, "hud-panel"));
    EXPECT_TRUE(Tween::IsRunning(go));
    t->Stop();
    EXPECT_EQ(Listed(), 1) << "still listed this frame";
    // The stopped tween is still in the list, so the query has to look at the stop flag as well as
    // the target.
    EXPECT_FALSE(Tween::IsRunning(go));
    EXPECT_FALSE(Tween::IsRunning(go, "hud-panel"));
    EXPECT_FALSE(Tween::IsRunning(Tween::TagList{"hud-panel"}));
}

TEST_F(TweenEngine, TargetsAreComparedByIdentity) {
    Engine::GameObject* go = Object();
    Engine::Transform* tr = go->transform();
    auto onObject = Tween::Value(1.0f, 0.0f);
    onObject->Target(go).Tags({"a"}).OnStop(Rec("object")).Start();
    auto onTransform = Tween::Value(1.0f, 0.0f);
    onTransform->Target(tr).Tags({"b"}).OnStop(Rec("transform")).Start();
    int plain = 0;
    auto onPlain = Tween::Value(1.0f, 0.0f);
    onPlain->Target(&plain).Tags({"a"}).OnStop(Rec("plain")).Start();

    // IsRunning looks at the transform: both the object's and the component's tweens count.
    EXPECT_TRUE(Tween::IsRunning(go, "b"));
    // Asking with the transform finds the tween that targets the game object, and the check above
    // finds the reverse.
    EXPECT_TRUE(Tween::IsRunning(tr, "a"));
    EXPECT_FALSE(Tween::IsRunning(go, "c"));
    // A plain pointer has no transform to compare, so the answer is false even though its tween is
    // running. Stop does accept such a pointer, as shown below.
    EXPECT_FALSE(Tween::IsRunning(&plain)) << "not a component or scene object";
    EXPECT_FALSE(Tween::IsRunning(Tween::Key()));

    // An empty key stops nothing. In Iterate, by contrast, it stands for no filter.
    Tween::Stop(Tween::Key());  // nothing
    Tween::Stop(go, "b");       // wrong tag on this target
    EXPECT_EQ(Events(), "");
    Tween::Stop(go);
    // Stop compares the exact target, unlike IsRunning, so a tween set on the transform survives a
    // Stop on its game object.
    EXPECT_EQ(Events(), "object") << "not the transform's tween";
    Tween::Stop(&plain, "a");
    EXPECT_EQ(Events(), "object plain");
    Tween::Stop(tr);
    EXPECT_EQ(Events(), "object plain transform");
}

TEST_F(TweenEngine, GroupOperationsByTag) {
    Engine::GameObject* go = Object();
    auto a = Tween::Value(1.0f, 0.0f);
    a->Target(go).Tags({"scene-1", "fade"}).OnStop(Rec("a")).Start();
    auto b = Tween::Value(1.0f, 0.0f);
    b->Tags({"scene-1-actions"}).OnStop(Rec("b")).Start();
    auto c = Tween::Value(1.0f, 0.0f);
    c->Target(go).OnStop(Rec("c")).Start();

    // Tags are compared whole: "scene-1-actions" must not catch the tween tagged "scene-1".
    Tween::Pause(Tween::TagList{"scene-1-actions"});
    EXPECT_TRUE(b->paused);
    EXPECT_FALSE(a->paused);
    Tween::Unpause(Tween::TagList{"scene-1-actions"});
    EXPECT_FALSE(b->paused);
    Tween::Pause(go, "fade");
    EXPECT_TRUE(a->paused);
    EXPECT_FALSE(c->paused);
    Tween::Unpause(go);
    EXPECT_FALSE(a->paused);
    Tween::Pause(go);
    EXPECT_TRUE(a->paused && c->paused);
    // Both tweens of go are paused, but the tag limits the call to the one that has "fade".
    Tween::Unpause(go, "fade");
    EXPECT_FALSE(a->paused);
    EXPECT_TRUE(c->paused);

    // One matching tag in the list is enough; the unknown "x" does no harm. An empty list matches
    // nothing.
    EXPECT_TRUE(Tween::IsRunning(Tween::TagList{"x", "scene-1-actions"}));
    EXPECT_FALSE(Tween::IsRunning(Tween::TagList{}));

    int visited = 0;
    Tween::Iterate(go, [&](const Tween::TweenPtr&) { ++visited; });
    // a and c target go; b has no target. With the empty key below all three are visited.
    EXPECT_EQ(visited, 2);
    visited = 0;
    Tween::Iterate(Tween::Key(), [&](const Tween::TweenPtr&) { ++visited; });
    EXPECT_EQ(visited, 3);

    // Either tag is enough to be stopped, and the callbacks come in the order of the list. The
    // untagged c is left for StopAll.
    Tween::Stop({"scene-1", "scene-1-actions"});
    EXPECT_EQ(Events(), "a b");
    EXPECT_FALSE(Tween::IsRunning(Tween::TagList{"scene-1-actions"}));
    Tween::StopAll();
    EXPECT_EQ(Events(), "a b c");
}

TEST_F(TweenEngine, FinishByTargetAndTag) {
    Engine::GameObject* go = Object();
    auto bounce = Tween::Value(1.0f, 0.0f);
    bounce->Target(go).Tags({"tap-bounce"}).OnComplete(Rec("bounce")).Start();
    auto other = Tween::Value(1.0f, 0.0f);
    other->Target(go).OnComplete(Rec("other")).Start();
    Tween::Finish(go, "tap-bounce");
    EXPECT_EQ(Events(), "bounce");
    Tween::Finish(go);
    // bounce is already over but may still be listed, so the second call must not complete it
    // again.
    EXPECT_EQ(Events(), "bounce other");
}

TEST_F(TweenEngine, OperationsSeeTweensStartedByTheirOwnCallbacks) {
    std::shared_ptr<Tween::TweenValue> follower;
    auto t = Tween::Value(1.0f, 0.0f);
    t->Tags({"x"}).OnFinal([&] {
        follower = Tween::Value(1.0f, 0.0f);
        follower->Tags({"x"}).OnStop(Rec("follower")).Start();
    }).Start();
    // The final callback adds a tween with the same tag while Stop is going through the list. The
    // operation must check the list's current end as it goes, or the follower would survive.
    Tween::Stop(Tween::TagList{"x"});
    ASSERT_TRUE(follower);
    EXPECT_TRUE(follower->stop);
    EXPECT_EQ(Events(), "follower");
}

TEST_F(TweenEngine, ExceptionInACallbackIsLoggedAndStopsOnlyThatTween) {
    Engine::LogCapture log;
    auto bad = Tween::Value(1.0f, 0.0f);
    // Start itself does not throw, because the start step leaves out the plain update callback.
    // The exception comes in the first walk.
    bad->OnUpdate([] { throw std::runtime_error("boom"); }).OnStop(Rec("badStop")).Start();
    auto good = Tween::Value(1.0f, 0.0f);
    good->Start();
    Step();
    EXPECT_TRUE(log.Contains("boom", Engine::LogLevel::Exception));
    // The failing tween is stopped in the normal way, so its stop callback still runs, and the
    // walk goes on to the next tween.
    EXPECT_EQ(Events(), "badStop");
    EXPECT_TRUE(bad->stop);
    EXPECT_FLOAT_EQ(good->percentage, 0.25f);
    Step();
    EXPECT_EQ(Listed(), 1);
    EXPECT_FLOAT_EQ(good->percentage, 0.5f);
    good->Stop();
}

TEST_F(TweenEngine, ExceptionInsideStartLeavesTheTweenStopped) {
    auto t = Tween::Value(1.0f, 0.0f);
    t->OnStart([] { throw std::runtime_error("start failed"); });
    // Outside the walk an exception reaches the caller. The tween must not stay listed, or later
    // frames would step one that never started properly.
    EXPECT_THROW(t->Start(), std::runtime_error);
    EXPECT_TRUE(t->stop);
    EXPECT_EQ(Listed(), 0);
}

TEST_F(TweenEngine, UpdaterIsMadeOnFirstStartAndSurvivesSceneLoads) {
    Engine::SceneManager::RegisterScene("Other", 1, [] { Engine::GameObject::Create("inOther"); });
    auto t = Tween::Value(10.0f, 0.0f);
    t->Start();
    // The walk is driven by a component on a game object named "Tween", which the first Start
    // creates.
    Engine::GameObject* updater = Engine::GameObject::Find("Tween");
    ASSERT_NE(updater, nullptr);
    EXPECT_NE(updater->GetComponent<Tween>(), nullptr);
    EXPECT_TRUE(Tween::state().instance);
    EXPECT_TRUE(Tween::state().initialized);
    Engine::SceneManager::LoadScene("Other");
    Step();
    Step();
    EXPECT_NE(Engine::GameObject::Find("inOther"), nullptr);
    EXPECT_EQ(Engine::GameObject::Find("Tween"), updater);
    // Two frames of 0.25 s out of 10 s: neither was lost to the scene change.
    EXPECT_FLOAT_EQ(t->percentage, 0.05f);
    t->Stop();
}

TEST_F(TweenEngine, EaseSettings) {
    auto t = Tween::Value(1.0f, 0.0f);
    // Value tweens set a linear curve, whereas move tweens, checked further down, keep
    // easeInOutQuad.
    EXPECT_EQ(t->ease(0.25f), 0.25f) << "value tweens are linear";
    t->Ease(E::easeInQuad);
    EXPECT_EQ(t->ease(0.5f), 0.25f);
    t->Ease(static_cast<E>(99));
    EXPECT_EQ(t->ease(0.25f), Tween::Ease::easeInOutQuad(0.25f));
    t->Ease([](float p) { return p * 3.0f; });
    EXPECT_EQ(t->ease(0.5f), 1.5f);
    auto m = Tween::Move(Tween::Key(), 1.0f, 0.0f);
    EXPECT_EQ(m->ease(0.25f), Tween::Ease::easeInOutQuad(0.25f));
    // A negative duration becomes 0, both at creation and through the setter, so such a tween ends
    // at once instead of running backwards.
    EXPECT_EQ(Tween::Value(-3.0f, 0.0f)->time, 0.0f);
    EXPECT_EQ(t->Time(-1.0f).time, 0.0f);
}

TEST_F(TweenEngine, ResetRestoresDefaults) {
    Engine::GameObject* go = Object();
    auto t = Tween::Value(2.0f, 1.0f);
    t->From(3).To(4).OnUpdate(RecValue()).Loop().PingPong().RealTime().Tags({"x"})
        .Ease(E::easeInCubic).OnStart(Rec("s")).Target(go);
    t->Pause();
    // Reset clears settings and callbacks but leaves the pause flag, target and transform. Code
    // that reuses a tween has to set those itself.
    t->Reset();
    EXPECT_TRUE(t->stop);
    EXPECT_TRUE(t->paused) << "kept";
    EXPECT_TRUE(t->target == Tween::Key(go)) << "kept";
    EXPECT_EQ(t->transform.Get(), go->transform()) << "kept";
    EXPECT_TRUE(t->tags.empty());
    EXPECT_FALSE(t->loop || t->pingpong || t->useRealTime || t->reverse);
    EXPECT_EQ(t->time, 0.5f);
    EXPECT_EQ(t->runningTime, 0.0f);
    EXPECT_EQ(t->start, 0.0f);
    EXPECT_EQ(t->end, 1.0f);
    EXPECT_FALSE(t->onUpdateFloat);
    EXPECT_FALSE(t->onStart);
    // Reset gives the general default curve, not the linear one that Tween::Value had set, so a
    // reused value tween moves differently unless its ease is set again.
    EXPECT_EQ(t->ease(0.25f), Tween::Ease::easeInOutQuad(0.25f));
}

TEST_F(TweenEngine, SetProgressScrubsWithoutListing) {
    auto t = Tween::Value(1.0f, 0.0f);
    t->From(10).To(20).OnUpdate(RecValue()).OnUpdate(Rec("update"));
    t->SetProgress(0.5f);
    t->SetProgress(2.0f);
    // Halfway between 10 and 20 is 15. A progress of 2 is limited to 1 and gives 20, not 30.
    EXPECT_EQ(Events(), "v15 update v20 update");
    EXPECT_EQ(Listed(), 0);
    // Scrubbing does not start the tween; it stays stopped and out of the list.
    EXPECT_TRUE(t->stop);
}

TEST_F(TweenEngine, ArrayHelpers) {
    std::vector<int> array;
    int n = 0;
    Tween::Base::AddToArray(array, n, 7);
    EXPECT_EQ(array.size(), 1u);
    Tween::Base::AddToArray(array, n, 8);
    Tween::Base::AddToArray(array, n, 9);
    EXPECT_EQ(n, 3);
    // The size grows 1, 2, 4 while n counts the entries, so the last slot here is spare.
    EXPECT_EQ(array.size(), 4u);
    EXPECT_EQ(array[2], 9);

    std::vector<Tween::Action> calls = {Rec("a"), Rec("b"), Rec("c")};
    Tween::Base::Callback(calls, 2);
    // The count decides how many run, not the vector's size, so "c" is not called.
    EXPECT_EQ(Events(), "a b");
    std::vector<std::function<void(int)>> withArg = {[this](int v) { events.push_back(std::to_string(v)); }};
    Tween::Base::Callback<int>(withArg, 1, 42);
    EXPECT_EQ(Events(), "a b 42");

    Engine::GameObject* go = Object();
    int other = 0;
    auto owner = Tween::Value(1.0f, 0.0f);
    owner->Target(go);
    auto loose = Tween::Value(1.0f, 0.0f);
    auto own = Tween::Value(1.0f, 0.0f);
    own->Target(&other);
    auto unused = Tween::Value(1.0f, 0.0f);
    // Starts the first two tweens. loose has no target and takes the owner's, own keeps the one it
    // has, and unused lies beyond the count and is not started.
    owner->Callback(std::vector<Tween::TweenPtr>{loose, own, unused}, 2);
    EXPECT_FALSE(loose->stop);
    EXPECT_TRUE(loose->target == Tween::Key(go));
    EXPECT_TRUE(own->target == Tween::Key(&other));
    EXPECT_TRUE(unused->stop);
    loose->Stop();
    own->Stop();
}

TEST_F(TweenEngine, Pools) {
    Tween::Pool<> pool(2);
    auto made = pool.Get<Tween::TweenValue>([] { return std::make_shared<Tween::TweenValue>(); });
    ASSERT_TRUE(made);
    auto a = std::make_shared<Tween::TweenValue>();
    auto b = std::make_shared<Tween::TweenValue>();
    auto c = std::make_shared<Tween::TweenValue>();
    EXPECT_TRUE(pool.Put(a));
    EXPECT_TRUE(pool.Put(b));
    // The limit of 2 applies to each class separately; a refused object stays with the caller.
    EXPECT_FALSE(pool.Put(c)) << "full";
    EXPECT_TRUE(pool.Put(std::make_shared<Tween::TweenDelay>())) << "another class has its own slots";
    // The last one put in comes out first. With the pool empty and no factory the result is null.
    EXPECT_EQ(pool.Get<Tween::TweenValue>(nullptr), b);
    EXPECT_EQ(pool.Get<Tween::TweenValue>(nullptr), a);
    EXPECT_EQ(pool.Get<Tween::TweenValue>(nullptr), nullptr);

    int created = 0;
    Tween::Pool<Tween::TweenMove> moves(1, [&] {
        ++created;
        return std::make_shared<Tween::TweenMove>();
    });
    auto m = moves.Get();
    EXPECT_EQ(created, 1);
    EXPECT_TRUE(moves.Put(m));
    EXPECT_FALSE(moves.Put(std::make_shared<Tween::TweenMove>()));
    EXPECT_EQ(moves.Get(), m);
    // The second Get reused the stored object, so the factory ran just once.
    EXPECT_EQ(created, 1);
}

}  // namespace

namespace {

// Tweens belong to the App they were started under: one still running when it goes away is
// dropped with it, never stepped (nor its callbacks called) by a later App.
TEST(TweenApps, RunningTweenOfOneAppNeverRunsUnderTheNext) {
    int updates = 0;
    int delayed = 0;
    std::weak_ptr<Tween::TweenValue> left;
    {
        Engine::App first;
        auto t = Tween::Value(10.0f, 0.0f);
        // This callback takes the value, so it is also called by the start step inside Start.
        t->OnUpdate([&](float) { ++updates; }).Start();
        // One frame of 0.25 s does not use up this delay, so it is still pending when the first
        // App ends.
        Tween::Delay(1.0f, [&] { ++delayed; })->Start();
        // The weak pointer watches the tween without keeping it alive. t goes away at the end of
        // the block, just before first does.
        left = t;
        first.Step(0.25f);
        ASSERT_GT(updates, 0);
    }
    EXPECT_TRUE(left.expired()) << "the App's list held the last reference";
    const int before = updates;
    Engine::App second;
    // A tween of its own gives the second App its updater and walk.
    int own = 0;
    Tween::Value(10.0f, 0.0f)->OnUpdate([&](float) { ++own; }).Start();
    // Eight frames are 2 s, more than the 1 s delay, so a delay carried over from the first App
    // would have fired by now.
    for (int i = 0; i < 8; ++i) second.Step(0.25f);
    EXPECT_GT(own, 0);
    EXPECT_EQ(updates, before);
    EXPECT_EQ(delayed, 0);
    int listed = -1;
    Tween::GetTweens(listed);
    // The one entry is the second App's own tween; nothing of the first App is left in the list.
    EXPECT_EQ(listed, 1);
}

}  // namespace
