/*
 * Drives the signal registry through its public calls: a test fetches a signal by type, attaches
 * lambdas, dispatches and checks what ran and in which order. The lambdas hold references to
 * locals of the test body, while the signals live in static storage behind the hub. The reset
 * after each test therefore separates the cases and must drop the listeners.
 */
#include "engine/platform/SignalHub.h"

#include "engine/core/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Engine::SignalHandle;
using Engine::SignalHub;

namespace {

struct FlagSignal : Engine::Signal<bool> {};
// Carries the same bool as FlagSignal, so the first test shows that the type picks the signal, not
// the argument list.
struct OtherFlagSignal : Engine::Signal<bool> {};
struct NameSignal : Engine::Signal<const std::string&> {};
struct BareSignal : Engine::Signal<> {};

class SignalHubTest : public ::testing::Test {
protected:
    void TearDown() override { SignalHub::Reset(); }
};

TEST_F(SignalHubTest, DispatchReachesListenersOfThatTypeOnly) {
    std::vector<std::string> seen;
    SignalHub::Get<FlagSignal>().AddListener([&](bool v) { seen.push_back(v ? "flag:1" : "flag:0"); });
    SignalHub::Get<OtherFlagSignal>().AddListener([&](bool) { seen.push_back("other"); });
    SignalHub::Get<NameSignal>().AddListener([&](const std::string& s) { seen.push_back(s); });
    SignalHub::Get<BareSignal>().AddListener([&] { seen.push_back("bare"); });

    SignalHub::Get<FlagSignal>().Dispatch(true);
    SignalHub::Get<NameSignal>().Dispatch("page-3");
    SignalHub::Get<BareSignal>().Dispatch();
    SignalHub::Get<FlagSignal>().Dispatch(false);
    EXPECT_EQ(seen, (std::vector<std::string>{"flag:1", "page-3", "bare", "flag:0"}));
    EXPECT_EQ(&SignalHub::Get<FlagSignal>(), &SignalHub::Get<FlagSignal>());
}

TEST_F(SignalHubTest, RemoveListener) {
    int a = 0, b = 0;
    auto& s = SignalHub::Get<FlagSignal>();
    SignalHandle ha = s.AddListener([&](bool) { ++a; });
    s.AddListener([&](bool) { ++b; });
    s.Dispatch(true);
    EXPECT_TRUE(s.RemoveListener(ha));
    EXPECT_FALSE(s.RemoveListener(ha));
    s.Dispatch(true);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(s.listenerCount(), 1u);
}

TEST_F(SignalHubTest, AddAndRemoveDuringDispatch) {
    auto& s = SignalHub::Get<FlagSignal>();
    std::vector<std::string> order;
    // Both handles are captured by reference because they get their values after the lambdas are
    // built. Zero means "not added yet", which relies on real handles being non-zero.
    SignalHandle second = 0, late = 0;
    s.AddListener([&](bool) {
        order.push_back("first");
        s.RemoveListener(second); // not called in this dispatch any more
        // Without this guard the second dispatch would add another "late" listener.
        if (!late)
            late = s.AddListener([&](bool) { order.push_back("late"); });
    });
    second = s.AddListener([&](bool) { order.push_back("second"); });
    SignalHandle self = 0;
    self = s.AddListener([&](bool) {
        order.push_back("self");
        s.RemoveListener(self); // a listener may remove itself
    });

    s.Dispatch(true);
    EXPECT_EQ(order, (std::vector<std::string>{"first", "self"}));
    order.clear();
    // "first" now passes a handle that is already gone, which must be harmless.
    s.Dispatch(true);
    EXPECT_EQ(order, (std::vector<std::string>{"first", "late"}));
}

TEST_F(SignalHubTest, ThrowingListenerIsLoggedAndOthersStillRun) {
    auto& s = SignalHub::Get<NameSignal>();
    int after = 0;
    s.AddListener([](const std::string&) { throw std::runtime_error("listener broke"); });
    s.AddListener([&](const std::string&) { ++after; });
    // Must exist before the dispatch, since the message is logged during it.
    Engine::LogCapture log;
    s.Dispatch("x");
    EXPECT_EQ(after, 1);
    EXPECT_TRUE(log.Contains("listener broke", Engine::LogLevel::Exception));
}

TEST_F(SignalHubTest, DispatchWithoutListenersDoesNothing) {
    SignalHub::Get<BareSignal>().Dispatch();
    EXPECT_EQ(SignalHub::Get<BareSignal>().listenerCount(), 0u);
}

} // namespace
