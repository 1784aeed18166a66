/*
 * Runs coroutines on the engine's frame loop and checks in which frame each one goes on.
 * StartRoutine runs a Routine up to its first wait; after that each App::Step moves time on by the
 * given seconds and resumes those whose wait is over. The handle it returns tells whether the
 * routine still runs and can stop it. The bodies write to log or ticks, many with the frame
 * number, so the tests can compare order and timing exactly.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Core.h"

using namespace Engine;

namespace {

class Runner : public Behaviour {
public:
    std::vector<std::string> log;
    int ticks = 0;

    Routine CountFrames(int n) {
        for (int i = 0; i < n; ++i) {
            co_await NextFrame{};
            ++ticks;
        }
        log.push_back("counted");
    }
    Routine Seconds(float s) {
        co_await WaitSeconds{s};
        log.push_back("seconds@" + std::to_string(Time::frameCount()));
    }
    Routine Realtime(float s) {
        co_await WaitRealtime{s};
        log.push_back("realtime@" + std::to_string(Time::frameCount()));
    }
    Routine Until(std::shared_ptr<bool> flag) {
        // Holds its own shared_ptr copy, so the test can tell from use_count whether the copies
        // made for the wait were released.
        auto ready = [flag] { return *flag; };
        co_await WaitUntil(ready);
        log.push_back("until@" + std::to_string(Time::frameCount()));
    }
    Routine Child(int frames) {
        log.push_back("child begins");
        for (int i = 0; i < frames; ++i) co_await NextFrame{};
        log.push_back("child ends");
    }
    Routine Parent() {
        log.push_back("parent begins");
        co_await Child(2);
        log.push_back("parent ends@" + std::to_string(Time::frameCount()));
    }
    Routine Failing() {
        co_await NextFrame{};
        throw std::runtime_error("routine failed");
    }
    Routine CatchesChild() {
        try {
            co_await Failing();
        } catch (const std::exception& e) {
            log.push_back(std::string("caught ") + e.what());
        }
    }
    Routine Forever() {
        for (;;) {
            co_await NextFrame{};
            ++ticks;
        }
    }
    Routine StopsItself() {
        co_await NextFrame{};
        ++ticks;
        // Only marks the end: the body runs on to the next co_await and is not resumed from there.
        StopAllRoutines();
        co_await NextFrame{};
        ++ticks;  // never reached
    }
    Routine Immediate() {
        log.push_back("ran at once");
        co_return;
    }
};

class RoutineTest : public ::testing::Test {
protected:
    App app;
    // Declared after app on purpose of order: members are built from top to bottom, and the object
    // must be made in the App's world.
    Runner* r = GameObject::Create("runner")->AddComponent<Runner>();
};

}  // namespace

TEST_F(RoutineTest, RunsAtOnceToFirstAwait) {
    RoutineHandle h = r->StartRoutine(r->Immediate());
    EXPECT_EQ(r->log, (std::vector<std::string>{"ran at once"}));
    // The body has no wait, so it is finished before StartRoutine returns.
    EXPECT_FALSE(h.IsRunning());
}

TEST_F(RoutineTest, NextFrameResumesOncePerFrame) {
    RoutineHandle h = r->StartRoutine(r->CountFrames(3));
    // The start only reaches the first wait, which comes before the increment.
    EXPECT_EQ(r->ticks, 0);
    app.Step(0.1f);
    EXPECT_EQ(r->ticks, 1);
    app.Step(0.1f);
    app.Step(0.1f);
    EXPECT_EQ(r->ticks, 3);
    EXPECT_FALSE(h.IsRunning());
    // The third step ends the loop and the body with it, and the finished routine is no longer
    // held.
    EXPECT_EQ(World::Current().routines().count(), 0u);
}

TEST_F(RoutineTest, ScaledAndRealSeconds) {
    // Each step of 0.1 now adds only 0.05 to scaled time, so 0.3 scaled seconds take 6 steps,
    // while real time needs 3.
    Time::SetTimeScale(0.5f);
    r->StartRoutine(r->Seconds(0.3f));   // needs 6 frames of 0.1 real seconds
    r->StartRoutine(r->Realtime(0.3f));  // needs 3
    for (int i = 0; i < 8; ++i) app.Step(0.1f);
    EXPECT_EQ(r->log, (std::vector<std::string>{"realtime@3", "seconds@6"}));
}

TEST_F(RoutineTest, WaitUntilPollsFromTheNextFrame) {
    auto flag = std::make_shared<bool>(true);
    r->StartRoutine(r->Until(flag));
    EXPECT_TRUE(r->log.empty());  // even a true predicate waits for a frame
    app.Step(0.1f);
    EXPECT_EQ(r->log, (std::vector<std::string>{"until@1"}));
    *flag = false;
    r->log.clear();
    r->StartRoutine(r->Until(flag));
    // Frames 2 and 3 poll a false flag; it is set before frame 4, which is the number logged.
    app.Step(0.1f);
    app.Step(0.1f);
    EXPECT_TRUE(r->log.empty());
    *flag = true;
    app.Step(0.1f);
    EXPECT_EQ(r->log, (std::vector<std::string>{"until@4"}));
    // Every copy the waits made is gone again, each exactly once.
    EXPECT_EQ(flag.use_count(), 1);
}

TEST_F(RoutineTest, EndOfFrameRunsAfterRender) {
    std::vector<std::string> order;
    app.AddFrameHook(FramePhase::Render, [&] { order.push_back("render"); });
    app.AddFrameHook(FramePhase::EndOfFrame, [&] { order.push_back("eof-hook"); });
    // A static function with pointer parameters, because a coroutine keeps copies of its
    // parameters. The captures of a temporary lambda would be gone by the time it is resumed.
    struct Local {
        static Routine Loop(std::vector<std::string>* order) {
            co_await EndOfFrame{};
            order->push_back("eof-1");
            co_await EndOfFrame{};  // awaited during the end-of-frame step: next frame
            order->push_back("eof-2");
        }
    };
    r->StartRoutine(Local::Loop(&order));
    app.Step(0.1f);
    // Waiting routines are resumed before the end-of-frame hooks, though both come after
    // rendering.
    EXPECT_EQ(order, (std::vector<std::string>{"render", "eof-1", "eof-hook"}));
    app.Step(0.1f);
    EXPECT_EQ(order, (std::vector<std::string>{"render", "eof-1", "eof-hook", "render", "eof-2", "eof-hook"}));
}

TEST_F(RoutineTest, NestedRoutineAndWaitingForAHandle) {
    RoutineHandle parent = r->StartRoutine(r->Parent());
    EXPECT_EQ(r->log, (std::vector<std::string>{"parent begins", "child begins"}));
    struct Local {
        static Routine WaitFor(RoutineHandle h, std::vector<std::string>* log) {
            co_await h;
            log->push_back("waiter done@" + std::to_string(Time::frameCount()));
        }
    };
    r->StartRoutine(Local::WaitFor(parent, &r->log));
    app.Step(0.1f);
    app.Step(0.1f);
    app.Step(0.1f);
    // The child takes two frames, and the parent and whoever waits for its handle go on within
    // that same frame 2. The third step adds nothing.
    EXPECT_EQ(r->log, (std::vector<std::string>{"parent begins", "child begins", "child ends", "parent ends@2",
                                                 "waiter done@2"}));
}

TEST_F(RoutineTest, ExceptionsAreLoggedOrCaughtByTheParent) {
    LogCapture cap;
    RoutineHandle h = r->StartRoutine(r->Failing());
    r->StartRoutine(r->CatchesChild());
    app.Step(0.1f);
    EXPECT_FALSE(h.IsRunning());
    // Failing runs twice, but only the one started directly is logged; the other throws into the
    // parent that awaits it and is caught there.
    EXPECT_EQ(cap.Count("routine failed", LogLevel::Exception), 1u);
    EXPECT_EQ(r->log, (std::vector<std::string>{"caught routine failed"}));
}

TEST_F(RoutineTest, StoppedByHandleDisableDeactivateAndDestroy) {
    RoutineHandle h = r->StartRoutine(r->Forever());
    app.Step(0.1f);
    r->StopRoutine(h);
    app.Step(0.1f);
    EXPECT_EQ(r->ticks, 1);
    EXPECT_FALSE(h.IsRunning());

    h = r->StartRoutine(r->Forever());
    r->SetEnabled(false);
    EXPECT_FALSE(h.IsRunning());
    // Enabling again does not bring the stopped routine back.
    r->SetEnabled(true);

    h = r->StartRoutine(r->Forever());
    r->gameObject()->SetActive(false);
    EXPECT_FALSE(h.IsRunning());
    r->gameObject()->SetActive(true);

    h = r->StartRoutine(r->Forever());
    app.Step(0.1f);
    // One tick from the first routine and one from this last. The two between were stopped before
    // a step could resume them.
    EXPECT_EQ(r->ticks, 2);
    Destroy(r->gameObject());
    app.Step(0.1f);  // still resumed this frame, then destroyed
    EXPECT_FALSE(h.IsRunning());
    EXPECT_EQ(World::Current().routines().count(), 0u);
}

TEST_F(RoutineTest, RoutineMayStopItself) {
    RoutineHandle h = r->StartRoutine(r->StopsItself());
    app.Step(0.1f);
    app.Step(0.1f);
    EXPECT_EQ(r->ticks, 1);
    EXPECT_FALSE(h.IsRunning());
}

TEST_F(RoutineTest, WaitWhileAndPredicatesWithTrivialCaptures) {
    int n = 3;
    struct Local {
        static Routine Drain(int* n, std::vector<std::string>* log) {
            // The predicate counts its own calls. From 3 it yields 2, 1 and then 0, so the wait
            // ends at the third step; a poll at the start or two in a frame would end it sooner.
            co_await WaitWhile{[n] { return --*n > 0; }};
            log->push_back("drained");
        }
    };
    r->StartRoutine(Local::Drain(&n, &r->log));
    app.Step(0.1f);
    app.Step(0.1f);
    EXPECT_TRUE(r->log.empty());
    app.Step(0.1f);
    EXPECT_EQ(r->log, (std::vector<std::string>{"drained"}));
    EXPECT_EQ(n, 0);
}

TEST_F(RoutineTest, CannotStartOnInactiveObject) {
    LogCapture cap;
    r->gameObject()->SetActive(false);
    RoutineHandle h = r->StartRoutine(r->Forever());
    // The refused start gives an empty handle, not one of a routine that has ended.
    EXPECT_FALSE(h);
    EXPECT_TRUE(cap.Contains("is inactive or destroyed", LogLevel::Error));
}

namespace {
class StartsInAwake : public Behaviour {
public:
    int ticks = 0;
    // Runs while the component is being added, and the object must already count as active for the
    // start to be accepted.
    void Awake() override { StartRoutine(Tick()); }
    Routine Tick() {
        for (;;) {
            co_await NextFrame{};
            ++ticks;
        }
    }
};
}  // namespace

TEST_F(RoutineTest, MayStartInAwake) {
    LogCapture cap;
    auto* s = GameObject::Create("s")->AddComponent<StartsInAwake>();
    app.Step(0.1f);
    EXPECT_EQ(s->ticks, 1);
    EXPECT_EQ(cap.Count(LogLevel::Error), 0u);
}

TEST_F(RoutineTest, AppRoutinesHaveNoOwner) {
    int n = 0;
    struct Local {
        static Routine Tick(int* n) {
            for (;;) {
                co_await WaitSeconds{0.2f};
                ++*n;
            }
        }
    };
    RoutineHandle h = app.StartRoutine(Local::Tick(&n));
    for (int i = 0; i < 4; ++i) app.Step(0.1f);
    // A wait of 0.2 ends at every second step of 0.1, so four steps give 2.
    EXPECT_EQ(n, 2);
    h.Stop();
    // Long enough to end another wait, so an unchanged count shows that Stop worked.
    app.Step(0.5f);
    EXPECT_EQ(n, 2);
}
