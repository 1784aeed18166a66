/*
 * Runs the texture downloader against loopback servers and checks which files reach the disk,
 * which completion callbacks fire and in what order. Each test queues loads or packs, steps the
 * app until the queue is empty or a callback has fired, then compares files, callbacks and the
 * request paths the server recorded. Handlers and the test body share that record under a mutex.
 * Reachability is overridden so results do not depend on the machine's own network. A second
 * fixture repeats single downloads over TLS with generated certificates to see which ones are
 * accepted.
 */
#include "services/media/TextureDownloader.h"

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/LogCapture.h"
#include "engine/io/Files.h"
#include "engine/net/WebRequest.h"
#include "engine/platform/DeviceInfo.h"
#include "tests/engine/net/LoopbackServer.h"
#include "tests/engine/net/TestCertificates.h"
#include "tests/services/connectivity/NetTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

using Engine::Files;
using NuvoraCore::Utils::Downloading::TextureDownloader;
using ServiceTests::SettleNetwork;
using ServiceTests::SmallPng;
using ServiceTests::StepUntil;
using ServiceTests::TempDir;
using TestSupport::LoopbackServer;

namespace {

// Turns picture bytes into a string for serving and comparing; the range constructor keeps zero
// bytes that a C string would stop at.
std::string AsText(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

class TextureDownloaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The override is static, so TearDown has to clear it or the next test would inherit it.
        Engine::DeviceInfo::SetReachabilityOverride(
            Engine::NetworkReachability::ReachableViaLocalAreaNetwork);
        png_ = AsText(SmallPng());
        auto& s = server_.server();
        // Any name of word characters gets the same picture, so tests can invent file names freely
        // and tell requests apart by path alone.
        s.Get(R"(/img/(\w+)\.png)", [this](const httplib::Request& req, httplib::Response& res) {
            Hit(req.path);
            res.set_content(png_, "image/png");
        });
        // Answers successfully but with HTML, as a sign-in page does, so the status alone cannot
        // reveal that this is not a picture.
        s.Get("/portal.png", [this](const httplib::Request& req, httplib::Response& res) {
            Hit(req.path);
            res.set_content("<html>sign in first</html>", "text/html");
        });
        s.Get("/half.png", [this](const httplib::Request& req, httplib::Response& res) {
            Hit(req.path);
            // Announces the whole picture, sends half, then drops the connection.
            res.set_content_provider(png_.size(), "image/png",
                                     [this](size_t offset, size_t, httplib::DataSink& sink) {
                                         // Only the first call sends anything; returning false
                                         // then ends the transfer short of the announced length.
                                         if (offset == 0)
                                             sink.write(png_.data(), png_.size() / 2);
                                         return false;
                                     });
        });
        s.Get("/gone.png", [this](const httplib::Request& req, httplib::Response& res) {
            Hit(req.path);
            res.status = 404;
            res.set_content(png_, "image/png"); // even a picture body does not make a 404 good
        });
        server_.Start();
        downloader_ = Engine::GameObject::Create("downloads")->AddComponent<TextureDownloader>();
    }
    void TearDown() override { Engine::DeviceInfo::ClearReachabilityOverride(); }

    void Hit(const std::string& path) {
        // Handlers run on the server's threads while the test thread reads the list, so both sides
        // take the lock.
        std::lock_guard<std::mutex> lock(mutex_);
        hits_.push_back(path);
    }
    std::vector<std::string> Hits() {
        std::lock_guard<std::mutex> lock(mutex_);
        // Returns a copy, so the caller can compare it after the lock is released.
        return hits_;
    }
    std::string Path(const std::string& name) { return dir_.path + "/" + name; }

    Engine::App app_;
    TempDir dir_;
    LoopbackServer server_;
    std::string png_;
    std::mutex mutex_;
    std::vector<std::string> hits_;
    // Belongs to the game object made in SetUp; it dangles once a test destroys that object.
    TextureDownloader* downloader_ = nullptr;
};

