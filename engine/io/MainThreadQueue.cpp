#include "engine/io/MainThreadQueue.h"

#include <utility>

#include "engine/core/App.h"
#include "engine/core/Log.h"

namespace Engine {

namespace {

// Every App drains the shared queue once per frame.
const bool g_installed = [] {
    App::RegisterSystem("main-thread-queue", [](App& app) {
        app.AddFrameHook(FramePhase::PreUpdate, [] { MainThreadQueue::Instance().Drain(); });
    });
    return true;
}();

}  // namespace

MainThreadQueue& MainThreadQueue::Instance() {
    (void)g_installed;
    static auto* q = new MainThreadQueue();  // outlives worker threads that post late
    return *q;
}

void MainThreadQueue::Post(std::function<void()> fn) {
    if (!fn) return;
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(fn));
}

std::size_t MainThreadQueue::Drain() {
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(mutex_);
        batch.swap(queue_);
    }
    for (auto& fn : batch) {
        try {
            fn();
        } catch (...) {
            Log::Exception(std::current_exception(), "main-thread work item");
        }
    }
    return batch.size();
}

std::size_t MainThreadQueue::pending() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

}  // namespace Engine
