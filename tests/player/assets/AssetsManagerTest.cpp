#include "player/assets/AssetsManager.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

#include "engine/audio/AudioClip.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/io/Files.h"
#include "engine/io/ImageCodec.h"
#include "engine/io/ThreadPool.h"
#include "engine/render/Texture2D.h"
#include "player/assets/LoadScheduler.h"
#include "player/tree/Node.h"
#include "player/tree/Project.h"
#include "player/tree/Scene.h"
#include "tests/player/BookTestSupport.h"

using namespace ZozuVeradi;
using booktest::FixtureDir;
using Texture = std::shared_ptr<Engine::Texture2D>;
using Clip = std::shared_ptr<Engine::AudioClip>;

namespace {

class AssetsManagerTest : public booktest::BookTest {
 protected:
  void SetUp() override {
    BookTest::SetUp();
    host_ = Engine::GameObject::Create("Assets");
    assets_ = host_->AddComponent<AssetsManager>();
  }

  // Reads a book's index; true when it arrived.
  bool Open(const std::string& folder) {
    bool done = false, failed = false;
    assets_->Initialize(folder, [&](const MapPtr&) { done = true; }, [&] { failed = true; });
    StepUntilWall([&] { return done || failed; });
    return done;
  }

  // A scene object standing for a scope.
  Scene* MakeScene(int id) {
    auto* go = Track(Engine::GameObject::Create("Scene " + std::to_string(id)));
    auto* s = go->AddComponent<Scene>();
    s->id = id;
    s->scene = s;
    return s;
  }
  Node* MakeNode(Scene* scene, int id) {
    auto* go = Engine::GameObject::Create("Node " + std::to_string(id), scene->transform());
    auto* n = go->AddComponent<Node>();
    n->id = id;
    n->scene = scene;
    return n;
  }

  // Loads a scene's scope and waits for the run to end.
  void LoadScene(Scene* s) {
    bool done = false;
    assets_->Load(s, [&] { done = true; });
    ASSERT_TRUE(StepUntilWall([&] { return done; }));
  }

  int Count(const std::string& key) {
    AssetsManager::Resource* r = assets_->resources.count(key) ? assets_->resources[key].get() : nullptr;
    return r ? r->referenceCount : -1;
  }