TEST_F(TextureDownloaderTest, OnlyAWholePictureIsKept) {
    struct Case {
        std::string path;
        bool kept;
    };
    const std::vector<Case> cases = {
        {"/img/a.png", true},
        {"/portal.png", false}, // not a picture
        {"/half.png", false},   // transfer broken off
        {"/gone.png", false},   // HTTP error
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // A fresh folder for each case, so a file left by one case cannot be mistaken for the
        // result of the next.
        TempDir dir;
        // The pics folder does not exist yet, so a successful download has to create it.
        const std::string target = dir.path + "/pics/x.png";
        Engine::LogCapture log;
        int completed = 0;
        downloader_->StartLoad(server_.url(c.path), target, [&] { ++completed; });
        // Waits for the queue to empty instead of for the callback, because a failed load never
        // calls it.
        ASSERT_TRUE(StepUntil(app_, [&] { return downloader_->pendingCount() == 0; }));
        EXPECT_EQ(completed, c.kept ? 1 : 0);
        EXPECT_EQ(Files::FileExists(target), c.kept);
        if (c.kept) {
            auto bytes = Files::ReadAll(target);
            ASSERT_TRUE(bytes.has_value());
            EXPECT_EQ(AsText(*bytes), png_) << "stored as received";
            EXPECT_EQ(dir.Names(), std::vector<std::string>({"pics", "pics/x.png"}));
        } else {
            // No temporary file left behind either.
            for (const std::string& name : dir.Names())
                EXPECT_EQ(name, "pics");
            EXPECT_TRUE(log.Contains("url - " + server_.url(c.path) + "\n error: ",
                                     Engine::LogLevel::Warning));
        }
    }
}

TEST_F(TextureDownloaderTest, FailureDoesNotStopTheQueue) {
    const std::string target = Path("y.png");
    int completed = 0;
    // Both loads aim at the same target. The broken one runs first, so the final bytes also show
    // that its half picture does not get in the way of the whole one.
    downloader_->StartLoad(server_.url("/half.png"), target, [&] { ++completed; });
    downloader_->StartLoad(server_.url("/img/y.png"), target, [&] { ++completed; });
    ASSERT_TRUE(StepUntil(app_, [&] { return downloader_->pendingCount() == 0; }));
    EXPECT_EQ(completed, 1) << "the failure does not stop the queue";
    auto bytes = Files::ReadAll(target);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(AsText(*bytes), png_);
}

TEST_F(TextureDownloaderTest, PackWithTwoFilesPresentCompletesAfterTheThirdDownloads) {
    // The old contents differ from the served picture, so an overwritten file would be noticed.
    ASSERT_TRUE(Files::WriteAtomic(Path("one.png"), std::string_view("old one")));
    ASSERT_TRUE(Files::WriteAtomic(Path("two.png"), std::string_view("old two")));
    int packDone = 0;
    // The map sorts by URL, which gives one, three, two. That order decides what has been settled
    // when the call returns.
    std::map<std::string, std::string> pack = {
        {server_.url("/img/one.png"), Path("one.png")},
        {server_.url("/img/three.png"), Path("three.png")},
        {server_.url("/img/two.png"), Path("two.png")},
    };
    downloader_->StartLoadPack(pack, [&] { ++packDone; });
    // one.png was found at once; three.png is downloading, two.png waits behind it.
    EXPECT_EQ(packDone, 0);
    // Two items are still pending although two.png is already on disk: an item's file is looked at
    // when its turn comes, not when the pack is queued.
    EXPECT_EQ(downloader_->pendingCount(), 2u);
    ASSERT_TRUE(StepUntil(app_, [&] { return packDone > 0; }));
    // Keeps the network running after the completion, so a second callback or a late request for
    // an existing file would still be caught below.
    SettleNetwork(app_);
    EXPECT_EQ(packDone, 1);
    EXPECT_EQ(Hits(), std::vector<std::string>({"/img/three.png"}));
    EXPECT_EQ(AsText(*Files::ReadAll(Path("one.png"))), "old one") << "existing files are kept";
    EXPECT_EQ(AsText(*Files::ReadAll(Path("two.png"))), "old two");
    EXPECT_TRUE(Files::FileExists(Path("three.png")));
}

TEST_F(TextureDownloaderTest, PacksShareTheQueueOneDownloadAtATime) {
    int firstDone = 0, secondDone = 0;
    downloader_->StartLoadPack({{server_.url("/img/a.png"), Path("a.png")},
                                {server_.url("/img/b.png"), Path("b.png")}},
                               [&] { ++firstDone; });
    downloader_->StartLoadPack({{server_.url("/img/c.png"), Path("c.png")}},
                               [&] {
                                   ++secondDone;
                                   // Checked inside the callback, because by the time the test
                                   // resumes both counters are 1 and the order can no longer be
                                   // seen.
                                   EXPECT_EQ(firstDone, 1) << "second pack finished first";
                               });
    std::size_t mostInFlight = 0;
    ASSERT_TRUE(StepUntil(app_, [&] {
        // Sampled whenever StepUntil tests its condition. A maximum of 1 means that no overlap was
        // seen and also that a transfer was really observed.
        mostInFlight = std::max(mostInFlight, app_.Get<Engine::WebRequestManager>().activeCount());
        return secondDone > 0;
    }));
    EXPECT_EQ(firstDone, 1);
    EXPECT_EQ(secondDone, 1);
    EXPECT_EQ(mostInFlight, 1u);
    EXPECT_EQ(Hits(), std::vector<std::string>({"/img/a.png", "/img/b.png", "/img/c.png"}));
}

