// External Opus sounds and bundle members go through decode jobs: big ones are decoded on the
// pool and made into engine objects on the main thread, small ones within the frame, and a
// page left before its jobs finish gets nothing from them.

#include <gtest/gtest.h>
#include <zip.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/GameObject.h"
#include "engine/io/Files.h"
#include "engine/io/ImageCodec.h"
#include "engine/io/ThreadPool.h"
#include "engine/render/Texture2D.h"
#include "foundation/platform/OpusAudioClip.h"
#include "player/assets/AssetBundle.h"
#include "player/assets/AssetsManager.h"
#include "player/assets/LoadScheduler.h"
#include "player/tree/Scene.h"
#include "tests/player/BookTestSupport.h"

using namespace ZozuVeradi;
using Texture = std::shared_ptr<Engine::Texture2D>;
using Clip = std::shared_ptr<Engine::AudioClip>;

namespace {

std::string Media(const std::string& name) { return std::string(PB_SOURCE_DIR) + "/tests/media/" + name; }

// Holds every worker of the shared pool until released (at the latest when it goes), so that
// what a test sees before the release cannot have been decoded on the pool.
class PoolHold {
 public:
  PoolHold() {
    Engine::ThreadPool& pool = Engine::ThreadPool::Shared();
    pool.WaitIdle();
    std::shared_future<void> gate = release_.get_future().share();
    for (size_t i = 0; i < pool.workerCount(); ++i)
      pool.Enqueue([gate] { gate.wait_for(std::chrono::seconds(30)); });
  }
  ~PoolHold() { Release(); }
  void Release() {
    if (released_) return;
    released_ = true;
    release_.set_value();
  }

 private:
  std::promise<void> release_;
  bool released_ = false;
};

// A zip of named members, written as a bundle file.
bool WriteBundle(const std::string& path, const std::vector<std::pair<std::string, std::vector<uint8_t>>>& members) {
  int err = 0;
  zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (!za) return false;
  for (const auto& [name, bytes] : members) {
    zip_source_t* src = zip_source_buffer(za, bytes.data(), bytes.size(), 0);
    if (!src || zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_UTF_8) < 0) {
      if (src) zip_source_free(src);
      zip_discard(za);
      return false;
    }
  }
  return zip_close(za) == 0;
}

std::vector<uint8_t> OneColourPng(int width, int height) {
  Engine::Image img;
  img.width = width;
  img.height = height;
  img.channels = 3;
  img.pixels.assign(size_t(width) * height * 3, 0);
  for (size_t p = 0; p < img.pixels.size(); p += 3) img.pixels[p] = 200;
  return Engine::ImageCodec::EncodePng(img);
}

class DecodeJobTest : public booktest::BookTest {
 protected:
  // Keys: "big-audio" (a 100 KB Opus sound, decoded whole on the pool), "small-audio" (8 KB,
  // in the frame), "huge" (a 2048 x 1536 picture in the bundle "pics", on the pool) and
  // "dot" (a tiny picture in the same bundle, in the frame).
  void SetUp() override {
    BookTest::SetUp();
    const Value root = Value::Map({"converter_version", 2, "files", Value::List({"pics.bundle"}), "groups",
                                   Value::Map({"pics", Value::List({"huge.png", "dot.png"})})});
    dir_ = WriteBook("jobs", root);
    std::filesystem::copy_file(Media("stereo_5s_big.opus"), dir_ + "/big-audio.opus");
    std::filesystem::copy_file(Media("tone_4s.opus"), dir_ + "/small-audio.opus");
    ASSERT_GT(std::filesystem::file_size(dir_ + "/big-audio.opus"), AssetLoader::kInlineDecodeBytes);
    ASSERT_TRUE(WriteBundle(dir_ + "/pics.bundle",
                            {{"assets/files/huge.png", OneColourPng(2048, 1536)}, {"assets/files/dot.png", OneColourPng(2, 2)}}));
    MakeManager();
  }

