/*
 * Checks how the connectivity checker decides that the internet can be reached and how callers
 * share that decision. A loopback server plays a good probe address, a sign-in page, an error, a
 * redirect, a switchable line and a stall, and counts its hits so that the tests know how many
 * probes went out. The probe address is static, so a test sets it before asking and TearDown
 * clears it. Timers move only with the dt given to Step, while network waits are bounded by wall
 * time. A last, separate test covers the conversion to Unix seconds.
 */
#include "services/connectivity/InternetChecker.h"
#include "services/connectivity/Misc.h"

#include "engine/core/App.h"
#include "engine/net/WebRequest.h"
#include "engine/platform/DeviceInfo.h"
#include "tests/engine/net/LoopbackServer.h"
#include "tests/services/connectivity/NetTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

using NuvoraCore::Utils::InternetConnection::InternetChecker;
using ServiceTests::SettleNetwork;
using ServiceTests::StepUntil;
using TestSupport::LoopbackServer;

namespace {

class InternetCheckerTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& s = server_.server();
        s.Get("/generate_204", [this](const httplib::Request&, httplib::Response& res) {
            ++hits_;
            res.status = 204;
        });
        s.Get("/portal", [this](const httplib::Request&, httplib::Response& res) {
            ++hits_;
            res.set_content("<html>sign in</html>", "text/html");
        });
        s.Get("/missing", [this](const httplib::Request&, httplib::Response& res) {
            ++hits_;
            res.status = 404;
        });
        s.Get("/moved", [this](const httplib::Request&, httplib::Response& res) {
            ++hits_;
            res.set_redirect("/generate_204");
        });
        s.Get("/switch", [this](const httplib::Request&, httplib::Response& res) {
            ++hits_;
            if (online_) res.status = 204;
            else res.set_content("offline page", "text/html");
        });
        // Ends in a 204 on purpose: Ask waits up to 5 s, so a checker that sat out the 4 s stall
        // would report online. Only a checker that gives up sooner answers offline.
        s.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
            ++hits_;
            server_.SleepUnlessStopping(4.0);
            res.status = 204;
        });
        server_.Start();
        checker_ = InternetChecker::Instance();
        ASSERT_NE(checker_, nullptr);
    }
    // Both settings are static and outlive the fixture's App, so without this the next test would
    // inherit them.
    void TearDown() override {
        InternetChecker::Google204.clear();
        Engine::DeviceInfo::ClearReachabilityOverride();
    }

    // Asks once and steps until the answer arrives.
    std::optional<bool> Ask(const std::string& probe) {
        InternetChecker::Google204 = probe;
        std::optional<bool> answer;
        checker_->CheckConnection([&](bool online) { answer = online; });
        // Passes the checker's delay by a small margin so that the probe is sent; after that the
        // clock stands still and only wall time runs while the answer travels.
        app_.Step(InternetChecker::DelayOnInvoke + 0.01f);
        StepUntil(app_, [&] { return answer.has_value(); }, 5.0);
        return answer;
    }

    Engine::WebRequestManager& net() { return app_.Get<Engine::WebRequestManager>(); }

    // Members are destroyed in reverse order, so the server goes before the App.
    Engine::App app_;
    LoopbackServer server_;
    // Atomic because the server's handlers run on its own threads while the test thread reads and
    // sets these values.
    std::atomic<int> hits_{0};
    std::atomic<bool> online_{false};
    InternetChecker* checker_ = nullptr;
};

TEST_F(InternetCheckerTest, OnlyA204CountsAsOnline) {
    struct Case {
        std::string probe;
        bool online;
    };
    const std::vector<Case> cases = {
        {server_.url("/generate_204"), true},
        {server_.url("/portal"), false},  // a captive portal's 200
        {server_.url("/missing"), false},
        {server_.url("/moved"), false},   // a redirect is not followed to a 204
        {"http://127.0.0.1:1/generate_204", false},
        {"", false},                      // no probe address: offline, nothing sent
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.probe);
        auto answer = Ask(c.probe);
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(*answer, c.online);
        EXPECT_FALSE(checker_->checking());
    }
    // The first four cases reach the server once each. A followed redirect would make it five,
    // since /generate_204 counts its hits too.
    EXPECT_EQ(hits_, 4);
}

