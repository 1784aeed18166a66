/*
 * Checks that work handed to MainThreadQueue from any thread waits for App::Step and then runs on
 * the main thread, between the Input and Update phases. A ThreadPool provides the other threads,
 * and WaitIdle makes sure that their posting is over before the test looks at the queue. The
 * queue's contents belong to the current App and end with it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/core/App.h"
#include "engine/core/LogCapture.h"
#include "engine/io/MainThreadQueue.h"
#include "engine/io/ThreadPool.h"

using namespace Engine;

TEST(MainThreadQueue, WorkFromThreadsRunsOnTheMainThreadDuringAFrame) {
    App app;
    const auto mainId = std::this_thread::get_id();
    std::vector<int> ran;  // touched on the main thread only
    bool allOnMain = true;
    {
        ThreadPool pool(4);
        for (int i = 0; i < 40; ++i)
            pool.Enqueue([&, i] {
                // The number is copied because the loop moves on. The rest may be captured by
                // reference, since the items run in the Step below while those locals still exist.
                MainThreadQueue::Run([&, i] {
                    ran.push_back(i);
                    if (std::this_thread::get_id() != mainId) allOnMain = false;
                });
            });
        pool.WaitIdle();
    }
    EXPECT_TRUE(ran.empty());
    std::vector<std::string> order;
    // Each hook notes how many items have run by its phase, which places the draining between the
    // two.
    app.AddFrameHook(FramePhase::Input, [&] { order.push_back("input:" + std::to_string(ran.size())); });
    app.AddFrameHook(FramePhase::Update, [&] { order.push_back("update:" + std::to_string(ran.size())); });
    app.Step(0.1f);
    EXPECT_EQ(ran.size(), 40u);
    EXPECT_TRUE(allOnMain);
    EXPECT_EQ(order, (std::vector<std::string>{"input:0", "update:40"}));  // drained in PreUpdate
}

TEST(MainThreadQueue, ItemsPostedWhileDrainingWaitForTheNextFrame) {
    App app;
    LogCapture cap;
    int first = 0, second = 0;
    // The inner item is queued before the throw and must survive it. The exception is logged and
    // does not leave Step. If new items ran in the same pass, one that queues itself again would
    // never let the frame end.
    MainThreadQueue::Run([&] {
        ++first;
        MainThreadQueue::Run([&] { ++second; });
        throw std::runtime_error("item failed");
    });
    app.Step(0.1f);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    EXPECT_TRUE(cap.Contains("item failed", LogLevel::Exception));
    app.Step(0.1f);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(MainThreadQueue::Instance().pending(), 0u);
}

// Each App has its own queue: an item queued under one App, from the main thread or from a
// worker, never runs under the next; one posted while there is no App is dropped.
TEST(MainThreadQueue, ItemsOfOneAppNeverRunUnderTheNext) {
    // The counter is shared by copies of the lambda, so a leftover item would keep it alive, and
    // atomic in case one ran on a worker.
    auto ran = std::make_shared<std::atomic<int>>(0);
    auto countRun = [ran] { ++*ran; };
    {
        App first;
        MainThreadQueue::Run(countRun);
        ThreadPool pool(1);
        pool.Enqueue([&] { MainThreadQueue::Run(countRun); });
        pool.WaitIdle();
        EXPECT_EQ(MainThreadQueue::Instance().pending(), 2u);
    }
    MainThreadQueue::Run(countRun);
    App second;
    EXPECT_EQ(MainThreadQueue::Instance().pending(), 0u);
    // Two steps, so that an item held back for one frame would show as well.
    second.Step(0.1f);
    second.Step(0.1f);
    EXPECT_EQ(ran->load(), 0);
    // Shows that this queue does run items, so the zero above means that the old ones are gone.
    MainThreadQueue::Run(countRun);
    second.Step(0.1f);
    EXPECT_EQ(ran->load(), 1);
}
