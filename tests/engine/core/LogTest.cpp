/*
 * Sends lines through Log and checks what arrives in LogCapture objects, in added sinks and on
 * stderr. Captures and sinks receive lines side by side, so one listener does not hide a line from
 * another, and each collects only while it exists or is registered.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/LogCapture.h"

using namespace Engine;

TEST(Log, CaptureCollectsLinesWithLevels) {
    LogCapture cap;
    Log::Info("hello");
    Log::Warning("careful");
    Log::Error("Unknown component: x");
    Log::Exception(std::runtime_error("bad"));
    auto lines = cap.lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].level, LogLevel::Info);
    EXPECT_EQ(lines[2].text, "Unknown component: x");
    EXPECT_EQ(lines[3].level, LogLevel::Exception);
    // The logged text joins the exception's type name and its message.
    EXPECT_NE(lines[3].text.find("std::runtime_error: bad"), std::string::npos);
    EXPECT_TRUE(cap.Contains("component", LogLevel::Error));
    EXPECT_FALSE(cap.Contains("component", LogLevel::Info));
    cap.Clear();
    EXPECT_TRUE(cap.lines().empty());
}

TEST(Log, SinksAndNestedCaptures) {
    std::vector<std::string> seen;
    // The text arrives as a view, so the sink copies it into a string before keeping it.
    auto h = Log::AddSink([&](LogLevel l, std::string_view t) { seen.push_back(std::string(ToString(l)) + ":" + std::string(t)); });
    LogCapture outer;
    {
        LogCapture inner;
        Log::Warning("one");
        EXPECT_EQ(inner.Count(LogLevel::Warning), 1u);
    }
    Log::Warning("two");
    Log::RemoveSink(h);
    Log::Warning("three");
    EXPECT_EQ(seen, (std::vector<std::string>{"Warning:one", "Warning:two"}));
    // The outer capture also saw "one", logged while the inner one was active, and "three", logged
    // after the sink was removed.
    EXPECT_EQ(outer.Count(LogLevel::Warning), 3u);
}

TEST(Log, ThreadsMayLog) {
    LogCapture cap;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            // Four threads log 100 lines each, so anything other than 400 means that lines were
            // lost or damaged.
            for (int i = 0; i < 100; ++i) Log::Info("worker line");
        });
    // All writers must have finished before the lines are counted.
    for (auto& t : threads) t.join();
    EXPECT_EQ(cap.Count("worker line"), 400u);
}

TEST(Log, DebugLinesReachTheSinksButNotStderr) {
    std::vector<std::string> seen;
    auto h = Log::AddSink([&](LogLevel l, std::string_view t) { seen.push_back(std::string(ToString(l)) + ":" + std::string(t)); });
    // Redirects stderr until GetCapturedStderr, so both lines must be logged in between.
    testing::internal::CaptureStderr();
    Log::Debug("library chatter");
    Log::Info("ours");
    const std::string err = testing::internal::GetCapturedStderr();
    Log::RemoveSink(h);
    EXPECT_EQ(seen, (std::vector<std::string>{"Debug:library chatter", "Info:ours"}));
    // An exact comparison: it fixes the level prefix and the newline and proves that the debug
    // line is absent.
    EXPECT_EQ(err, "[Info] ours\n");
}
