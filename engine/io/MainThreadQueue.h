#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace Engine {

// Work posted from any thread and run on the main thread. Every App drains the shared queue
// once per frame in its PreUpdate phase; an exception from an item is logged.
class MainThreadQueue {
public:
    MainThreadQueue() = default;
    MainThreadQueue(const MainThreadQueue&) = delete;
    MainThreadQueue& operator=(const MainThreadQueue&) = delete;

    static MainThreadQueue& Instance();
    // Shorthand for Instance().Post(fn).
    static void Run(std::function<void()> fn) { Instance().Post(std::move(fn)); }

    void Post(std::function<void()> fn);
    // Runs the items queued so far, in order (main thread only). Items posted while draining
    // wait for the next drain. Returns how many ran.
    std::size_t Drain();
    std::size_t pending() const;

private:
    mutable std::mutex mutex_;
    std::deque<std::function<void()>> queue_;
};

}  // namespace Engine
