#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Routine.h"
#include "engine/core/SystemRegistry.h"

namespace Engine {

class World;

// Where a frame hook runs within App::Step. The frame order is:
//   (queued engine-scene loads)
//   Input hooks
//   Start of new behaviours
//   PreUpdate hooks
//   Update of behaviours, then Update hooks
//   routines resumed after one frame or a wait
//   LateUpdate of behaviours, then LateUpdate hooks
//   Render hooks
//   end-of-frame routines, then EndOfFrame hooks
//   deferred destruction, then PostFrame hooks
enum class FramePhase { Input, PreUpdate, Update, LateUpdate, Render, EndOfFrame, PostFrame };

using FrameHookHandle = std::uint64_t;

// Owns the world and its systems and runs frames. One App at a time; other layers reach it
// through App::Current(). Destroying the App destroys every object (OnDisable, OnDestroy)
// without sending OnApplicationQuit, then its systems, newest first.
class App {
public:
    App();
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    static App* Current();
    // Current(), for code that cannot run without an App: throws std::logic_error if none.
    static App& RequireCurrent();
    World& world() { return *world_; }

    // The App's own instance of a system, made on first use (see SystemRegistry).
    template <class T>
    T& Get() { return systems_.Get<T>(); }
    // The system when it has been made, else null.
    template <class T>
    T* Find() const { return systems_.Find<T>(); }
    // The current App's system; null without an App.
    template <class T>
    static T* CurrentSystem() {
        App* app = Current();
        return app ? &app->Get<T>() : nullptr;
    }

    // Exactly one frame with the manual clock: every clock advances by dt seconds (scaled
    // time by dt * timeScale).
    void Step(float dt);
    // The real-time loop: frames from the wall clock (each at most Time::maximumDeltaTime),
    // paced to targetFrameRate, until Quit() is asked for. Returns exitCode().
    int Run();
    // Asks the loop to end after the current frame; OnApplicationQuit reaches every
    // behaviour once at the end of that frame (at once when no frame is running).
    void Quit();
    // Quit() with the status the program should end with; a non-zero status is kept over
    // later requests, so a failure is not masked by a quit that follows it.
    void Quit(int exitCode);
    bool quitRequested() const { return quitRequested_; }
    int exitCode() const { return exitCode_; }

    // From now on SIGTERM and SIGINT ask the App that steps next to quit (status 0), as
    // closing the window does. A signal ignored when the program started stays ignored (a
    // background job's SIGINT); a second signal of a kind ends the process at once, so a
    // quit that hangs can still be broken off.
    static void QuitOnTerminationSignals();

    // OnApplicationPause(paused) to every behaviour when the state changes.
    void SetPaused(bool paused);
    bool paused() const { return paused_; }

    // Frames per second the real-time loop aims at; 0 or less runs as fast as it can.
    void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }
    int targetFrameRate() const { return targetFrameRate_; }

    // Hooks run in their phase by ascending `order`, then in the order added. An exception
    // from a hook is logged. Hooks may be added or removed at any time: one added while its
    // phase runs first runs next time; one removed is not called again.
    FrameHookHandle AddFrameHook(FramePhase phase, std::function<void()> fn, int order = 0);
    bool RemoveFrameHook(FrameHookHandle handle);

    // An owner-less routine, run until it ends or the App goes away.
    RoutineHandle StartRoutine(Routine r);

    bool inFrame() const { return inFrame_; }
    FramePhase phase() const { return phase_; }

    // Lets a layer set itself up on every App when it is created (e.g. register its frame
    // hooks). Typically called from a static initialiser in the layer's own source file; the
    // table of these is the one piece of App state that is process-wide.
    static void RegisterSystem(std::string name, std::function<void(App&)> install);

private:
    struct Hook {
        FrameHookHandle id;
        FramePhase phase;
        int order;
        std::function<void()> fn;
        bool removed;
    };
    void RunHooks(FramePhase phase);
    void StepWith(double unscaledDt, double realtimeNow);
    void NotifyQuit();

    std::unique_ptr<World> world_;
    SystemRegistry systems_{*this};
    std::vector<Hook> hooks_;
    FrameHookHandle lastHook_ = 0;
    int hookDepth_ = 0;
    bool quitRequested_ = false;
    bool quitNotified_ = false;
    int exitCode_ = 0;
    bool paused_ = false;
    bool inFrame_ = false;
    FramePhase phase_ = FramePhase::Input;
    int targetFrameRate_ = 60;
    App* previous_ = nullptr;
    World* previousWorld_ = nullptr;
};

}  // namespace Engine