  Engine::GameObject* host_ = nullptr;
  AssetsManager* assets_ = nullptr;
};

// ---- index -----------------------------------------------------------------

TEST_F(AssetsManagerTest, ReadsThePlainIndexWhenNoCompressedOneExists) {
  ASSERT_TRUE(Open(FixtureDir("minimal")));
  ASSERT_TRUE(assets_->data);
  EXPECT_EQ(booktest::Str(assets_->data->Get("uuid")), "fixture-minimal");
  EXPECT_FALSE(assets_->Loading());
}

TEST_F(AssetsManagerTest, PrefersTheCompressedIndex) {
  ASSERT_TRUE(Open(FixtureDir("lzf")));
  EXPECT_EQ(booktest::Str(assets_->data->Get("uuid")), "fixture-lzf");
}

TEST_F(AssetsManagerTest, LoadingIsSetWhileTheIndexIsRead) {
  bool done = false;
  assets_->Initialize(FixtureDir("minimal"), [&](const MapPtr&) { done = true; }, {});
  EXPECT_TRUE(assets_->Loading());
  EXPECT_FALSE(done);
  StepUntil([&] { return done; }, 10);
  EXPECT_TRUE(done);
  EXPECT_FALSE(assets_->Loading());
}

TEST_F(AssetsManagerTest, BrokenIndexesReachTheFailureCallback) {
  struct Case {
    const char* fixture;
    const char* logged;
  };
  const Case cases[] = {
      {"no-index", "Book index cannot be read"},
      {"truncated-index", "Book index cannot be decoded"},
      // A broken compressed index is not retried as the plain one beside it.
      {"corrupt-lzf", "out.datalzf cannot be decompressed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    log_->Clear();
    EXPECT_FALSE(Open(FixtureDir(c.fixture)));
    EXPECT_FALSE(assets_->data);
    EXPECT_FALSE(assets_->Loading());
    EXPECT_TRUE(log_->Contains(c.logged));
  }
}

TEST_F(AssetsManagerTest, IndexThatIsNotATableFails) {
  const std::string dir = WriteBook("list-root", Value::List({1, 2, 3}));
  EXPECT_FALSE(Open(dir));
  EXPECT_TRUE(log_->Contains("Book index is not a table"));
}

TEST_F(AssetsManagerTest, CompressedIndexBeyondTheCapIsRefused) {
  // 2 MiB of one repeated byte compress to a few kilobytes.
  Value big = Value::Map({"converter_version", 2, "blob", Value::TypedArray<uint8_t>(std::vector<uint8_t>(2 << 20, 7))});
  const std::string dir = WriteBook("bomb", big, true);
  assets_->maxDecompressedBytes = 1 << 20;
  EXPECT_FALSE(Open(dir));
  EXPECT_TRUE(log_->Contains("cannot be decompressed"));
}

TEST_F(AssetsManagerTest, FilesAndGroupsComeFromTheIndex) {
  ASSERT_TRUE(Open(FixtureDir("assets")));
  EXPECT_TRUE(assets_->HasFileName("shared.png"));
  EXPECT_FALSE(assets_->HasFileName("star.png"));  // inside the bundle
  ASSERT_EQ(assets_->bundles.size(), 1u);
  EXPECT_EQ(assets_->bundles[0]->key, "extras");
  ASSERT_TRUE(assets_->bundleResources.count("star.png"));
  EXPECT_EQ(assets_->bundles[0]->resource->type, AssetsManager::Type::Bundle);
  EXPECT_EQ(assets_->bundles[0]->resource->filename, "extras.bundle");
}

// ---- keys and paths ------------------------------------------------------------

TEST_F(AssetsManagerTest, ResolvesKeysThroughTheExtensionTable) {
  ASSERT_TRUE(Open(FixtureDir("assets")));
  struct Case {
    const char* key;
    AssetsManager::Type type;
    const char* filename;
  };
  const Case cases[] = {
      {"shared", AssetsManager::Type::Image, "shared.png"},
      {"photo", AssetsManager::Type::Image, "photo.jpg"},
      {"chime", AssetsManager::Type::Audio, "chime.wav"},
      {"song", AssetsManager::Type::Audio, "song.ogg"},
      {"facts", AssetsManager::Type::Binary, "facts.bor"},
      {"table", AssetsManager::Type::LZFCompressedData, "table.borlzf"},
      {"both", AssetsManager::Type::Audio, "both.mp3"},  // .mp3 wins over .wav
      {"star", AssetsManager::Type::Image, "star.png"},  // a bundle member
      // "atlas" and "audio" need no entry in files; "atlas" is tested first.
      {"not-listed-atlas", AssetsManager::Type::ExternalImage, "not-listed-atlas.webp"},
      {"page-audio", AssetsManager::Type::ExternalAudio, "page-audio.opus"},
      {"audio-atlas", AssetsManager::Type::ExternalImage, "audio-atlas.webp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    AssetsManager::Resource* r = assets_->GetResource(c.key);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->type, c.type);
    EXPECT_EQ(r->filename, c.filename);
  }
  EXPECT_NE(assets_->GetResource("star")->bundle, nullptr);
  EXPECT_EQ(assets_->GetResource("nothing-here"), nullptr);
  EXPECT_FALSE(assets_->HasResource("nothing-here"));
  EXPECT_EQ(assets_->resources.count("nothing-here"), 0u);
}

TEST_F(AssetsManagerTest, WindowsTableNeverFindsMp3) {
  ASSERT_TRUE(Open(FixtureDir("assets")));
  assets_->assetTypes = AssetsManager::platformAssetTypes().at(AssetsManager::Platform::WindowsPlayer);
  AssetsManager::Resource* r = assets_->GetResource("both");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->filename, "both.wav");
}

TEST(AssetsManagerStatic, UrlRule) {
  EXPECT_EQ(AssetsManager::ToUrl("/books/a/out.data"), "file:///books/a/out.data");
  EXPECT_EQ(AssetsManager::ToUrl("C:/books/out.data"), "file://C:/books/out.data");
  EXPECT_EQ(AssetsManager::ToUrl("jar:file:///app.apk!/out.data"), "jar:file:///app.apk!/out.data");
  EXPECT_EQ(AssetsManager::ToUrl("http://127.0.0.1/out.data"), "http://127.0.0.1/out.data");
  // File names with URL delimiters still name the file.
  EXPECT_EQ(AssetsManager::ToUrl("/a/100%/b#1?.png"), "file:///a/100%25/b%231%3F.png");
}

TEST(AssetsManagerStatic, TextureFormatFromTheKey) {
  using F = Engine::TextureFormat;
  EXPECT_EQ(AssetsManager::GetTextureFormatByFileName("x-A8-atlas"), F::Alpha8);
  EXPECT_EQ(AssetsManager::GetTextureFormatByFileName("x-RGBAh-atlas"), F::RGBA4444);
  EXPECT_EQ(AssetsManager::GetTextureFormatByFileName("x-RGBh-atlas"), F::RGB565);
  EXPECT_EQ(AssetsManager::GetTextureFormatByFileName("x-A8-RGBh-atlas"), F::Alpha8);
  EXPECT_EQ(AssetsManager::GetTextureFormatByFileName("x-a8-atlas"), F::RGBA32);
}

TEST_F(AssetsManagerTest, HostileNamesNeverLeaveTheBookFolder) {
  const std::string dir = CopyFixture("hostile-paths");
  // A file beside the book and a link inside the book that points to it.
  Engine::Files::WriteAtomic(root_ + "/copies/outside.png", std::string("secret"));
  std::filesystem::create_symlink(root_ + "/copies/outside.png", dir + "/link.png");
  ASSERT_TRUE(Open(dir));

  EXPECT_TRUE(assets_->HasFileName("safe.png"));
  EXPECT_EQ(assets_->files.size(), 2u);  // safe.png and link.png
  for (const char* key : {"../outside", "/etc/hostname", "sub/../../outside", "..\\outside", "C:evil",
                          "../../outside", "x/../../../etc/passwd-atlas", "../up-audio"}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(assets_->GetResource(key), nullptr);
  }
  EXPECT_EQ(assets_->bundles.size(), 1u);  // "../evil" refused, "good" kept without its member
  EXPECT_TRUE(assets_->bundleResources.empty());
  EXPECT_TRUE(log_->Contains("Refused book file name: ../outside.png"));
  EXPECT_TRUE(log_->Contains("Refused book bundle name: ../evil.bundle"));

  Scene* page = MakeScene(1);
  Texture safe, linked;
  bool linkedCalledWithAsset = false;
  assets_->Register<Texture>(page, "safe", [&](Texture t) { safe = t; });
  assets_->Register<Texture>(page, "link", [&](Texture t) {
    linked = t;
    if (t) linkedCalledWithAsset = true;
  });
  LoadScene(page);
  ASSERT_TRUE(safe);
  EXPECT_EQ(safe->width(), 2);
  EXPECT_FALSE(linkedCalledWithAsset);
  EXPECT_TRUE(log_->Contains("Refused asset path: link.png"));
}

// ---- subscriptions ------------------------------------------------------------

TEST_F(AssetsManagerTest, SubscriptionIsAnsweredWhenTheAssetArrives) {
  ASSERT_TRUE(Open(FixtureDir("assets")));
  Scene* page = MakeScene(10);
  Node* node = MakeNode(page, 101);
  std::vector<Texture> seen;
  auto handle = assets_->Register<Texture>(node, "shared", [&](Texture t) { seen.push_back(t); });
  ASSERT_TRUE(handle);
  EXPECT_EQ(handle->scope, 10);
  EXPECT_TRUE(seen.empty());  // nothing loaded yet: no answer with nothing
  EXPECT_EQ(assets_->scopeDependencies[10]["shared"], 1);
  EXPECT_EQ(Count("shared"), 0);  // subscribing loads nothing
  Step(3);
  EXPECT_TRUE(seen.empty());

  LoadScene(page);
  ASSERT_EQ(seen.size(), 1u);
  ASSERT_TRUE(seen[0]);
  EXPECT_EQ(seen[0]->width(), 8);
  EXPECT_EQ(Count("shared"), 1);

  // A late subscriber gets the asset at once.
  Texture late;
  assets_->Register<Texture>(MakeNode(page, 102), "shared", [&](Texture t) { late = t; });
  EXPECT_EQ(late, seen[0]);
}

TEST_F(AssetsManagerTest, SubscriptionsWithoutScopeOrKeyRecordNothing) {
  ASSERT_TRUE(Open(FixtureDir("assets")));
  auto* loose = Track(Engine::GameObject::Create("Loose"));
  int calls = 0;
  EXPECT_FALSE(assets_->Register<Texture>(loose, "shared", [&](Texture) { ++calls; }));
  EXPECT_FALSE(assets_->Register<Texture>(MakeScene(3), "", [&](Texture) { ++calls; }));
  EXPECT_FALSE(assets_->Register<Texture>(MakeScene(4), "unknown-key", [&](Texture) { ++calls; }));
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(assets_->scopeDependencies.empty());
  EXPECT_TRUE(assets_->componentDependencies.empty());
}

TEST_F(AssetsManagerTest, UserValueReachesTheSubscriber) {
  ASSERT_TRUE(Open(FixtureDir("assets")));
  Scene* page = MakeScene(10);
  int got = 0;
  assets_->Register<Texture, int>(page, "shared", std::function<void(Texture, int)>([&](Texture, int v) { got = v; }), 42);
  EXPECT_EQ(got, 0);
  LoadScene(page);
  EXPECT_EQ(got, 42);
}

TEST_F(AssetsManagerTest, ContentIsDeliveredByTheSubscribedKind) {
  ASSERT_TRUE(Open(FixtureDir("assets")));
  Scene* page = MakeScene(10);
  BytesPtr factsBytes, tableBytes;
  MapPtr factsTable, tableTable;
  int factsTableCalls = 0, tableBytesCalls = 0;
  Texture onAudio;
  int textureOnAudioCalls = 0;
  Clip chime;
  assets_->Register<BytesPtr>(page, "facts", [&](BytesPtr b) { factsBytes = b; });
  assets_->Register<MapPtr>(page, "facts", [&](MapPtr m) {
    factsTable = m;
    ++factsTableCalls;
  });
  assets_->Register<BytesPtr>(page, "table", [&](BytesPtr b) {
    tableBytes = b;
    ++tableBytesCalls;
  });
  assets_->Register<MapPtr>(page, "table", [&](MapPtr m) { tableTable = m; });
  assets_->Register<Clip>(page, "chime", [&](Clip c) { chime = c; });
  assets_->Register<Texture>(page, "chime", [&](Texture t) {
    onAudio = t;
    ++textureOnAudioCalls;
  });
  LoadScene(page);

  ASSERT_TRUE(factsBytes);
  EXPECT_EQ(booktest::Str(BOR::Decode(*factsBytes).AsMap()->Get("kind")), "facts");
  EXPECT_FALSE(factsTable);  // only ".borlzf" files are decoded into tables
  EXPECT_EQ(factsTableCalls, 1);
  ASSERT_TRUE(tableTable);
  EXPECT_EQ(booktest::Str(tableTable->Get("kind")), "table");
  EXPECT_FALSE(tableBytes);  // a byte subscription on ".borlzf" gets null
  EXPECT_EQ(tableBytesCalls, 1);
  ASSERT_TRUE(chime);
  EXPECT_EQ(chime->frequency(), 22050);
  // A texture subscription on a sound is never called with it.
  EXPECT_EQ(textureOnAudioCalls, 0);
  EXPECT_FALSE(onAudio);
}

TEST_F(AssetsManagerTest, LoadsEveryKindOfFile) {
  ASSERT_TRUE(Open(FixtureDir("assets")));
  Scene* page = MakeScene(10);
  Texture photo, atlas, star;
  Clip song, voice, bell;
  BytesPtr more;
  assets_->Register<Texture>(page, "photo", [&](Texture t) { photo = t; });
  assets_->Register<Texture>(page, "story-atlas", [&](Texture t) { atlas = t; });
  assets_->Register<Texture>(page, "star", [&](Texture t) { star = t; });
  assets_->Register<Clip>(page, "song", [&](Clip c) { song = c; });
  assets_->Register<Clip>(page, "page-audio", [&](Clip c) { voice = c; });
  assets_->Register<Clip>(page, "bell", [&](Clip c) { bell = c; });
  assets_->Register<BytesPtr>(page, "more", [&](BytesPtr b) { more = b; });
  LoadScene(page);

  ASSERT_TRUE(photo);
  EXPECT_EQ(photo->width(), 8);
  EXPECT_EQ(photo->height(), 4);
  ASSERT_TRUE(atlas);  // the WebP atlas, through the image cache
  EXPECT_EQ(atlas->width(), 4);
  ASSERT_TRUE(song);
  ASSERT_TRUE(voice);  // streamed Opus
  EXPECT_EQ(voice->frequency(), 48000);
  ASSERT_TRUE(star);  // bundle members
  EXPECT_EQ(star->width(), 4);
  ASSERT_TRUE(bell);
  ASSERT_TRUE(more);
  EXPECT_EQ(booktest::Str(BOR::Decode(*more).AsMap()->Get("kind")), "more");
  // Each member holds one reference of its bundle.
  EXPECT_EQ(Count("extras"), 3);
  EXPECT_EQ(Count("page-audio"), 1);
  EXPECT_FALSE(assets_->GetResource("page-audio")->loaded);  // streamed sounds are never "loaded"
}

// ---- scopes and reference counts ----------------------------------------------------

TEST_F(AssetsManagerTest, SharedKeySurvivesASceneSwap) {
  ASSERT_TRUE(Open(FixtureDir("assets")));
  Scene* a = MakeScene(10);
  Scene* b = MakeScene(11);
  std::vector<Texture> sharedA, photoA;
  Clip songB;
  assets_->Register<Texture>(MakeNode(a, 101), "shared", [&](Texture t) { sharedA.push_back(t); });
  assets_->Register<Texture>(MakeNode(a, 102), "photo", [&](Texture t) { photoA.push_back(t); });
  assets_->Register<Texture>(MakeNode(b, 111), "shared", [&](Texture) {});
  assets_->Register<Clip>(MakeNode(b, 112), "song", [&](Clip c) { songB = c; });
  LoadScene(a);
  ASSERT_TRUE(sharedA.back());
  Texture shared = sharedA.back();
  EXPECT_EQ(Count("shared"), 1);

  bool done = false;
  int peak = 0;
  assets_->SwitchScene(a, b, [&] { done = true; });
  peak = Count("shared");  // counted for the new scene before the old one lets go
  ASSERT_TRUE(StepUntil([&] { return done; }, 60));
  EXPECT_EQ(peak, 2);
  EXPECT_EQ(Count("shared"), 1);
  EXPECT_FALSE(shared->destroyed());
  EXPECT_TRUE(sharedA.back());  // never told that it went away
  EXPECT_EQ(Count("photo"), 0);
  EXPECT_FALSE(photoA.back());  // released: the subscriber got null
  EXPECT_TRUE(songB);
  EXPECT_EQ(assets_->ScopeHoldCount(10, "shared"), 0);
  EXPECT_EQ(assets_->ScopeHoldCount(11, "shared"), 1);
}

TEST_F(AssetsManagerTest, ReferenceCountsAcrossTwoScopes) {
  ASSERT_TRUE(Open(FixtureDir("assets")));
  Scene* a = MakeScene(10);
  Scene* b = MakeScene(11);
  assets_->Register<Texture>(a, "shared", [](Texture) {});
  assets_->Register<Texture>(b, "shared", [](Texture) {});
  LoadScene(a);
  LoadScene(b);
  EXPECT_EQ(Count("shared"), 2);
  // A scope releases only what its own loads counted, once.
  bool done = false;
  assets_->Unload(a, [&] { done = true; });
  EXPECT_TRUE(done);
  assets_->Unload(a, nullptr);
  EXPECT_EQ(Count("shared"), 1);
  assets_->Unload(b, nullptr);
  EXPECT_EQ(Count("shared"), 0);
  EXPECT_FALSE(assets_->GetResource("shared")->asset);
}

TEST_F(AssetsManagerTest, ProjectScopeLoadsAndReleases) {
  ASSERT_TRUE(Open(FixtureDir("assets")));
  auto* go = Track(Engine::GameObject::Create("Project"));
  auto* project = go->AddComponent<Project>();
  project->id = 0;
  Texture got;
  assets_->Register<Texture>(project, "shared", [&](Texture t) { got = t; });
  bool loaded = false;
  assets_->Load(project, [&] { loaded = true; });
  EXPECT_TRUE(log_->Contains("Going to load:shared"));
  ASSERT_TRUE(StepUntil([&] { return loaded; }, 30));
  EXPECT_TRUE(got);
  bool released = false;
  assets_->Unload(project, [&] { released = true; });
  EXPECT_TRUE(released);
  EXPECT_FALSE(got);
}

TEST_F(AssetsManagerTest, LoadOfLoadedKeysEndsInsideTheCall) {
  ASSERT_TRUE(Open(FixtureDir("assets")));
  Scene* a = MakeScene(10);
  assets_->Register<Texture>(a, "shared", [](Texture) {});
  LoadScene(a);
  bool done = false;
  assets_->Load(std::vector<std::string>{"shared"}, [&] { done = true; });
  EXPECT_TRUE(done);
  EXPECT_EQ(Count("shared"), 2);
  EXPECT_FALSE(assets_->Loading());
}

TEST_F(AssetsManagerTest, UnregisterKeepsCountsSymmetric) {
  ASSERT_TRUE(Open(FixtureDir("assets")));
  Scene* a = MakeScene(10);
  Node* first = MakeNode(a, 101);
  Node* second = MakeNode(a, 102);
  Texture firstSeen;
  assets_->Register<Texture>(first, "photo", [&](Texture t) { firstSeen = t; });
  LoadScene(a);
  ASSERT_TRUE(firstSeen);
  // A subscriber that comes and goes while the scene shows changes no count.
  auto h1 = assets_->Register<Texture>(second, "photo", [](Texture) {});
  assets_->Register<Texture>(second, "shared", [](Texture) {});
  assets_->UnRegister(h1);
  assets_->UnRegister(h1);  // twice: nothing more
  EXPECT_EQ(Count("photo"), 1);
  EXPECT_FALSE(firstSeen->destroyed());
  assets_->UnRegister(second);
  EXPECT_EQ(assets_->componentDependencies.count(second), 0u);
  EXPECT_EQ(assets_->scopeDependencies[10].count("shared"), 0u);
  EXPECT_EQ(assets_->scopeDependencies[10]["photo"], 1);
  EXPECT_FALSE(h1->resource);
  // The scope still releases what it loaded.
  assets_->Unload(a, nullptr);
  EXPECT_EQ(Count("photo"), 0);
  EXPECT_FALSE(firstSeen);
}

TEST_F(AssetsManagerTest, DestroyedSubscriberIsNeverCalled) {
  ASSERT_TRUE(Open(FixtureDir("assets")));
  Scene* a = MakeScene(10);
  Node* node = MakeNode(a, 101);
  int calls = 0;
  assets_->Register<Texture>(node, "photo", [&](Texture) { ++calls; });
  assets_->Register<Texture>(a, "photo", [](Texture) {});
  LoadScene(a);
  EXPECT_EQ(calls, 1);
  Engine::DestroyImmediate(node->gameObject());
  assets_->Unload(a, nullptr);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(Count("photo"), 0);
}

TEST_F(AssetsManagerTest, ReleaseDuringALoadRunIsDeferred) {
  ASSERT_TRUE(Open(FixtureDir("assets")));
  Scene* a = MakeScene(10);
  Texture photo;
  assets_->Register<Texture>(a, "photo", [&](Texture t) { photo = t; });
  LoadScene(a);
  ASSERT_TRUE(photo);

  bool songDone = false;
  ASSERT_TRUE(assets_->HasResource("song"));
  assets_->Load(std::vector<std::string>{"song"}, [&] { songDone = true; });
  ASSERT_TRUE(assets_->Loading());
  assets_->Unload(std::vector<std::string>{"photo"});
  EXPECT_EQ(Count("photo"), 1);  // postponed
  EXPECT_TRUE(photo);
  EXPECT_EQ(assets_->deferredResourcesToUnload.size(), 1u);
  ASSERT_TRUE(StepUntil([&] { return songDone && !photo; }, 10));
  EXPECT_EQ(Count("photo"), 0);
  EXPECT_TRUE(assets_->deferredResourcesToUnload.empty());
}

TEST_F(AssetsManagerTest, ConcurrentRunsAreCountedNotOneFlag) {
  ASSERT_TRUE(Open(FixtureDir("assets")));
  Scene* a = MakeScene(10);
  Scene* b = MakeScene(11);
  assets_->Register<Texture>(a, "photo", [](Texture) {});
  assets_->Register<Texture>(b, "photo", [](Texture) {});
  assets_->Register<Clip>(b, "song", [](Clip) {});
  bool aDone = false, bDone = false;
  assets_->Load(a, [&] { aDone = true; });
  assets_->Load(b, [&] { bDone = true; });
  EXPECT_EQ(assets_->RunningLoads(), 2u);
  ASSERT_TRUE(StepUntil([&] { return aDone && bDone; }, 60));
  EXPECT_FALSE(assets_->Loading());
  // b waited for the photo that a was fetching and holds its own reference of it.
  EXPECT_EQ(Count("photo"), 2);
  EXPECT_EQ(assets_->ScopeHoldCount(11, "photo"), 1);
}

TEST_F(AssetsManagerTest, LoadingStaysSetUntilTheLastRunEnds) {
  ASSERT_TRUE(Open(FixtureDir("assets")));
  Scene* a = MakeScene(10);
  assets_->Register<Texture>(a, "shared", [](Texture) {});
  LoadScene(a);
  bool slowDone = false, quickDone = false;
  ASSERT_TRUE(assets_->HasResource("song"));
  assets_->Load(std::vector<std::string>{"song"}, [&] { slowDone = true; });
  assets_->Load(std::vector<std::string>{"shared"}, [&] { quickDone = true; });  // all loaded: ends at once
  EXPECT_TRUE(quickDone);
  EXPECT_FALSE(slowDone);
  EXPECT_TRUE(assets_->Loading());
  StepUntil([&] { return slowDone; }, 10);
  EXPECT_FALSE(assets_->Loading());
}

TEST_F(AssetsManagerTest, MissingFileIsRetriedThenGivenUp) {
  ASSERT_TRUE(Open(FixtureDir("missing-files")));
  Scene* page = MakeScene(1);
  int ghostWithAsset = 0;
  Texture here;
  assets_->Register<Texture>(page, "ghost", [&](Texture t) { ghostWithAsset += t ? 1 : 0; });
  assets_->Register<Texture>(page, "here", [&](Texture t) { here = t; });
  LoadScene(page);
  EXPECT_EQ(log_->Count("Retry downloading: "), 4u);
  EXPECT_TRUE(log_->Contains("Failed to load: "));
  EXPECT_EQ(ghostWithAsset, 0);
  EXPECT_TRUE(here);
  AssetsManager::Resource* ghost = assets_->GetResource("ghost");
  EXPECT_FALSE(ghost->loaded);
  EXPECT_FALSE(ghost->loading);
  EXPECT_EQ(ghost->referenceCount, 0);
  EXPECT_FALSE(assets_->Loading());
}

TEST_F(AssetsManagerTest, UnloadAllForgetsTheBook) {
  ASSERT_TRUE(Open(FixtureDir("assets")));
  Scene* a = MakeScene(10);
  Texture photo;
  auto handle = assets_->Register<Texture>(a, "photo", [&](Texture t) { photo = t; });
  LoadScene(a);
  ASSERT_TRUE(photo);
  Texture kept = photo;
  assets_->UnloadAll();
  EXPECT_FALSE(photo);
  EXPECT_TRUE(kept->destroyed());
  EXPECT_FALSE(handle->resource);
  EXPECT_TRUE(assets_->resources.empty());
  EXPECT_TRUE(assets_->scopeDependencies.empty());
  EXPECT_TRUE(assets_->componentDependencies.empty());
  EXPECT_TRUE(assets_->bundles.empty());
  EXPECT_TRUE(assets_->files.empty());
  EXPECT_FALSE(assets_->data);
  EXPECT_TRUE(assets_->path.empty());
  EXPECT_FALSE(assets_->Loading());
  assets_->UnRegister(handle);  // harmless afterwards
}

TEST_F(AssetsManagerTest, UnloadAllStopsRunsInFlight) {
  ASSERT_TRUE(Open(FixtureDir("assets")));
  Scene* a = MakeScene(10);
  assets_->Register<Clip>(a, "song", [](Clip) {});
  bool done = false;
  assets_->Load(a, [&] { done = true; });
  assets_->UnloadAll();
  Step(5);
  EXPECT_FALSE(done);  // its completion belongs to a book that is gone
  EXPECT_FALSE(assets_->Loading());
}

TEST_F(AssetsManagerTest, ReleasingTheLastMemberUnloadsTheBundle) {
  ASSERT_TRUE(Open(FixtureDir("assets")));
  Scene* a = MakeScene(10);
  Scene* b = MakeScene(11);
  Texture star;
  assets_->Register<Texture>(a, "star", [&](Texture t) { star = t; });
  assets_->Register<Clip>(b, "bell", [](Clip) {});
  LoadScene(a);
  LoadScene(b);
  EXPECT_EQ(Count("extras"), 2);
  assets_->Unload(a, nullptr);
  EXPECT_EQ(Count("extras"), 1);
  EXPECT_FALSE(star);
  ASSERT_TRUE(assets_->GetResource("extras")->assetBundle);
  assets_->Unload(b, nullptr);
  EXPECT_EQ(Count("extras"), 0);
  EXPECT_FALSE(assets_->GetResource("extras")->assetBundle);
}

// ---- requests over HTTP: stalls and pictures that never arrive ------------------------

class BookServer {
 public:
  explicit BookServer(std::string folder) : folder_(std::move(folder)) {
    server_.Get(R"(/book/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
      const std::string name = req.matches[1];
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
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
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
  assets_->Register<Texture>(page, "missing-atlas", [&](Texture t) { withAsset += t ? 1 : 0; });
  bool done = false;
  assets_->Load(page, [&] { done = true; });
  for (int i = 0; i < 400 && !done; ++i) {
    Step(1, 0.05f);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_TRUE(done);
  EXPECT_EQ(withAsset, 0);
  EXPECT_TRUE(log_->Contains("Failed to load: " + server.Url() + "/missing-atlas.webp"));
  EXPECT_FALSE(assets_->Loading());
}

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
