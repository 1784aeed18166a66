/*
 * Runs queued functions on a fixed set of threads. Enqueue appends under mutex_ and signals wake_;
 * a worker in WorkerLoop takes the oldest item and runs it with the lock released, counted in
 * busy_ meanwhile. Shutdown raises stopping_, and workers leave only once the queue is empty.
 */
#include "engine/io/ThreadPool.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/io/MainThreadQueue.h"

namespace Engine {

std::size_t ThreadPool::DefaultWorkerCount() {
    unsigned hw = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0 when the count is unknown, which is read as 2. One core
    // still gives 2 workers, sixteen give 4.
    return std::clamp<std::size_t>(hw == 0 ? 2 : hw, 2, 4);
}

ThreadPool& ThreadPool::Shared() {
    static ThreadPool pool;
    return pool;
}

// Job completions all go through here, so where the main-thread queue lives is one line.
void ThreadPool::PostToMainThread(std::function<void()> fn) { MainThreadQueue::Run(std::move(fn)); }

ThreadPool::ThreadPool(std::size_t workers) {
    workers = std::max<std::size_t>(workers, 1);
    threads_.reserve(workers);
    for (std::size_t i = 0; i < workers; ++i) threads_.emplace_back([this] { WorkerLoop(); });
}

ThreadPool::~ThreadPool() { Shutdown(); }

bool ThreadPool::Enqueue(std::function<void()> work) {
    if (!work) return false;
    {
        std::lock_guard lock(mutex_);
        // Tested under the lock that Shutdown takes to set stopping_, so an accepted item is in
        // the queue before workers can decide to leave.
        if (stopping_) return false;
        queue_.push_back(std::move(work));
    }
    wake_.notify_one();
    return true;
}

void ThreadPool::Shutdown() {
    {
        std::lock_guard lock(mutex_);
        if (stopping_ && threads_.empty()) return;
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) {
        if (t.joinable()) {
            if (t.get_id() == std::this_thread::get_id()) t.detach();  // a work item shutting its own pool down
            else t.join();
        }
    }
    threads_.clear();
}

std::size_t ThreadPool::pending() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

// Must not be called from a work item of this pool: that item's own share of busy_ would keep the
// condition false.
void ThreadPool::WaitIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return queue_.empty() && busy_ == 0; });
}

void ThreadPool::WorkerLoop() {
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return;  // stopping and nothing left
            work = std::move(queue_.front());
            queue_.pop_front();
            // Counted in the same locked step as the pop, otherwise WaitIdle could see an empty
            // queue while the item is still to run.
            ++busy_;
        }
        try {
            work();
        } catch (...) {
            Log::Exception(std::current_exception(), "thread pool work item");
        }
        {
            std::lock_guard lock(mutex_);
            --busy_;
            if (queue_.empty() && busy_ == 0) idle_.notify_all();
        }
    }
}

}  // namespace Engine
