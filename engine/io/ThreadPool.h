#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/io/CancelToken.h"

namespace Engine {

// Fixed number of worker threads taking work items from one queue. Work items report back
// to the main thread through plain flags or MainThreadQueue. An exception escaping a work
// item is logged. Shutdown (also by the destructor) runs the queued items to the end and
// joins the workers.
class ThreadPool {
public:
    explicit ThreadPool(std::size_t workers = DefaultWorkerCount());
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // False (and the item is dropped) once shutdown has begun.
    bool Enqueue(std::function<void()> work);

    // Like Enqueue, with the result (or exception) through a future. After shutdown the
    // future holds a std::runtime_error.
    template <class F>
    auto Submit(F&& f) -> std::future<std::invoke_result_t<std::decay_t<F>>> {
        using R = std::invoke_result_t<std::decay_t<F>>;
        auto task = std::make_shared<std::packaged_task<R()>>(std::forward<F>(f));
        std::future<R> fut = task->get_future();
        if (!Enqueue([task] { (*task)(); })) {
            std::promise<R> p;
            p.set_exception(std::make_exception_ptr(std::runtime_error("thread pool is shut down")));
            return p.get_future();
        }
        return fut;
    }

    // Runs work on the pool, then done(result) on the main thread through the main-thread
    // queue. Neither runs once the token is cancelled (work is skipped if it has not started;
    // a finished result is dropped). False, and nothing runs, once shutdown has begun.
    template <class R>
    bool RunJob(CancelToken token, std::function<R()> work, std::function<void(R)> done) {
        return Enqueue([token, work = std::move(work), done = std::move(done)]() mutable {
            if (token.cancelled()) return;
            auto result = std::make_shared<R>(work());
            if (token.cancelled()) return;
            PostToMainThread([token, result, done = std::move(done)] {
                if (!token.cancelled()) done(std::move(*result));
            });
        });
    }

    void Shutdown();
    std::size_t workerCount() const { return threads_.size(); }
    // Items waiting for a worker.
    std::size_t pending() const;
    // Blocks until the queue is empty and no item is running.
    void WaitIdle();

    // Hardware threads, at least 2 and at most 4.
    static std::size_t DefaultWorkerCount();
    // A process-wide pool, created on first use.
    static ThreadPool& Shared();

private:
    void WorkerLoop();
    static void PostToMainThread(std::function<void()> fn);

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> queue_;
    std::vector<std::thread> threads_;
    std::size_t busy_ = 0;
    bool stopping_ = false;
};

}  // namespace Engine
