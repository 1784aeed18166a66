/*
 * Checks that a screenshot is handed to the platform's share bridge about a second after the
 * request, together with the translated message. A fake bridge records the calls, and time passes
 * only when Run steps the App, so the wait is tested without real delays.
 */
#include "foundation/platform/ShareImage.h"

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/LogCapture.h"
#include "engine/io/Files.h"
#include "engine/platform/AndroidBridge.h"
#include "engine/platform/Localization.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace Engine;

namespace {

class ShareImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "pb-share-XXXXXX").string();
        dir_ = mkdtemp(tmpl.data());
        fake_ = std::make_shared<FakeShareBridge>();
        AndroidBridge::SetShare(fake_);
        share_ = GameObject::Create("Share")->AddComponent<VodoZadud::ShareImage>();
    }
    void TearDown() override {
        // The bridge is global, so the desktop one is put back and later tests do not reach this
        // fake.
        AndroidBridge::UseDesktop();
        std::filesystem::remove_all(dir_);
    }
    // Rounds up to whole steps of 0.1 s: Run(0.85f) makes nine of them, 0.9 s in all, which is
    // still short of the one second wait.
    void Run(float seconds) {
        for (float t = 0; t < seconds; t += 0.1f)
            app_.Step(0.1f);
    }

    App app_;
    std::string dir_;
    std::shared_ptr<FakeShareBridge> fake_;
    VodoZadud::ShareImage* share_ = nullptr;
};

TEST_F(ShareImageTest, SharesTheScreenshotOneSecondLaterWithTheTranslatedText) {
    std::string shot = dir_ + "/screenshot.jpg";
    Files::WriteAtomic(shot, std::string_view("jpeg"));
    share_->ShareScreenshotWithText(shot);
    Run(0.85f);
    EXPECT_TRUE(fake_->calls.empty());
    Run(0.3f);
    ASSERT_EQ(fake_->calls.size(), 1u);
    EXPECT_EQ(fake_->calls[0].imagePath, shot);
    EXPECT_EQ(fake_->calls[0].text, Localization::Instance().Translate("share_message", ""));
    EXPECT_FALSE(fake_->calls[0].text.empty());
    EXPECT_EQ(fake_->calls[0].subject, "");
}

// The file is looked for when the wait ends and not when the call is made, which leaves time for a
// screenshot still being written.
TEST_F(ShareImageTest, FileWrittenDuringTheWaitIsShared) {
    std::string shot = dir_ + "/late.jpg";
    share_->ShareScreenshotWithText(shot);
    Run(0.5f);
    Files::WriteAtomic(shot, std::string_view("jpeg"));
    Run(0.7f);
    EXPECT_EQ(fake_->calls.size(), 1u);
}

// Without a file the request ends quietly, with neither a warning nor an error.
TEST_F(ShareImageTest, MissingFileSharesAndReportsNothing) {
    LogCapture log;
    share_->ShareScreenshotWithText(dir_ + "/never.jpg");
    Run(2.0f);
    EXPECT_TRUE(fake_->calls.empty());
    EXPECT_EQ(log.Count(LogLevel::Warning) + log.Count(LogLevel::Error), 0u);
}

// The static call reaches the bridge at once, with no App step, and the recorded call has the
// other three arguments.
TEST_F(ShareImageTest, StaticShareIgnoresTheUrl) {
    VodoZadud::ShareImage::Share("text", "/img.png", "https://example.com", "subject");
    ASSERT_EQ(fake_->calls.size(), 1u);
    EXPECT_EQ(fake_->calls[0].text, "text");
    EXPECT_EQ(fake_->calls[0].imagePath, "/img.png");
    EXPECT_EQ(fake_->calls[0].subject, "subject");
    EXPECT_EQ(VodoZadud::ShareImage::hasCameraAccessStatus(), 1);
}

} // namespace