  void MakeManager() {
    host_ = Engine::GameObject::Create("Assets");
    assets_ = host_->AddComponent<AssetsManager>();
    bool done = false;
    assets_->Initialize(dir_, [&](const MapPtr&) { done = true; }, {});
    ASSERT_TRUE(StepUntilWall([&] { return done; }));
    if (!page_) {
      auto* go = Track(Engine::GameObject::Create("Page"));
      page_ = go->AddComponent<Scene>();
      page_->id = 10;
      page_->scene = page_;
    }
    for (auto& g : got_) g.clear();
    assets_->Register<Clip>(page_, "big-audio", [this](Clip c) { got_[0].push_back(c); });
    assets_->Register<Clip>(page_, "small-audio", [this](Clip c) { got_[1].push_back(c); });
    assets_->Register<Texture>(page_, "huge", [this](Texture t) { got_[2].push_back(t); });
    assets_->Register<Texture>(page_, "dot", [this](Texture t) { got_[3].push_back(t); });
  }

  bool Decoding(const std::string& key) {
    AssetsManager::Resource* r = assets_->GetResource(key);
    return r && r->load && r->load->decoding;
  }
  int Count(const std::string& key) {
    AssetsManager::Resource* r = assets_->GetResource(key);
    return r ? r->referenceCount : -1;
  }
  std::shared_ptr<Engine::Object> Got(int i) { return got_[i].empty() ? nullptr : got_[i].back(); }

  std::string dir_;
  Engine::GameObject* host_ = nullptr;
  AssetsManager* assets_ = nullptr;
  Scene* page_ = nullptr;
  std::vector<std::shared_ptr<Engine::Object>> got_[4];
};

TEST_F(DecodeJobTest, BigSoundsAndMembersComeFromThePoolAndSmallOnesFromTheFrame) {
  PoolHold hold;
  bool done = false;
  assets_->Load(page_, [&] { done = true; });
  Step(5);
  // The small ones are here although no worker is free (members are handed out as the run
  // ends, but the bundle holds the small one's texture already); the big ones wait.
  EXPECT_TRUE(std::dynamic_pointer_cast<Engine::AudioClip>(Got(1)));
  AssetBundle* bundle = assets_->GetResource("pics")->assetBundle.get();
  ASSERT_TRUE(bundle);
  EXPECT_TRUE(std::dynamic_pointer_cast<Engine::Texture2D>(bundle->Loaded("assets/files/dot.png")));
  EXPECT_FALSE(bundle->Loaded("assets/files/huge.png"));
  EXPECT_FALSE(Got(0));
  EXPECT_FALSE(Got(2));
  EXPECT_TRUE(Decoding("big-audio"));
  EXPECT_TRUE(Decoding("huge"));
  EXPECT_FALSE(done);
  EXPECT_TRUE(assets_->Loading());

  hold.Release();
  ASSERT_TRUE(StepUntilWall([&] { return done; }, 30.0));
  auto voice = std::dynamic_pointer_cast<Engine::AudioClip>(Got(0));
  ASSERT_TRUE(voice);
  EXPECT_FALSE(voice->isStreamed());
  EXPECT_EQ(voice->channels(), 2);
  EXPECT_EQ(voice->samples(), 5 * 48000);
  // The same samples as a clip opened on this thread.
  OpusAudioClip direct(Media("stereo_5s_big.opus"));
  ASSERT_TRUE(direct.audioClip());
  std::vector<float> a(size_t(voice->samples()) * 2), b(a.size());
  ASSERT_TRUE(voice->GetData(a, 0));
  ASSERT_TRUE(direct.audioClip()->GetData(b, 0));
  EXPECT_EQ(a, b);
  EXPECT_EQ(Count("big-audio"), 1);
  EXPECT_FALSE(assets_->GetResource("big-audio")->loaded);  // external sounds are never "loaded"

  auto huge = std::dynamic_pointer_cast<Engine::Texture2D>(Got(2));
  ASSERT_TRUE(huge);
  EXPECT_EQ(huge->width(), 2048);
  EXPECT_EQ(huge->height(), 1536);
  EXPECT_EQ(huge->format(), Engine::TextureFormat::RGBA32);
  EXPECT_EQ(Count("huge"), 1);
  EXPECT_EQ(Count("pics"), 2);  // one reference per member that took its asset
  for (auto& g : got_) EXPECT_EQ(g.size(), 1u);
  EXPECT_FALSE(assets_->Loading());
}