TEST_F(InternetCheckerTest, ReachabilityFlagDoesNotStopTheProbe) {
    // The override changes the device's flag and not the network: the loopback server still
    // answers, so the two sources can be made to disagree.
    Engine::DeviceInfo::SetReachabilityOverride(Engine::NetworkReachability::NotReachable);
    EXPECT_FALSE(InternetChecker::IsInternetAvailable());
    EXPECT_FALSE(VodoZadud::Misc::Misc::InternetAvailable());
    auto answer = Ask(server_.url("/generate_204"));
    ASSERT_TRUE(answer.has_value());
    EXPECT_TRUE(*answer);

    // A local network without internet: the free test says yes, the probe says no.
    Engine::DeviceInfo::SetReachabilityOverride(
        Engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    EXPECT_TRUE(InternetChecker::IsInternetAvailable());
    EXPECT_TRUE(VodoZadud::Misc::Misc::InternetAvailable());
    answer = Ask(server_.url("/portal"));
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(*answer);
    Engine::DeviceInfo::SetReachabilityOverride(
        Engine::NetworkReachability::ReachableViaCarrierDataNetwork);
    EXPECT_TRUE(InternetChecker::IsInternetAvailable());
}

TEST_F(InternetCheckerTest, StalledServerReadsOfflineAfterTheTimeOut) {
    auto answer = Ask(server_.url("/stall"));
    ASSERT_TRUE(answer.has_value()) << "no answer within the bounded wait";
    EXPECT_FALSE(*answer);
    // One hit also shows that the time-out did not lead to a second try.
    EXPECT_EQ(hits_, 1);
}

TEST_F(InternetCheckerTest, CallsWithinTheDelayShareOneProbe) {
    InternetChecker::Google204 = server_.url("/generate_204");
    std::vector<bool> answers;
    auto record = [&](bool online) { answers.push_back(online); };
    checker_->CheckConnection(record);
    app_.Step(0.04f);
    checker_->CheckConnection(record);
    app_.Step(0.04f);
    checker_->CheckConnection(record);
    // Nothing is sent before the delay is over.
    EXPECT_EQ(net().activeCount(), 0u);
    EXPECT_TRUE(checker_->checking());
    // That makes 0.04 + 0.04 + 0.03 = 0.11 s since the first call but only 0.03 s since the last,
    // so the delay runs from the first call and later calls do not restart it.
    app_.Step(0.03f);
    EXPECT_EQ(net().activeCount(), 1u);
    ASSERT_TRUE(StepUntil(app_, [&] { return answers.size() == 3; }));
    SettleNetwork(app_);
    EXPECT_EQ(answers, std::vector<bool>({true, true, true}));
    EXPECT_EQ(hits_, 1);
    EXPECT_FALSE(checker_->checking());
}

TEST_F(InternetCheckerTest, CallbackThatAsksAgainStartsANewProbe) {
    InternetChecker::Google204 = server_.url("/generate_204");
    std::vector<bool> answers;
    checker_->CheckConnection([&](bool first) {
        answers.push_back(first);
        // Asked while the first answer is being delivered. The request has to open a round of its
        // own; joining the finished one would leave the server at one hit instead of two.
        checker_->CheckConnection([&](bool second) { answers.push_back(second); });
    });
    app_.Step(0.11f);
    ASSERT_TRUE(StepUntil(app_, [&] { return answers.size() == 1; }));
    // Already true before the new delay has run: checking covers the wait as well as the request.
    EXPECT_TRUE(checker_->checking());
    app_.Step(0.11f);
    ASSERT_TRUE(StepUntil(app_, [&] { return answers.size() == 2; }));
    EXPECT_EQ(hits_, 2);
    EXPECT_EQ(answers, std::vector<bool>({true, true}));
}

TEST_F(InternetCheckerTest, ThrowingCallbackDoesNotKeepTheAnswerFromOthers) {
    InternetChecker::Google204 = server_.url("/generate_204");
    std::optional<bool> answer;
    // Registered ahead of the callback that records, so an exception escaping the delivery could
    // cost the second caller its answer.
    checker_->CheckConnection([](bool) { throw std::runtime_error("caller fault"); });
    checker_->CheckConnection([&](bool online) { answer = online; });
    app_.Step(0.11f);
    ASSERT_TRUE(StepUntil(app_, [&] { return answer.has_value(); }));
    EXPECT_TRUE(*answer);
}

TEST_F(InternetCheckerTest, InvokeOnConnectionProbesAtOnceThenEveryThreeSeconds) {
    InternetChecker::Google204 = server_.url("/switch");
    int first = 0, second = 0;
    checker_->InvokeOnConnection([&] { ++first; });
    EXPECT_EQ(net().activeCount(), 1u) << "the first probe goes out at once";
    // Both conditions are needed. The server counts the hit before its response has been read, so
    // hits_ alone could end the wait with the request still active.
    ASSERT_TRUE(StepUntil(app_, [&] { return hits_ == 1 && net().activeCount() == 0; }));
    app_.Step(0.0f);
    EXPECT_TRUE(checker_->waiting());

    // Joins the running wait: no probe of its own.
    checker_->InvokeOnConnection([&] { ++second; });
    // 2.9 s falls just short of the interval and the later 0.2 s brings the total to 3.1 s, which
    // brackets the 3 s wait from both sides. SettleNetwork adds nothing, as it steps with a dt of
    // zero.
    app_.Step(2.9f);
    SettleNetwork(app_);
    EXPECT_EQ(hits_, 1);
    EXPECT_EQ(net().activeCount(), 0u);

    app_.Step(0.2f);
    EXPECT_EQ(net().activeCount(), 1u) << "the second probe, 3 s after the first answer";
    SettleNetwork(app_);
    EXPECT_EQ(hits_, 2);
    // The second probe got a page with status 200, which is not a 204, so both actions must still
    // be queued.
    EXPECT_EQ(first + second, 0);

    online_ = true;
    // The clock has not moved since the second answer, so this step covers the full interval and
    // the third probe meets the 204.
    app_.Step(3.0f);
    ASSERT_TRUE(StepUntil(app_, [&] { return first == 1; }));
    EXPECT_EQ(second, 1);
    EXPECT_EQ(hits_, 3);
    EXPECT_FALSE(checker_->waiting());

    // Nothing more happens later.
    for (int i = 0; i < 3; ++i) {
        app_.Step(3.1f);
        SettleNetwork(app_);
    }
    EXPECT_EQ(hits_, 3);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

TEST_F(InternetCheckerTest, DisabledCheckerKeepsQueuedActionsForLater) {
    InternetChecker::Google204 = server_.url("/generate_204");
    int ran = 0;
    checker_->SetEnabled(false);
    checker_->InvokeOnConnection([&] { ++ran; });
    // Longer than the 3 s interval, so neither an immediate probe nor a repeated one can have gone
    // out while the checker was disabled.
    app_.Step(3.5f);
    SettleNetwork(app_);
    EXPECT_EQ(hits_, 0);
    EXPECT_EQ(ran, 0);

    checker_->SetEnabled(true);
    int later = 0;
    checker_->InvokeOnConnection([&] { ++later; });
    ASSERT_TRUE(StepUntil(app_, [&] { return ran == 1 && later == 1; }));
    // A single probe serves both the action kept from the disabled period and the one added after
    // it.
    EXPECT_EQ(hits_, 1);
}

// The object's name is built from two underscores, the dotted type name and a suffix, and its
// scene is the one kept across scene loads.
TEST(InternetCheckerSingleton, OneCheckerOnAnObjectThatSurvivesSceneLoads) {
    Engine::App app;
    InternetChecker* a = InternetChecker::Instance();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(InternetChecker::Instance(), a);
    EXPECT_EQ(a->gameObject()->name(),
              "__NuvoraCore.Utils.InternetConnection.InternetChecker (Singleton)");
    EXPECT_EQ(a->gameObject()->scene().name(), "DontDestroyOnLoad");
}

TEST(MiscUnixTime, WholeSecondsTruncatedTowardZero) {
    using namespace std::chrono;
    struct Case {
        system_clock::duration sinceEpoch;
        std::int32_t expected;
    };
    // Fractions are dropped toward zero, so -1500 ms gives -1 where rounding down would give -2.
    // Values outside the 32-bit range stop at its ends: 2147483648 is one too many and yields
    // 2147483647, and -2147483649 yields the minimum. That minimum is written as a subtraction
    // because 2147483648 does not fit an int literal.
    const std::vector<Case> cases = {
        {seconds(0), 0},
        {milliseconds(1999), 1},
        {milliseconds(-1500), -1},
        {seconds(946684800), 946684800},       // 2000-01-01 00:00 UTC
        {seconds(2147483647), 2147483647},
        {seconds(2147483648LL), 2147483647},   // past 2038: the range's end, not a wrap
        {seconds(-2147483649LL), -2147483647 - 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VodoZadud::Misc::Misc::UnixTime(system_clock::time_point(c.sinceEpoch)),
                  c.expected)
            << duration_cast<milliseconds>(c.sinceEpoch).count();
    }
}

} // namespace
