#include "tests/player/assets/AssetsManagerFixture.h"

using namespace assetstest;

namespace {

// ---- decoding on workers ---------------------------------------------------------

// A book of three 2048 x 1536 pictures, each one colour: too big to decode in a frame.
class BigPicturesTest : public AssetsManagerTest {
 protected:
  static constexpr int kCount = 3;
  void SetUp() override {
    AssetsManagerTest::SetUp();
    Value files = Value::NewList();
    for (int i = 0; i < kCount; ++i) files.AsList()->push_back(Value("big" + std::to_string(i) + ".png"));
    dir_ = WriteBook("big", Value::Map({"converter_version", 2, "files", files}));
    for (int i = 0; i < kCount; ++i) {
      Engine::Image img;
      img.width = 2048;
      img.height = 1536;
      img.channels = 3;
      img.pixels.resize(size_t(img.width) * img.height * 3);
      for (size_t p = 0; p < img.pixels.size(); p += 3) img.pixels[p] = uint8_t(40 * (i + 1));
      ASSERT_TRUE(Engine::Files::WriteAtomic(dir_ + "/big" + std::to_string(i) + ".png", Engine::ImageCodec::EncodePng(img)));
    }
    ASSERT_TRUE(Open(dir_));
    page_ = MakeScene(10);
    for (int i = 0; i < kCount; ++i)
      assets_->Register<Texture>(page_, Key(i), [this, i](Texture t) { got_[i].push_back({t, Engine::Time::frameCount()}); });
  }
  static std::string Key(int i) { return "big" + std::to_string(i); }
  bool AnyDecoding() {
    for (int i = 0; i < kCount; ++i) {
      AssetsManager::Resource* r = assets_->GetResource(Key(i));
      if (r && r->load && r->load->decoding) return true;
    }
    return false;
  }

  struct Delivery {
    Texture texture;
    uint64_t frame = 0;
  };
  std::string dir_;
  Scene* page_ = nullptr;
  std::vector<Delivery> got_[kCount];
};

TEST_F(BigPicturesTest, PicturesArriveFromWorkersOneUploadAFrame) {
  bool done = false;
  assets_->Load(page_, [&] { done = true; });
  ASSERT_TRUE(StepUntilWall([&] { return AnyDecoding(); }));
  ASSERT_TRUE(StepUntilWall([&] { return done; }, 30.0));
  std::set<uint64_t> frames;
  for (int i = 0; i < kCount; ++i) {
    ASSERT_EQ(got_[i].size(), 1u) << Key(i);
    const Texture& t = got_[i][0].texture;
    ASSERT_TRUE(t) << Key(i);
    EXPECT_EQ(t->width(), 2048);
    EXPECT_EQ(t->height(), 1536);
    EXPECT_EQ(t->format(), Engine::TextureFormat::RGBA32);
    EXPECT_EQ(Count(Key(i)), 1);
    frames.insert(got_[i][0].frame);
  }
  // Each picture is more than a frame's upload budget: no two share a frame.
  EXPECT_EQ(frames.size(), size_t(kCount));
}

// Whatever ends the wait while the pictures are on the workers, nothing arrives afterwards and
// nothing is left behind.
TEST_F(BigPicturesTest, LeavingBeforeThePicturesDecodeDropsThem) {
  struct Case {
    const char* name;
    std::function<void(AssetsManager*&, Scene*)> leave;
    bool completes;  // the run's completion still runs
  };
  const Case cases[] = {
      {"page left", [](AssetsManager*& a, Scene* page) { a->Unload(page, nullptr); }, true},
      {"book closed", [](AssetsManager*& a, Scene*) { a->UnloadAll(); }, false},
      {"manager destroyed",
       [](AssetsManager*& a, Scene*) {
         Engine::DestroyImmediate(a->gameObject());
         a = nullptr;
       },
       false},
  };
  // A manager with the book open and the page's subscriptions, made again after a case ends it.
  auto ready = [&] {
    if (!assets_) {
      host_ = Engine::GameObject::Create("Assets");
      assets_ = host_->AddComponent<AssetsManager>();
    }
    if (assets_->data) return true;
    if (!Open(dir_)) return false;
    for (int i = 0; i < kCount; ++i)
      assets_->Register<Texture>(page_, Key(i), [this, i](Texture t) { got_[i].push_back({t, 0}); });
    return true;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(ready());
    for (auto& g : got_) g.clear();
    bool done = false;
    assets_->Load(page_, [&] { done = true; });
    ASSERT_TRUE(StepUntilWall([&] { return AnyDecoding(); }));
    c.leave(assets_, page_);
    EXPECT_EQ(done, c.completes);
    // Let the workers finish and their completions reach the main thread.
    Engine::ThreadPool::Shared().WaitIdle();
    Step(5);
    for (int i = 0; i < kCount; ++i) {
      for (const Delivery& d : got_[i]) EXPECT_FALSE(d.texture) << Key(i);
      if (!assets_ || !assets_->data) continue;
      EXPECT_EQ(Count(Key(i)), 0);
      AssetsManager::Resource* r = assets_->GetResource(Key(i));
      EXPECT_FALSE(r->loading);
      EXPECT_FALSE(r->asset);
      EXPECT_FALSE(r->load);
    }
    if (assets_) {
      EXPECT_FALSE(assets_->Loading());
    }
  }
  // The page can still be shown afterwards.
  ASSERT_TRUE(ready());
  for (auto& g : got_) g.clear();
  LoadScene(page_);
  for (int i = 0; i < kCount; ++i) {
    ASSERT_EQ(got_[i].size(), 1u) << Key(i);
    ASSERT_TRUE(got_[i][0].texture) << Key(i);
    EXPECT_EQ(got_[i][0].texture->width(), 2048);
  }
}

}  // namespace