TEST_F(TextureDownloaderTest, OfflineSkipsEveryItemAndThePackNeverCompletes) {
    Engine::DeviceInfo::SetReachabilityOverride(Engine::NetworkReachability::NotReachable);
    int packDone = 0;
    // Documentation-range addresses: nothing may be sent to them.
    downloader_->StartLoadPack({{"http://192.0.2.1/a.png", Path("a.png")},
                                {"http://192.0.2.2/b.png", Path("b.png")}},
                               [&] { ++packDone; });
    // Checked straight after the call, before any step: offline items are dropped at once instead
    // of waiting for the network to return.
    EXPECT_EQ(downloader_->pendingCount(), 0u);
    EXPECT_EQ(app_.Get<Engine::WebRequestManager>().activeCount(), 0u);
    // One step and a settling period give a late callback or file the chance to appear before both
    // are ruled out.
    app_.Step(0.1f);
    SettleNetwork(app_);
    EXPECT_EQ(packDone, 0);
    EXPECT_TRUE(dir_.Names().empty());

    // This machine's own server needs no network.
    int localDone = 0;
    // The override still says the network is unreachable, so the request goes through only because
    // of its loopback address.
    downloader_->StartLoad(server_.url("/img/l.png"), Path("l.png"), [&] { ++localDone; });
    ASSERT_TRUE(StepUntil(app_, [&] { return downloader_->pendingCount() == 0; }));
    EXPECT_EQ(localDone, 1);
    EXPECT_EQ(Hits(), std::vector<std::string>({"/img/l.png"}));

    int emptyDone = 0;
    // An empty pack does not call back from within the call, so a caller must not count on an
    // immediate completion when there is nothing to load.
    downloader_->StartLoadPack({}, [&] { ++emptyDone; });
    EXPECT_EQ(emptyDone, 0);
}

TEST_F(TextureDownloaderTest, SavePathThatClimbsOutIsRefused) {
    Engine::LogCapture log;
    int completed = 0;
    // The first ".." cancels "sub" and the second leaves the temporary folder, so the path would
    // resolve to evil.png beside it. The refusal comes before any request is made, which is why
    // the server sees no hits.
    downloader_->StartLoad(server_.url("/img/a.png"), dir_.path + "/sub/../../evil.png",
                           [&] { ++completed; });
    SettleNetwork(app_);
    EXPECT_EQ(completed, 0);
    EXPECT_TRUE(Hits().empty());
    EXPECT_FALSE(Files::Exists(dir_.path + "/../evil.png"));
    EXPECT_TRUE(log.Contains("refused save path", Engine::LogLevel::Warning));
}

TEST_F(TextureDownloaderTest, CompletionThatQueuesMoreRunsItAfterwards) {
    std::vector<std::string> order;
    downloader_->StartLoad(server_.url("/img/a.png"), Path("a.png"), [&] {
        order.push_back("a");
        // Starts a load from within a completion callback, so the queue must tolerate being added
        // to while it is finishing an item.
        downloader_->StartLoad(server_.url("/img/b.png"), Path("b.png"),
                               [&] { order.push_back("b"); });
    });
    // Waits for both callbacks, since the second load exists only once the first has completed.
    ASSERT_TRUE(StepUntil(app_, [&] { return order.size() == 2; }));
    EXPECT_EQ(order, std::vector<std::string>({"a", "b"}));
}

TEST_F(TextureDownloaderTest, DestroyedDownloaderDropsItsTransfer) {
    int completed = 0;
    downloader_->StartLoad(server_.url("/img/a.png"), Path("a.png"), [&] { ++completed; });
    // Destroyed while its load is still outstanding. The zero-length step gives the engine a frame
    // to carry that out before the network settles; afterwards neither the callback nor the file
    // may appear.
    Engine::Object::Destroy(downloader_->gameObject());
    app_.Step(0.0f);
    SettleNetwork(app_);
    EXPECT_EQ(completed, 0);
    EXPECT_TRUE(dir_.Names().empty());
}