// Whatever ends the wait while the jobs are on the pool, nothing arrives afterwards and
// nothing is left behind; the page loads whole afterwards.
TEST_F(DecodeJobTest, LeavingBeforeTheJobsFinishDropsThem) {
  struct Case {
    const char* name;
    bool pageLeft;  // else the manager itself goes
  };
  for (const Case& c : {Case{"page left", true}, Case{"manager destroyed", false}}) {
    SCOPED_TRACE(c.name);
    if (!assets_) MakeManager();
    for (auto& g : got_) g.clear();
    bool done = false;
    {
      PoolHold hold;
      assets_->Load(page_, [&] { done = true; });
      ASSERT_TRUE(StepUntil([&] { return Decoding("big-audio") && Decoding("huge"); }, 10));
      if (c.pageLeft) {
        assets_->Unload(page_, nullptr);
        EXPECT_TRUE(done);
      } else {
        Engine::DestroyImmediate(host_);
        assets_ = nullptr;
      }
    }
    // The workers finish; their completions reach the main thread and are dropped there.
    Engine::ThreadPool::Shared().WaitIdle();
    Step(5);
    EXPECT_FALSE(Got(0));
    EXPECT_FALSE(Got(2));
    if (!assets_) continue;
    for (const char* key : {"big-audio", "huge"}) {
      SCOPED_TRACE(key);
      AssetsManager::Resource* r = assets_->GetResource(key);
      EXPECT_EQ(Count(key), 0);
      EXPECT_FALSE(r->load);
      EXPECT_FALSE(r->asset);
      EXPECT_FALSE(r->opusLoader);
      EXPECT_FALSE(r->loading);
    }
    EXPECT_FALSE(assets_->Loading());
  }

  if (!assets_) MakeManager();
  for (auto& g : got_) g.clear();
  bool done = false;
  assets_->Load(page_, [&] { done = true; });
  ASSERT_TRUE(StepUntilWall([&] { return done; }, 30.0));
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(Got(i)) << i;
  EXPECT_EQ(std::dynamic_pointer_cast<Engine::Texture2D>(Got(2))->width(), 2048);
}

// Two pages share a big member: the page left first does not take it from the other.
TEST_F(DecodeJobTest, AMemberSharedByTwoPagesSurvivesTheFirstOneLeaving) {
  auto* go = Track(Engine::GameObject::Create("Other page"));
  Scene* other = go->AddComponent<Scene>();
  other->id = 11;
  other->scene = other;
  std::vector<Texture> otherGot;
  assets_->Register<Texture>(other, "huge", [&](Texture t) { otherGot.push_back(t); });
  bool otherDone = false;
  {
    PoolHold hold;
    assets_->Load(page_, {});
    assets_->Load(other, [&] { otherDone = true; });
    ASSERT_TRUE(StepUntil([&] { return Decoding("huge"); }, 10));
    assets_->Unload(page_, nullptr);
    EXPECT_FALSE(otherDone);
  }
  ASSERT_TRUE(StepUntilWall([&] { return otherDone; }, 30.0));
  ASSERT_FALSE(otherGot.empty());
  ASSERT_TRUE(otherGot.back());
  EXPECT_EQ(otherGot.back()->width(), 2048);
  EXPECT_EQ(Count("huge"), 1);
}

}  // namespace
