/*
 * Checks ZipUtil's packing and unpacking, its error handling and the lifetime of its handles.
 * Unzip may run on a worker thread; its progress is sent as messages to the object named in
 * progressReceiver and arrives at the next App step. The shared handle and the receiver name are
 * static, so tests that depend on them set them first.
 */
#include "foundation/platform/ZipUtil.h"

#include "engine/core/App.h"
#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Messages.h"
#include "engine/io/Files.h"
#include "engine/io/Zip.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <thread>

using namespace Engine;

namespace {

class ProgressSink : public Behaviour {
public:
    std::vector<std::string> messages;
    void UnzipProgressCallback(const std::string& m) { messages.push_back(m); }
};
// Registers the method while static objects are initialized, before any test runs, so that
// messages can find it by name. Only this side effect matters; the value is not read.
[[maybe_unused]] const bool registered =
    Messages::Register<ProgressSink>("UnzipProgressCallback", &ProgressSink::UnzipProgressCallback);

class ZipUtilTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "pb-ziputil-XXXXXX").string();
        dir_ = mkdtemp(tmpl.data());
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string dir_;
};

TEST_F(ZipUtilTest, PrepareTwiceMakesOneHandle) {
    // Drops any handle an earlier test left, so the count below starts without one.
    ZipUtil::zipper.reset();
    int before = ZipUtil::Zipper::liveCount();
    ZipUtil::Prepare();
    auto first = ZipUtil::zipper;
    ZipUtil::Prepare();
    EXPECT_EQ(ZipUtil::zipper, first);
    EXPECT_EQ(ZipUtil::Zipper::liveCount(), before + 1);
}

TEST_F(ZipUtilTest, UnzipOnAWorkerReportsProgressMessagesOnTheMainThread) {
    Files::WriteAtomic(dir_ + "/in/a.txt", std::string(20000, 'a'));
    Files::WriteAtomic(dir_ + "/in/b/c.txt", std::string(20000, 'c'));
    ZipUtil::Zip(dir_ + "/book.zip", {dir_ + "/in/a.txt", dir_ + "/in/b"});

    App app;
    ZipUtil::progressReceiver = "ZipProgress";
    auto* sink = GameObject::Create("ZipProgress")->AddComponent<ProgressSink>();
    // Messages have the form path, bar, percent. With a bar in the path as well, a receiver has to
    // split at the last one.
    const std::string out = dir_ + "/out|with-bar";
    ZipUtil::Prepare();
    std::thread worker([&] { ZipUtil::Unzip(dir_ + "/book.zip", out); });
    worker.join();
    EXPECT_EQ(Files::ReadAllText(out + "/b/c.txt").value_or(""), std::string(20000, 'c'));
    EXPECT_TRUE(sink->messages.empty()); // delivered in the next frame
    app.Step(0.016f);
    ASSERT_FALSE(sink->messages.empty());
    EXPECT_EQ(sink->messages.back(), out + "|100");
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    for (const auto& m : sink->messages)
        EXPECT_EQ(m.rfind(out + "|", 0), 0u) << m;
    // Sets the static receiver name again, so that later tests do not send to this sink's object.
    ZipUtil::progressReceiver = "AssetsManager";
}

// Both a file that is no archive and a missing one must reach the caller as an exception.
TEST_F(ZipUtilTest, UnzipFailuresAreThrown) {
    Files::WriteAtomic(dir_ + "/bad.zip", std::string_view("not a zip"));
    EXPECT_THROW(ZipUtil::Unzip(dir_ + "/bad.zip", dir_ + "/out"), std::runtime_error);
    EXPECT_THROW(ZipUtil::Unzip(dir_ + "/missing.zip", dir_ + "/out"), std::runtime_error);
}

TEST_F(ZipUtilTest, ZipFailureReleasesItsHandleAndIsPassedOn) {
    // Counts handles instead of expecting zero, because the shared one from Prepare may still be
    // alive.
    int before = ZipUtil::Zipper::liveCount();
    EXPECT_THROW(ZipUtil::Zip(dir_ + "/x.zip", {dir_ + "/does-not-exist.png"}), std::runtime_error);
    EXPECT_EQ(ZipUtil::Zipper::liveCount(), before);
    Files::WriteAtomic(dir_ + "/p.png", std::string_view("png"));
    // Writes to the path of the failed attempt, which must not stop a later archive from being
    // made there.
    EXPECT_NO_THROW(ZipUtil::Zip(dir_ + "/x.zip", {dir_ + "/p.png"}));
    EXPECT_EQ(ZipUtil::Zipper::liveCount(), before);
    auto r = Zip::Extract(dir_ + "/x.zip", dir_ + "/check");
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(Files::ReadAllText(dir_ + "/check/p.png").value_or(""), "png");
}

} // namespace
