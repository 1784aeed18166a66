/*
 * Checks which links are handed to the desktop opener and how. The fixture swaps the process
 * launcher for a recorder, so OpenURL runs its checks and builds its argument list without
 * starting anything. The last test leaves the fixture out and starts real processes.
 */
#include "engine/platform/UrlOpener.h"

#include "engine/core/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Engine::UrlOpener;

namespace {

class UrlOpenerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The lambda keeps a pointer to this fixture, so TearDown has to take it out before the
        // fixture is destroyed. It reads spawnResult_ at call time, which lets a test change the
        // result later.
        UrlOpener::SetSpawner([this](const std::vector<std::string>& argv) {
            calls_.push_back(argv);
            return spawnResult_;
        });
    }
    void TearDown() override { UrlOpener::ResetSpawner(); }

    std::vector<std::vector<std::string>> calls_;
    bool spawnResult_ = true;
};

TEST_F(UrlOpenerTest, OpensWebAndMailLinksAsOneArgument) {
    const std::vector<std::string> urls = {"http://example.com/", "https://example.com/a?b=c&d=e;$(reboot)`x`",
          "HTTPS://Example.com/page", "mailto:parents@example.com?subject=Hi there&body=a b",
          "https://example.com/it's \"quoted\" | cat"};
    for (const std::string& url : urls) {
        calls_.clear();
        EXPECT_TRUE(UrlOpener::OpenURL(url)) << url;
        ASSERT_EQ(calls_.size(), 1u) << url;
        EXPECT_EQ(calls_[0], (std::vector<std::string>{"xdg-open", url}));
    }
}

TEST_F(UrlOpenerTest, RefusesEveryOtherSchemeAndLogs) {
    // The explicit length 21 takes the 20 characters of the address plus the NUL after them; a
    // plain literal would end before the NUL and be an acceptable link.
    const std::vector<std::string> urls = {"file:///etc/passwd", "javascript:alert(1)", "ftp://example.com/x", "intent://scan/",
          "market://details?id=x", "sms:123", "", "example.com", "-oProxyCommand=x",
          "http:/example.com", "http://", "mailto:", "https://example.com/\nsecond",
          std::string("https://example.com/\0x", 21), "ht tp://x", "sendEvent://open"};
    for (const std::string& url : urls) {
        Engine::LogCapture log;
        EXPECT_FALSE(UrlOpener::OpenURL(url)) << url;
        EXPECT_FALSE(UrlOpener::IsAllowed(url)) << url;
        // One warning after both calls means that OpenURL logs the refusal and IsAllowed stays
        // silent.
        EXPECT_EQ(log.Count("Refused to open a link", Engine::LogLevel::Warning), 1u) << url;
    }
    EXPECT_TRUE(calls_.empty());
}

TEST_F(UrlOpenerTest, RefusalLogNamesTheSchemeOnly) {
    Engine::LogCapture log;
    UrlOpener::OpenURL("file:///home/user/secret-token-123");
    EXPECT_TRUE(log.Contains("\"file\""));
    EXPECT_FALSE(log.Contains("secret-token-123"));
}

TEST_F(UrlOpenerTest, SpawnFailureIsReported) {
    spawnResult_ = false;
    Engine::LogCapture log;
    EXPECT_FALSE(UrlOpener::OpenURL("https://example.com/"));
    EXPECT_TRUE(log.Contains("xdg-open", Engine::LogLevel::Error));
}

TEST(UrlOpenerSpawn, StartsARealProgramWithoutAShell) {
    Engine::LogCapture log;
    EXPECT_TRUE(UrlOpener::SpawnProcess({"true", "; echo not a shell"}));
    // A program that cannot be found must come back as false to the caller.
    EXPECT_FALSE(UrlOpener::SpawnProcess({"pb-no-such-program-anywhere"}));
    EXPECT_FALSE(UrlOpener::SpawnProcess({}));
}

} // namespace
