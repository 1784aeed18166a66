/*
 * Exercises the worker pool from the thread that owns it: jobs go in through Enqueue or Submit,
 * run on workers, and report back through atomics captured by reference or through futures. The
 * Enqueue tests wait with WaitIdle or a joined Shutdown before reading those atomics.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "engine/core/LogCapture.h"
#include "engine/io/ThreadPool.h"

using namespace Engine;

TEST(ThreadPool, RunsEveryItemOnWorkers) {
    ThreadPool pool(3);
    EXPECT_EQ(pool.workerCount(), 3u);
    // Atomic because the jobs update these from up to three workers at once.
    std::atomic<int> sum{0};
    std::atomic<bool> onCaller{false};
    const auto caller = std::this_thread::get_id();
    for (int i = 1; i <= 100; ++i)
        pool.Enqueue([&, i] {
            sum += i;
            if (std::this_thread::get_id() == caller) onCaller = true;
        });
    // Must come before the reads: the jobs hold references to these locals. 1 + 2 + ... + 100 =
    // 5050.
    pool.WaitIdle();
    EXPECT_EQ(sum.load(), 5050);
    EXPECT_FALSE(onCaller.load());
    EXPECT_EQ(pool.pending(), 0u);
}

TEST(ThreadPool, SubmitGivesResultOrException) {
    ThreadPool pool(2);
    auto ok = pool.Submit([] { return 6 * 7; });
    auto bad = pool.Submit([]() -> int { throw std::runtime_error("work failed"); });
    EXPECT_EQ(ok.get(), 42);
    EXPECT_THROW(bad.get(), std::runtime_error);
}

TEST(ThreadPool, EscapedExceptionIsLoggedAndTheWorkerGoesOn) {
    LogCapture cap;
    ThreadPool pool(1);
    std::atomic<int> after{0};
    // With one worker, the second job can run only if the thread that met the exception survives
    // it.
    pool.Enqueue([] { throw std::logic_error("escaped"); });
    pool.Enqueue([&] { ++after; });
    pool.WaitIdle();
    EXPECT_EQ(after.load(), 1);
    EXPECT_TRUE(cap.Contains("escaped", LogLevel::Exception));
}

TEST(ThreadPool, ShutdownFinishesQueuedWorkAndRefusesMore) {
    std::atomic<int> done{0};
    ThreadPool pool(1);
    std::atomic<bool> release{false};
    // Occupies the only worker, so the five jobs below are still queued when Shutdown begins.
    pool.Enqueue([&] {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ++done;
    });
    for (int i = 0; i < 5; ++i) pool.Enqueue([&] { ++done; });
    std::thread stopper([&] { pool.Shutdown(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(pool.Enqueue([&] { done += 100; }));  // shutdown has begun
    release = true;
    stopper.join();
    // The held job plus the five queued ones; an accepted late job would have made it 106.
    EXPECT_EQ(done.load(), 6);
    EXPECT_EQ(pool.workerCount(), 0u);
    // After shutdown Submit still hands back a future, and the refusal shows up in get().
    auto late = pool.Submit([] { return 1; });
    EXPECT_THROW(late.get(), std::runtime_error);
}

TEST(ThreadPool, SharedPoolExists) {
    EXPECT_GE(ThreadPool::Shared().workerCount(), 2u);
    EXPECT_LE(ThreadPool::Shared().workerCount(), 4u);
    EXPECT_EQ(ThreadPool::Shared().Submit([] { return 3; }).get(), 3);
}
