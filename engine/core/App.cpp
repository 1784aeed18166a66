/*
 * Runs the frame loop around one World and lets registered systems hook into the phases of a
 * frame. Run measures time and calls StepWith, which takes the world and the hooks through a fixed
 * order; Step does one such frame with a given time step. Apps nest: a new one becomes current and
 * its destructor restores the one before, so they must be destroyed in reverse order of creation.
 * A quit requested during a frame is announced to the world once that frame is over.
 */
#include "engine/core/App.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <signal.h>
#include <stdexcept>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"

namespace Engine {

namespace {

App* g_app = nullptr;

// Set by the signal handler, taken by the next frame. Lock-free, so it is safe to store to
// from a handler.
std::atomic<int> g_quitSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

void OnQuitSignal(int signal) { g_quitSignal.store(signal, std::memory_order_relaxed); }

struct SystemEntry {
    std::string name;
    std::function<void(App&)> install;
};

// Filled by static initialisers, so never destroyed: one may still run at exit.
std::vector<SystemEntry>& Installers() {
    static auto* s = new std::vector<SystemEntry>();
    return *s;
}

}  // namespace

void App::RegisterSystem(std::string name, std::function<void(App&)> install) {
    auto& list = Installers();
    // Registering a name again replaces the entry and moves it to the end of the install order.
    // Apps that already exist are not affected.
    std::erase_if(list, [&](const SystemEntry& e) { return e.name == name; });
    list.push_back({std::move(name), std::move(install)});
}

App::App() : world_(std::make_unique<World>()) {
    previous_ = g_app;
    g_app = this;
    previousWorld_ = World::SetCurrent(world_.get());
    Time::Reset();
    // Works on a copy, so an installer may register further systems without disturbing this loop;
    // those are installed from the next App on.
    std::vector<SystemEntry> systems = Installers();
    for (auto& s : systems) {
        try {
            s.install(*this);
        } catch (...) {
            Log::Exception(std::current_exception(), "setting up " + s.name);
        }
    }
}

App::~App() {
    // The world is cleared while the systems still exist, so that what goes away with it can still
    // reach them.
    world_->Clear();
    // Still current here, so that a system going away can reach the older ones.
    systems_.Clear();
    hooks_.clear();
    world_.reset();
    World::SetCurrent(previousWorld_);
    g_app = previous_;
    Time::Reset();
}

App* App::Current() { return g_app; }

App& App::RequireCurrent() {
    if (!g_app) throw std::logic_error("there is no App");
    return *g_app;
}

FrameHookHandle App::AddFrameHook(FramePhase phase, std::function<void()> fn, int order) {
    if (!fn) return 0;
    FrameHookHandle id = ++lastHook_;
    // Keeps the list sorted by phase, then order. The new hook goes before the first one with a
    // higher order, so hooks of equal order run in the order they were added.
    auto pos = std::find_if(hooks_.begin(), hooks_.end(), [&](const Hook& h) {
        return h.phase == phase ? h.order > order : static_cast<int>(h.phase) > static_cast<int>(phase);
    });
    hooks_.insert(pos, Hook{id, phase, order, std::move(fn), false});
    return id;
}

bool App::RemoveFrameHook(FrameHookHandle handle) {
    for (auto& h : hooks_) {
        if (h.id == handle && !h.removed) {
            // While hooks run the entry is only marked, which already keeps it from being called;
            // the outermost RunHooks erases it.
            h.removed = true;
            if (hookDepth_ == 0) std::erase_if(hooks_, [](const Hook& x) { return x.removed; });
            return true;
        }
    }
    return false;
}

void App::RunHooks(FramePhase phase) {
    phase_ = phase;
    // Hooks may add or remove hooks, so the pass runs on copies, which also keep a function alive
    // that removes itself. A hook added meanwhile waits for the next run of its phase.
    std::vector<std::pair<FrameHookHandle, std::function<void()>>> run;
    for (const auto& h : hooks_)
        if (h.phase == phase && !h.removed) run.emplace_back(h.id, h.fn);
    if (run.empty()) return;
    ++hookDepth_;
    for (auto& [id, fn] : run) {
        FrameHookHandle hid = id;
        // Checked again before each call, since an earlier hook of this pass may have removed this
        // one.
        bool live = std::any_of(hooks_.begin(), hooks_.end(), [hid](const Hook& h) { return h.id == hid && !h.removed; });
        if (!live) continue;
        try {
            fn();
        } catch (...) {
            Log::Exception(std::current_exception(), "frame hook");
        }
    }
    --hookDepth_;
    if (hookDepth_ == 0) std::erase_if(hooks_, [](const Hook& x) { return x.removed; });
}

void App::Step(float dt) { StepWith(dt, Time::realtimeSinceStartupAsDouble() + std::max(0.0f, dt)); }

void App::StepWith(double unscaledDt, double realtimeNow) {
    if (inFrame_) {
        Log::Error("App::Step was called from inside a frame; ignored");
        return;
    }
    // The exchange clears the value, so a signal is handled once. As inFrame_ is not yet set, Quit
    // tells the world at once, and this frame still runs in full.
    if (const int signal = g_quitSignal.exchange(0, std::memory_order_relaxed)) {
        Log::Info(std::string("Quitting on signal ") + (signal == SIGINT ? "SIGINT" : "SIGTERM"));
        Quit();
    }
    inFrame_ = true;
    Time::BeginFrame(unscaledDt, realtimeNow);
    world_->SetFrame(Time::frameCount());
    world_->ProcessPendingScenes();
    RunHooks(FramePhase::Input);
    world_->RunStarts();
    RunHooks(FramePhase::PreUpdate);
    world_->RunUpdates();
    RunHooks(FramePhase::Update);
    world_->routines().ResumeFrame();
    world_->RunLateUpdates();
    RunHooks(FramePhase::LateUpdate);
    RunHooks(FramePhase::Render);
    world_->routines().ResumeEndOfFrame();
    RunHooks(FramePhase::EndOfFrame);
    // Destroys wait until the EndOfFrame hooks are done; PostFrame hooks run after them.
    world_->ProcessDestroys();
    RunHooks(FramePhase::PostFrame);
    phase_ = FramePhase::Input;
    inFrame_ = false;
    if (quitRequested_ && !quitNotified_) NotifyQuit();
}

int App::Run() {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const double realtimeBase = Time::realtimeSinceStartupAsDouble();
    auto last = start;
    while (!quitRequested_) {
        const auto frameStart = Clock::now();
        double dt = std::chrono::duration<double>(frameStart - last).count();
        last = frameStart;
        dt = std::min(dt, static_cast<double>(Time::maximumDeltaTime()));
        // Real time is measured from a fixed base and not summed from dt, which is capped. With a
        // cap of 0.1 s, a stall of 2 s gives a dt of 0.1 but moves real time on by 2.
        StepWith(dt, realtimeBase + std::chrono::duration<double>(frameStart - start).count());
        if (targetFrameRate_ > 0 && !quitRequested_) {
            // Counted from the start of the frame: at 50 frames per second, 5 ms of work leaves 15
            // ms of sleep. A frame that took longer than 20 ms does not sleep, and the lost time
            // is not made up.
            auto next = frameStart + std::chrono::duration_cast<Clock::duration>(
                                         std::chrono::duration<double>(1.0 / targetFrameRate_));
            std::this_thread::sleep_until(next);
        }
    }
    if (!quitNotified_) NotifyQuit();
    return exitCode_;
}

void App::Quit() { Quit(0); }

void App::Quit(int exitCode) {
    // The first code other than 0 wins: Quit(0), Quit(3), Quit(5) exits with 3.
    if (exitCode_ == 0) exitCode_ = exitCode;
    quitRequested_ = true;
    if (!inFrame_ && !quitNotified_) NotifyQuit();
}

void App::QuitOnTerminationSignals() {
    for (int signal : {SIGTERM, SIGINT}) {
        struct sigaction old {};
        // A signal that is already ignored stays ignored, as with SIGINT for a shell's background
        // jobs.
        if (sigaction(signal, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = OnQuitSignal;
        sigemptyset(&action.sa_mask);
        // SA_RESETHAND: the next one takes the default action. SA_RESTART: a read or wait that
        // the signal interrupts goes on; the frame loop sees the request after it.
        action.sa_flags = SA_RESETHAND | SA_RESTART;
        sigaction(signal, &action, nullptr);
    }
}

void App::NotifyQuit() {
    // Set before the broadcast, so that a Quit called from a quit handler does not start another
    // one.
    quitNotified_ = true;
    world_->BroadcastQuit();
}

void App::SetPaused(bool paused) {
    if (paused_ == paused) return;
    paused_ = paused;
    world_->BroadcastPause(paused);
}

RoutineHandle App::StartRoutine(Routine r) { return world_->routines().Start(std::move(r), nullptr); }

}  // namespace Engine
