/*
 * Drives an App frame by frame with Step, or through Run, and checks the order of calls, the clock
 * values and the exit status that result. GameObjects are created without naming an App, so a test
 * constructs its App first. Behaviour callbacks, routines and frame hooks write to one shared
 * list, which shows how they interleave within a frame. The signal tests change process-wide
 * state, so the order of installing, raising and stepping matters in them.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "engine/core/Core.h"

using namespace Engine;

namespace {

// Outlives the App of a test, so a test that reads it clears it first.
std::vector<std::string> g_order;

// Both routines wait before they record anything, so starting one adds no entry; an entry marks
// the point in the frame where the routine was resumed.
class Phases : public Behaviour {
public:
    void Start() override { g_order.push_back("Start"); }
    void Update() override { g_order.push_back("Update"); }
    void LateUpdate() override { g_order.push_back("LateUpdate"); }
    Routine EveryFrame() {
        for (;;) {
            co_await NextFrame{};
            g_order.push_back("routine");
        }
    }
    Routine AtEnd() {
        for (;;) {
            co_await EndOfFrame{};
            g_order.push_back("endOfFrame");
        }
    }
    void OnDestroy() override { g_order.push_back("destroy"); }
};

}  // namespace

TEST(App, FramePhasesRunInOrder) {
    App app;
    g_order.clear();
    // The inner lambda copies the pointer, because a reference to the parameter would dangle once
    // hook has returned. The names are string literals and outlive the App.
    auto hook = [&](const char* name) { return [name] { g_order.push_back(name); }; };
    // The hooks are registered out of frame order, so the expected sequence can come only from
    // their phases and not from the order of registration.
    app.AddFrameHook(FramePhase::PostFrame, hook("PostFrame"));
    app.AddFrameHook(FramePhase::Input, hook("Input"));
    app.AddFrameHook(FramePhase::Render, hook("Render"));
    app.AddFrameHook(FramePhase::EndOfFrame, hook("EndOfFrameHook"));
    app.AddFrameHook(FramePhase::PreUpdate, hook("PreUpdate"));
    app.AddFrameHook(FramePhase::Update, hook("UpdateHook"));
    app.AddFrameHook(FramePhase::LateUpdate, hook("LateUpdateHook"));
    Phases* p = GameObject::Create("p")->AddComponent<Phases>();
    p->StartRoutine(p->EveryFrame());
    p->StartRoutine(p->AtEnd());
    // Destruction is requested before the first frame, yet the object still gets its Start, Update
    // and LateUpdate. OnDestroy runs late in that frame, after the EndOfFrame hook and before
    // PostFrame.
    Destroy(p->gameObject());
    app.Step(0.016f);
    // Within a phase the behaviours come before the hooks: Update precedes UpdateHook, and the
    // routine waiting for the end of the frame precedes EndOfFrameHook. The NextFrame routine
    // resumes between UpdateHook and LateUpdate.
    EXPECT_EQ(g_order, (std::vector<std::string>{"Input", "Start", "PreUpdate", "Update", "UpdateHook", "routine",
                                                  "LateUpdate", "LateUpdateHook", "Render", "endOfFrame",
                                                  "EndOfFrameHook", "destroy", "PostFrame"}));
}

TEST(App, HooksByOrderAndRemovalWhileRunning) {
    App app;
    std::vector<int> seen;
    // Captured by reference, since the hook that removes this handle is registered before the
    // handle exists.
    FrameHookHandle second = 0;
    app.AddFrameHook(FramePhase::Render, [&] { seen.push_back(3); }, 10);
    app.AddFrameHook(FramePhase::Render, [&] {
        seen.push_back(1);
        app.RemoveFrameHook(second);
        // Order -5 sorts ahead of the hook now running at -1, but a hook added during its own
        // phase first runs in the next frame.
        app.AddFrameHook(FramePhase::Render, [&] { seen.push_back(4); }, -5);
    }, -1);
    second = app.AddFrameHook(FramePhase::Render, [&] { seen.push_back(2); }, 0);
    app.Step(0.1f);
    // Lower orders run first: the hook at -1 records 1 and removes the one at 0 before its turn,
    // then the one at 10 records 3.
    EXPECT_EQ(seen, (std::vector<int>{1, 3}));
    seen.clear();
    app.Step(0.1f);
    // The hook at -1 adds another -5 hook in this frame too. That one is not called yet, so there
    // is a single 4.
    EXPECT_EQ(seen, (std::vector<int>{4, 1, 3}));
    EXPECT_FALSE(app.RemoveFrameHook(second));
}

TEST(App, HookExceptionIsLogged) {
    App app;
    LogCapture cap;
    int after = 0;
    // The throwing hook is registered first in the same phase and order, so the counter shows that
    // the exception does not end the phase.
    app.AddFrameHook(FramePhase::Render, [] { throw std::logic_error("hook broke"); });
    app.AddFrameHook(FramePhase::Render, [&] { ++after; });
    app.Step(0.1f);
    EXPECT_EQ(after, 1);
    EXPECT_TRUE(cap.Contains("hook broke", LogLevel::Exception));
}

TEST(App, ManualClock) {
    App app;
    EXPECT_EQ(Time::frameCount(), 0u);
    app.Step(0.5f);
    EXPECT_EQ(Time::frameCount(), 1u);
    EXPECT_FLOAT_EQ(Time::deltaTime(), 0.5f);
    EXPECT_FLOAT_EQ(Time::time(), 0.5f);
    // The scale applies to the next step: 0.5 real seconds become a delta of 0.25, and scaled time
    // goes from 0.5 to 0.75 while unscaled time reaches 1.0.
    Time::SetTimeScale(0.5f);
    app.Step(0.5f);
    EXPECT_FLOAT_EQ(Time::deltaTime(), 0.25f);
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 0.5f);
    EXPECT_FLOAT_EQ(Time::time(), 0.75f);
    EXPECT_FLOAT_EQ(Time::unscaledTime(), 1.0f);
    // When frames are stepped by hand this follows the sum of the steps, not the wall clock.
    EXPECT_FLOAT_EQ(Time::realtimeSinceStartup(), 1.0f);
    // A negative scale is clamped to zero, so time can stand still but not run backwards.
    Time::SetTimeScale(-3);
    EXPECT_EQ(Time::timeScale(), 0.0f);
}

TEST(App, RealTimeLoopRunsUntilQuit) {
    App app;
    app.SetTargetFrameRate(0);
    int frames = 0;
    // Quitting in the last phase of the third frame lets that frame finish and keeps a fourth from
    // starting.
    app.AddFrameHook(FramePhase::PostFrame, [&] {
        if (++frames == 3) app.Quit();
    });
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(frames, 3);
    EXPECT_EQ(Time::frameCount(), 3u);
    // The real duration of a frame is unpredictable, so only its upper bound can be checked.
    EXPECT_LE(Time::deltaTime(), Time::maximumDeltaTime());
}

TEST(App, RegisteredSystemsInstallOnEveryApp) {
    // Static because the registration outlives this test, and the callback may run for an App
    // built later.
    static int installs = 0;
    App::RegisterSystem("test-system", [](App& a) {
        ++installs;
        a.AddFrameHook(FramePhase::Input, [] {});
    });
    int before = installs;
    { App a; }
    { App b; }
    EXPECT_EQ(installs, before + 2);
    // The same name replaces the callback, which also stops later Apps from counting. App c
    // therefore leaves installs unchanged.
    App::RegisterSystem("test-system", [](App&) {});  // replaced, not added
    int now = installs;
    { App c; }
    EXPECT_EQ(installs, now);
}

namespace {

class QuitCounter : public Behaviour {
public:
    // Static, so it can be read without a pointer to the component; the test resets it for each
    // signal.
    static inline int quits = 0;
    void OnApplicationQuit() override { ++quits; }
};

}  // namespace

TEST(App, QuitStatusKeepsTheFirstFailure) {
    struct Case {
        std::vector<int> requests;
        int status;
    };
    // Zero never hides a failure and the first nonzero status wins: {1, 0} gives 1, {0, 3} gives 3
    // and {2, 5} gives 2.
    const Case cases[] = {{{}, 0}, {{0}, 0}, {{1}, 1}, {{1, 0}, 1}, {{0, 3}, 3}, {{2, 5}, 2}};
    for (const Case& c : cases) {
        App app;
        app.SetTargetFrameRate(0);
        // The requests of a case are all made within one Update phase, before Run can return, so
        // later ones still have a chance to change the status.
        app.AddFrameHook(FramePhase::Update, [&] {
            if (c.requests.empty()) app.Quit();
            for (int status : c.requests) app.Quit(status);
        });
        EXPECT_EQ(app.Run(), c.status) << "after " << c.requests.size() << " requests";
        EXPECT_EQ(app.exitCode(), c.status);
    }
}

// The handler stays installed in this process only until its signal has come once.
TEST(App, TerminationSignalsQuitAtTheNextFrame) {
    for (int sig : {SIGTERM, SIGINT}) {
        App app;
        GameObject::Create("q")->AddComponent<QuitCounter>();
        QuitCounter::quits = 0;
        App::QuitOnTerminationSignals();
        // A frame with no signal pending shows that installing the handler does not itself request
        // a quit.
        app.Step(0.016f);
        EXPECT_FALSE(app.quitRequested());
        // raise returns only after the handler has run in this thread, so the next check cannot
        // come too early.
        ASSERT_EQ(raise(sig), 0);
        EXPECT_FALSE(app.quitRequested()) << "the handler itself must do nothing but note the signal";
        app.Step(0.016f);
        EXPECT_TRUE(app.quitRequested()) << strsignal(sig);
        EXPECT_EQ(QuitCounter::quits, 1);
        EXPECT_EQ(app.exitCode(), 0);
        // A second one would end the process: the default action is back.
        struct sigaction now {};
        // With a null new action, sigaction only reads the current one.
        ASSERT_EQ(sigaction(sig, nullptr, &now), 0);
        EXPECT_EQ(now.sa_handler, SIG_DFL) << strsignal(sig);
    }
}

TEST(App, AnIgnoredSignalStaysIgnored) {
    struct sigaction ignore {}, before {};
    ignore.sa_handler = SIG_IGN;
    // Ignoring must be in force before QuitOnTerminationSignals looks at the signal. The former
    // action is kept in before.
    ASSERT_EQ(sigaction(SIGINT, &ignore, &before), 0);
    App app;
    App::QuitOnTerminationSignals();
    ASSERT_EQ(raise(SIGINT), 0);
    app.Step(0.016f);
    EXPECT_FALSE(app.quitRequested());
    struct sigaction now {};
    // One call puts the former action back and reports the one in force until now.
    ASSERT_EQ(sigaction(SIGINT, &before, &now), 0);
    EXPECT_EQ(now.sa_handler, SIG_IGN);
    // SIGTERM was not ignored and is handled; put it back as it was.
    signal(SIGTERM, SIG_DFL);
}