TEST(TextureDownloaderSave, NoDataWritesNothing) {
    TempDir dir;
    Engine::LogCapture log;
    // A null buffer is reported by the false result and a warning, and no file is created, not
    // even an empty one.
    EXPECT_FALSE(TextureDownloader::SaveTexture(nullptr, dir.path + "/x.png"));
    EXPECT_TRUE(log.Contains("texture data is null", Engine::LogLevel::Warning));
    EXPECT_TRUE(dir.Names().empty());
    std::vector<std::uint8_t> bytes = {1, 2, 3};
    ASSERT_TRUE(Files::WriteAtomic(dir.path + "/x.png", std::string_view("old")));
    // Three arbitrary bytes are accepted, so saving does not check that the data is a picture. The
    // existing file is replaced, and the listing below shows that no temporary file stays behind.
    EXPECT_TRUE(TextureDownloader::SaveTexture(&bytes, dir.path + "/x.png"));
    EXPECT_EQ(*Files::ReadAll(dir.path + "/x.png"), bytes);
    EXPECT_EQ(dir.Names(), std::vector<std::string>({"x.png"}));
}

// --- TLS ----------------------------------------------------------------------------------

class TextureDownloaderTlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string d = certs_.path;
        // A fatal assertion, so the servers are not built from certificate files that could not be
        // made.
        ASSERT_TRUE(TestCertificates::Make(d, "Service Test CA"));
        png_ = AsText(SmallPng());
        signedServer_ = std::make_unique<LoopbackServer>(d + "/server.pem", d + "/server.key");
        selfSigned_ = std::make_unique<LoopbackServer>(d + "/self.pem", d + "/self.key");
        // Both servers offer the same picture, which leaves the certificate as the only reason for
        // one download to succeed and another to fail.
        for (auto* s : {signedServer_.get(), selfSigned_.get()}) {
            s->server().Get("/p.png", [this](const httplib::Request&, httplib::Response& res) {
                res.set_content(png_, "image/png");
            });
            s->Start();
        }
        Engine::DeviceInfo::SetReachabilityOverride(
            Engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    }
    void TearDown() override {
        // Environment variables belong to the whole process; left set, this one would extend trust
        // in the test CA to later tests.
        unsetenv("PICTUREBOOK_CA_FILE");
        Engine::DeviceInfo::ClearReachabilityOverride();
    }

    // Downloads url into a fresh file with a new App; true when the picture was kept.
    bool Download(const std::string& url, const std::string& name) {
        Engine::App app;
        auto* d = Engine::GameObject::Create("d")->AddComponent<TextureDownloader>();
        int completed = 0;
        const std::string target = out_.path + "/" + name;
        d->StartLoad(url, target, [&] { ++completed; });
        EXPECT_TRUE(StepUntil(app, [&] { return d->pendingCount() == 0; }, 15.0));
        // Ties the file to the callback in both directions: no file without a completion and no
        // completion without a file. The result can therefore stand for either.
        EXPECT_EQ(Files::FileExists(target), completed == 1);
        return completed == 1;
    }

    TempDir certs_, out_;
    std::string png_;
    std::unique_ptr<LoopbackServer> signedServer_, selfSigned_;
};

TEST_F(TextureDownloaderTlsTest, VerifiedAgainstTheTestCaOnlyWhenItIsSet) {
    EXPECT_FALSE(Download(signedServer_->url("/p.png"), "a.png")) << "unknown CA trusted";
    EXPECT_FALSE(Download(selfSigned_->url("/p.png"), "b.png")) << "self-signed trusted";

    // Set only after the first two refusals, so the signed server's change from refused to
    // accepted can be put down to this variable.
    setenv("PICTUREBOOK_CA_FILE", (certs_.path + "/ca.pem").c_str(), 1);
    EXPECT_TRUE(Download(signedServer_->url("/p.png"), "c.png"));
    // The test CA does not vouch for anything else.
    EXPECT_FALSE(Download(selfSigned_->url("/p.png"), "d.png"));
    // The server and trusted CA are those of c.png and only the host name in the URL differs, so
    // this refusal must come from checking the name.
    EXPECT_FALSE(Download("https://localhost:" + std::to_string(signedServer_->port()) + "/p.png",
                          "e.png")) << "certificate name not checked";
    // Of five attempts just one file remains, so the refused downloads left no partial or
    // temporary files.
    EXPECT_EQ(out_.Names(), std::vector<std::string>({"c.png"}));
}

} // namespace
