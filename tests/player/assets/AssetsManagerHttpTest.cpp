/*
 * Runs the asset manager against a small local HTTP server, to check what happens when a download
 * hangs or is answered with 404. BookServer hands out the fixture files from its own threads and
 * can hold chosen requests open, while each test steps game frames on the main thread. A test
 * opens the index first, subscribes to a key, then loads the scene and steps until the run's
 * completion fires.
 */
#include "tests/player/assets/AssetsManagerFixture.h"

#include <httplib.h>

using namespace assetstest;

namespace {

// ---- requests over HTTP: stalls and pictures that never arrive ------------------------

class BookServer {
 public:
  explicit BookServer(std::string folder) : folder_(std::move(folder)) {
    server_.Get(R"(/book/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
      const std::string name = req.matches[1];
      // Handlers run on the server's own threads, so the count is atomic. After Stall("photo.jpg",
      // 1) the first request takes it from 1 to 0 and blocks, and the retry falls through to the
      // file.
      if (name == stallName_ && stallsLeft_ > 0) {
        --stallsLeft_;
        std::unique_lock<std::mutex> lock(mutex_);
        cv_.wait(lock, [this] { return released_; });
        res.status = 500;
        return;
      }
      auto bytes = Engine::Files::ReadAll(folder_ + "/" + name);
      if (!bytes) {
        res.status = 404;
        return;
      }
      res.set_content(std::string(bytes->begin(), bytes->end()), "application/octet-stream");
    });
    // One request per connection, so that stopping never waits for idle connections.
    server_.set_keep_alive_max_count(1);
    // Binding before the thread starts makes the port known here, so Url() is valid as soon as the
    // constructor returns.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Release comes before stop: a handler still waiting on the condition would keep the listening
  // thread from ending, and join would hang.
  ~BookServer() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      released_ = true;
    }
    cv_.notify_all();
    server_.stop();
    thread_.join();
  }
  void Stall(const std::string& name, int times) {
    stallName_ = name;
    stallsLeft_ = times;
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/book"; }

 private:
  std::string folder_;
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::string stallName_;
  std::atomic<int> stallsLeft_{0};
  std::mutex mutex_;
  std::condition_variable cv_;
  bool released_ = false;
};

TEST_F(AssetsManagerTest, StalledRequestIsRetried) {
  BookServer server(FixtureDir("assets"));
  server.Stall("photo.jpg", 1);
  bool opened = false;
  assets_->Initialize(server.Url(), [&](const MapPtr&) { opened = true; }, {});
  // Over HTTP the missing out.datalzf falls back to out.data.
  ASSERT_TRUE(StepUntilWall([&] { return opened; }));
  Scene* page = MakeScene(10);
  Texture photo;
  assets_->Register<Texture>(page, "photo", [&](Texture t) { photo = t; });
  bool done = false;
  assets_->Load(page, [&] { done = true; });
  // Game time drives the stall check: one-second frames, with a short wall-clock pause so
  // that the retried request can be answered.
  for (int i = 0; i < 60 && !done; ++i) {
    Step(1, 1.0f);
    if (log_->Contains("Retry downloading: ")) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(done);
  EXPECT_EQ(log_->Count("Retry downloading: " + server.Url() + "/photo.jpg"), 1u);
  ASSERT_TRUE(photo);
  EXPECT_EQ(photo->width(), 8);
}

TEST_F(AssetsManagerTest, AtlasThatNeverArrivesFailsTheRun) {
  BookServer server(FixtureDir("assets"));
  bool opened = false;
  assets_->Initialize(server.Url(), [&](const MapPtr&) { opened = true; }, {});
  ASSERT_TRUE(StepUntilWall([&] { return opened; }));
  Scene* page = MakeScene(10);
  int withAsset = 0;
  // Counts only calls that carry a texture, so a null answer to the subscriber does not fail the
  // test.
  assets_->Register<Texture>(page, "missing-atlas", [&](Texture t) { withAsset += t ? 1 : 0; });
  bool done = false;
  assets_->Load(page, [&] { done = true; });
  // At most 400 frames of 0.05 s, 20 seconds of game time, with 2 ms of real time each for the
  // server to answer.
  for (int i = 0; i < 400 && !done; ++i) {
    Step(1, 0.05f);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_TRUE(done);
  EXPECT_EQ(withAsset, 0);
  EXPECT_TRUE(log_->Contains("Failed to load: " + server.Url() + "/missing-atlas.webp"));
  EXPECT_FALSE(assets_->Loading());
}

}  // namespace
