/*
 * Takes ImageLoader entries through their whole life, using real files and a loopback HTTP server.
 * Get makes or finds the entry for a key, Load starts the work, and GetTextureFromWebp turns the
 * loaded bytes into a texture. Load does not wait for the result, so a test has to poll until the
 * entry is ready or failed before it takes the texture. Ready does not mean decodable: a missing
 * local file or broken bytes still end as ready, and the error shows up as a null texture and a
 * log line. A failed download ends as failed instead.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "../../engine/net/LoopbackServer.h"
#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/LogCapture.h"
#include "engine/io/Files.h"
#include "engine/io/Folders.h"
#include "engine/io/ImageCodec.h"
#include "engine/io/ThreadPool.h"
#include "engine/net/WebRequest.h"
#include "foundation/platform/ImageLoader.h"

using namespace Engine;

namespace {

// A 3 x 2 lossless WebP: top row red, green, blue; bottom row white, black, half-clear grey.
std::vector<uint8_t> SampleWebP() {
    // The pixels are 3 * 2 * 4 = 24 bytes of RGBA, top row first. LoadsAFileIntoATexture compares
    // these exact values, so the encoding has to be lossless.
    Image img;
    img.width = 3;
    img.height = 2;
    img.channels = 4;
    img.pixels = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255,
                  255, 255, 255, 255, 0, 0, 0, 255, 128, 128, 128, 128};
    return ImageCodec::EncodeWebP(img, true);
}

// Gives each test its own temporary folder as the root for Folders, with an App and one loader
// inside it, so cache files from one test cannot be found by another.
class ImageLoaderTest : public ::testing::Test {
protected:
    // The root is set before the loader is created, because creating the loader already makes its
    // cache folder below that root.
    void SetUp() override {
        char tmpl[] = "/tmp/pb-imageloader-XXXXXX";
        // mkdtemp replaces the X characters in place, so the template has to be a writable array
        // and not a pointer to a literal.
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        Folders::UseRoot(root_);
        app_ = std::make_unique<App>();
        loader_ = GameObject::Create("loader")->AddComponent<ImageLoader>();
    }
    // Waits for the shared pool first, so that no job is still running when the App goes away and
    // the folder is deleted under it.
    void TearDown() override {
        ThreadPool::Shared().WaitIdle();
        app_.reset();
        Folders::Reset();
        Files::DeleteRecursive(root_);
    }

    std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::string path = root_ + "/" + name;
        EXPECT_TRUE(Files::WriteAtomic(path, bytes));
        return path;
    }

    // Polls like the asset manager does once a frame, until ready or failed.
    bool PollUntilSettled(ImageLoader::Texture& t, double seconds = 10.0) {
        // The steady clock keeps the limit right when the system time changes. Both failure and
        // running out of time return false, so a test that expects a failure must also check
        // IsFailed.
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until) {
            WebRequestManager::Instance().Poll(5);
            if (t.IsReady()) return true;
            if (t.IsFailed()) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    std::string root_;
    std::unique_ptr<App> app_;
    ImageLoader* loader_ = nullptr;
};

}  // namespace

// A slash becomes "_", so a real "_" has to be escaped as "%5F", its ASCII code in hex. The
// percent sign needs an escape of its own, or the key "a%5Fb" would get the same file name as
// "a_b".
TEST(ImageLoaderNames, KeysBecomeDistinctFileNamesInsideTheCache) {
    EXPECT_EQ(ImageLoader::CacheFileName("a/b/c.webp"), "a_b_c.webp");
    EXPECT_EQ(ImageLoader::CacheFileName("atlas-1.webp"), "atlas-1.webp");
    // A key with "_" no longer meets the one with "/" in its place.
    EXPECT_NE(ImageLoader::CacheFileName("a_b"), ImageLoader::CacheFileName("a/b"));
    EXPECT_EQ(ImageLoader::CacheFileName("a_b"), "a%5Fb");
    EXPECT_NE(ImageLoader::CacheFileName("a%5Fb"), ImageLoader::CacheFileName("a_b"));
    // Keys that would name a folder, climb out of the cache, give an empty name or exceed the
    // length limit must all still give one plain file name.
    for (const std::string& key : std::vector<std::string>{"..", ".", "", "../../etc/passwd", std::string(600, 'x')}) {
        const std::string name = ImageLoader::CacheFileName(key);
        EXPECT_FALSE(name.empty()) << key;
        EXPECT_NE(name, ".");
        EXPECT_NE(name, "..");
        EXPECT_EQ(name.find('/'), std::string::npos) << key;
        EXPECT_LE(name.size(), 200u);
    }
    // Both keys are longer than the 200 character limit and differ only in length, so merely
    // cutting them off would give the same name twice.
    EXPECT_NE(ImageLoader::CacheFileName(std::string(600, 'x')), ImageLoader::CacheFileName(std::string(601, 'x')));
    EXPECT_NE(ImageLoader::CacheFileName(""), ImageLoader::CacheFileName(std::string(1, '\0')));
    // "." cannot keep its own name, and whatever replaces it must not equal the name of a key that
    // is already spelled like an escape.
    EXPECT_NE(ImageLoader::CacheFileName("."), ImageLoader::CacheFileName("%2E"));
}

TEST_F(ImageLoaderTest, CreatingTheLoaderMakesTheCacheFolder) {
    EXPECT_TRUE(Files::DirectoryExists(ImageLoader::CacheFolder()));
    EXPECT_EQ(ImageLoader::CacheFolder(), Folders::temporaryCachePath() + "/ilcache");
    // The prepared path comes from the key and not from the source path: "pages/p1.webp" gives
    // "pages_p1.webp", while the folder "/x" leaves no trace.
    auto e = loader_->Get("pages/p1.webp", "/x/p1.webp");
    EXPECT_EQ(e->preparedPath, ImageLoader::CacheFolder() + "/pages_p1.webp");
}

TEST_F(ImageLoaderTest, LoadsAFileIntoATexture) {
    const std::string path = WriteFile("atlas.webp", SampleWebP());
    auto e = loader_->Get("book/atlas.webp", path, TextureFormat::RGB24);
    EXPECT_FALSE(e->IsBusy());
    EXPECT_FALSE(e->IsReady());
    EXPECT_EQ(e->GetTextureFromWebp(), nullptr);  // not loaded yet

    e->Load();
    // The work may already be finished when this line runs, so both states are right.
    EXPECT_TRUE(e->IsBusy() || e->IsReady());
    ASSERT_TRUE(PollUntilSettled(*e));
    EXPECT_FALSE(e->IsBusy());
    auto tex = e->GetTextureFromWebp();
    ASSERT_TRUE(tex);
    EXPECT_EQ(tex->width(), 3);
    EXPECT_EQ(tex->height(), 2);
    EXPECT_FALSE(tex->mipmap());
    EXPECT_EQ(tex->format(), TextureFormat::RGBA32);  // the format argument does not change decoding
    // Texture rows run bottom-up: (0, 0) is the file's lower left.
    EXPECT_EQ(Color32(tex->GetPixel(0, 0)), Color32(255, 255, 255, 255));
    // A file row r lands at y = height - 1 - r. The red pixel in row 0 is therefore at y = 2 - 1 -
    // 0 = 1.
    EXPECT_EQ(Color32(tex->GetPixel(0, 1)), Color32(255, 0, 0, 255));
    EXPECT_EQ(Color32(tex->GetPixel(2, 1)), Color32(0, 0, 255, 255));
    // The colour is not multiplied by alpha; that would turn 128 into about 64.
    EXPECT_EQ(Color32(tex->GetPixel(2, 0)), Color32(128, 128, 128, 128));
    // Taken once: the same texture comes back without reading again.
    EXPECT_FALSE(e->loaded);
    // With the file gone a second read could not succeed, so getting the same texture shows that
    // the entry kept it.
    Files::Delete(path);
    EXPECT_EQ(e->GetTextureFromWebp(), tex);
}

// The key alone decides which entry is returned. A later Get with another path neither replaces
// the entry nor redirects it.
TEST_F(ImageLoaderTest, GetReturnsTheFirstEntryForAKey) {
    auto a = loader_->Get("k", "/first.webp");
    auto b = loader_->Get("k", "/second.webp");
    EXPECT_EQ(a, b);
    EXPECT_EQ(b->path, "/first.webp");
    EXPECT_EQ(loader_->textures.size(), 1u);
}

TEST_F(ImageLoaderTest, LoadAfterUnloadLoadsAgain) {
    const std::string path = WriteFile("a.webp", SampleWebP());
    auto e = loader_->Get("a", path);
    e->Load();
    ASSERT_TRUE(PollUntilSettled(*e));
    auto first = e->GetTextureFromWebp();
    ASSERT_TRUE(first);
    // The texture has been taken and the entry is idle again, so this Load starts new work. Unload
    // has to cancel it, or its late result would set the loaded state on an entry that was just
    // emptied.
    e->Load();  // queues a load step that Unload voids
    e->Unload();
    // Unload destroys the texture even though the test still holds it, so code that keeps a
    // texture has to expect this.
    EXPECT_TRUE(first->destroyed());
    EXPECT_EQ(e->texture, nullptr);
    EXPECT_FALSE(e->loaded);
    EXPECT_FALSE(e->loading);
    e->Load();
    ASSERT_TRUE(PollUntilSettled(*e));
    auto second = e->GetTextureFromWebp();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_FALSE(second->destroyed());
}

TEST_F(ImageLoaderTest, PrepareThenLoadCompletesThroughThePrepareStep) {
    const std::string path = WriteFile("p.webp", SampleWebP());
    auto e = loader_->Get("p", path);
    e->Prepare();
    // The flags checked below must all have settled whichever step finishes first. A leftover
    // autoload or preparing flag would mean that the Load request was still pending.
    e->Load();  // while preparing (or just after): finishes either way, exactly once
    ASSERT_TRUE(PollUntilSettled(*e));
    EXPECT_TRUE(e->prepared);
    EXPECT_FALSE(e->preparing);
    EXPECT_FALSE(e->autoload);
    ASSERT_TRUE(e->GetTextureFromWebp());
    // Prepared and a copy at the prepared path: the copy is read.
    e->Unload();
    // These three bytes are no WebP image, while the original file is still good. The decode error
    // below can therefore come only from reading the copy.
    ASSERT_TRUE(Files::WriteAtomic(e->preparedPath, std::vector<uint8_t>{1, 2, 3}));
    LogCapture log;
    e->Load();
    ASSERT_TRUE(PollUntilSettled(*e));
    EXPECT_EQ(e->GetTextureFromWebp(), nullptr);
    EXPECT_TRUE(log.Contains("GetTextureFromWebp error: ", LogLevel::Error));
}

TEST_F(ImageLoaderTest, MissingFileAndBadBytesGiveNullWithTheirLogLines) {
    LogCapture log;
    auto missing = loader_->Get("m", root_ + "/nope.webp");
    missing->Load();
    ASSERT_TRUE(PollUntilSettled(*missing));
    EXPECT_EQ(missing->GetTextureFromWebp(), nullptr);
    EXPECT_TRUE(log.Contains("\t !File.Exists: " + root_ + "/nope.webp", LogLevel::Error));

    // Starts with the RIFF mark of a WebP file but ends inside the size field that follows it.
    auto bad = loader_->Get("b", WriteFile("bad.webp", {'R', 'I', 'F', 'F', 0, 0}));
    bad->Load();
    ASSERT_TRUE(PollUntilSettled(*bad));
    EXPECT_EQ(bad->GetTextureFromWebp(), nullptr);
    EXPECT_TRUE(log.Contains("GetTextureFromWebp error: ", LogLevel::Error));

    auto url = loader_->Get("u", "file://" + root_ + "/nope.webp");
    url->Load();
    ASSERT_TRUE(PollUntilSettled(*url));
    EXPECT_EQ(url->GetTextureFromWebp(), nullptr);
    EXPECT_TRUE(log.Contains("LoadFileWithWebRequestForAndroid error: ", LogLevel::Error));

    auto ok = loader_->Get("f", "file://" + WriteFile("ok.webp", SampleWebP()));
    ok->Load();
    ASSERT_TRUE(PollUntilSettled(*ok));
    EXPECT_TRUE(ok->GetTextureFromWebp());
}

TEST_F(ImageLoaderTest, DownloadIsCachedThenDecoded) {
    TestSupport::LoopbackServer server;
    const auto bytes = SampleWebP();
    // The handler runs on a server thread while the test thread polls, so the counter is atomic.
    std::atomic<int> hits{0};
    server.server().Get("/img/a.webp", [&](const httplib::Request&, httplib::Response& res) {
        ++hits;
        res.set_content(std::string(bytes.begin(), bytes.end()), "image/webp");
    });
    server.Start();
    auto e = loader_->Get("img/a.webp", server.url("/img/a.webp"));
    e->Load();
    e->Load();  // already loading: no second download
    EXPECT_TRUE(e->www);
    EXPECT_TRUE(e->IsBusy());
    ASSERT_TRUE(PollUntilSettled(*e));
    // The name is the escaped key with "web" added: "img/a.webp" gives "img_a.webp" and then
    // "img_a.webpweb".
    const std::string cached = ImageLoader::CacheFolder() + "/img_a.webpweb";
    // The entry's path now points at the cached copy instead of the URL, which is why the later
    // Load stays off the network.
    EXPECT_EQ(e->path, cached);
    EXPECT_EQ(Files::ReadAll(cached).value_or(std::vector<uint8_t>{}), bytes);
    EXPECT_FALSE(e->www);
    auto tex = e->GetTextureFromWebp();
    ASSERT_TRUE(tex);
    EXPECT_EQ(tex->width(), 3);
    EXPECT_EQ(hits.load(), 1);
    // Loading again reads the downloaded copy; the server is not asked again.
    e->Unload();
    e->Load();
    ASSERT_TRUE(PollUntilSettled(*e));
    EXPECT_TRUE(e->GetTextureFromWebp());
    EXPECT_EQ(hits.load(), 1);
}

TEST_F(ImageLoaderTest, FailedDownloadEndsAsFailedAndIsLoggedOnce) {
    TestSupport::LoopbackServer server;
    server.server().Get("/gone.webp", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    server.Start();
    LogCapture log;
    auto e = loader_->Get("gone", server.url("/gone.webp"));
    e->Load();
    EXPECT_FALSE(PollUntilSettled(*e));
    EXPECT_TRUE(e->IsFailed());
    EXPECT_FALSE(e->IsBusy());  // the asset manager can give it up
    // Asking again must neither change the failed state nor log again; the count of one error
    // below covers these calls too.
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(e->IsReady());
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
    EXPECT_EQ(e->GetTextureFromWebp(), nullptr);
    // No file may be left behind, or the next Load could take the body of an error answer for an
    // image.
    EXPECT_FALSE(Files::Exists(e->preparedPath + "web"));

    // Nothing listens on a port that was just closed: a connection error fails the same way.
    const std::string deadUrl = server.url("/gone.webp");
    server.Stop();
    auto d = loader_->Get("dead", deadUrl);
    // A refused connection gives no HTTP status at all, unlike the 404 above, yet has to end in
    // the same state.
    d->Load();
    EXPECT_FALSE(PollUntilSettled(*d));
    EXPECT_TRUE(d->IsFailed());
    // Unload returns it to idle.
    d->Unload();
    EXPECT_FALSE(d->IsFailed());
    EXPECT_FALSE(d->IsBusy());
}

TEST_F(ImageLoaderTest, ClearCacheUnloadsAndForgetsEntriesButKeepsFiles) {
    const std::string path = WriteFile("c.webp", SampleWebP());
    auto e = loader_->Get("c", path);
    e->Load();
    ASSERT_TRUE(PollUntilSettled(*e));
    auto tex = e->GetTextureFromWebp();
    ASSERT_TRUE(tex);
    // A file that belongs to no entry shows that clearing drops the entries and textures in memory
    // and leaves the folder's contents alone.
    ASSERT_TRUE(Files::WriteAtomic(ImageLoader::CacheFolder() + "/keep", std::string_view("x")));
    loader_->ClearCache();
    EXPECT_TRUE(loader_->textures.empty());
    EXPECT_TRUE(tex->destroyed());
    EXPECT_TRUE(Files::Exists(ImageLoader::CacheFolder() + "/keep"));
    // The old entry is still held here but no longer known to the loader, so the same key makes a
    // new one.
    EXPECT_NE(loader_->Get("c", path), e);
}
