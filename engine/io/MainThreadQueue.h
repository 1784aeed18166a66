#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace Engine {

// Work posted from any thread and run on the main thread. Each App has its own queue (an App
// system, made when the App is) and drains it once per frame in its PreUpdate phase; an
// exception from an item is logged. What is still queued when the App goes away is dropped,
// and so is what is posted after that, so no item outlives the App it was posted under.
class MainThreadQueue {
public:
    MainThreadQueue();
    ~MainThreadQueue();
    MainThreadQueue(const MainThreadQueue&) = delete;
    MainThreadQueue& operator=(const MainThreadQueue&) = delete;

    // The current App's queue (main thread); throws std::logic_error without an App.
    static MainThreadQueue& Instance();
    // Posts to the current App's queue from any thread; dropped when there is none.
    static void Run(std::function<void()> fn);

    void Post(std::function<void()> fn);
    // Runs the items queued so far, in order (main thread only). Items posted while draining
    // wait for the next drain. Returns how many ran.
    std::size_t Drain();
    std::size_t pending() const;

    // Shared with the threads that post, which may hold it past the App.
    struct Inbox {
        std::mutex mutex;
        std::deque<std::function<void()>> items;
        bool closed = false;
    };

private:
    std::shared_ptr<Inbox> inbox_ = std::make_shared<Inbox>();
    std::shared_ptr<Inbox> previous_;
};

}  // namespace Engine
