/*
 * Checks who keeps an asset alive. Scenes and projects act as scopes: subscribing under one
 * records which keys it needs, loading the scope adds a reference to each of those keys, and
 * unloading it gives back just what its loads added. An asset whose count reaches zero is dropped
 * and its subscribers get null. Since releases wait for running loads and several runs may
 * overlap, the tests also follow the counts and the loading state while runs are in flight. Each
 * test opens a book first, because keys resolve against its index.
 */
#include "tests/player/assets/AssetsManagerFixture.h"

using namespace assetstest;

namespace {

// ---- scopes and reference counts ----------------------------------------------------

TEST_F(AssetsManagerTest, SharedKeySurvivesASceneSwap) {
  ASSERT_TRUE(Open(FixtureDir("assets")));
  Scene* a = MakeScene(10);
  Scene* b = MakeScene(11);
  // Vectors keep each answer, so back() is the latest one and a null that arrives later is seen as
  // well.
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
  // The count goes 1, 2, 1 and does not touch 0, which is why the texture is not destroyed in
  // between. "photo" is needed by the old scene alone and goes from 1 to 0.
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
  // The first unload already gave back this scope's hold, so the count stays at 1, the reference
  // of b, and does not fall to 0.
  assets_->Unload(a, nullptr);
  EXPECT_EQ(Count("shared"), 1);
  assets_->Unload(b, nullptr);
  EXPECT_EQ(Count("shared"), 0);
  // The resource entry outlives its asset, so the key can still be looked up.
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
  // Checked before a frame has been stepped: the load starts inside the call.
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
  // Loading by key list adds a reference of its own, from 1 to 2, even though nothing has to be
  // fetched.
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
  // Nothing has loaded this key; the subscription alone puts it among the needs of scope 10 until
  // second is unregistered.
  assets_->Register<Texture>(second, "shared", [](Texture) {});
  assets_->UnRegister(h1);
  assets_->UnRegister(h1);  // twice: nothing more
  EXPECT_EQ(Count("photo"), 1);
  EXPECT_FALSE(firstSeen->destroyed());
  // Unregistering by component drops what that node still has, here "shared". The scope's tally
  // for "photo" stays at 1 because first still subscribes.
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
  // A second subscriber on the scene keeps "photo" needed by the scope once the node is gone.
  assets_->Register<Texture>(a, "photo", [](Texture) {});
  LoadScene(a);
  EXPECT_EQ(calls, 1);
  Engine::DestroyImmediate(node->gameObject());
  // This release would send null to the node's callback, so calls would become 2 if the dead
  // subscriber were still listed.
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
  // Waits for both, since the queued release is carried out once the running load has ended, and
  // the null answer shows that it happened.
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
  // The number of open runs is tracked, so the end of one cannot clear the loading state of the
  // other.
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
  // LoadScene has returned, so the run completes even with a missing file. Four retries are logged
  // before the key is given up.
  EXPECT_EQ(log_->Count("Retry downloading: "), 4u);
  EXPECT_TRUE(log_->Contains("Failed to load: "));
  EXPECT_EQ(ghostWithAsset, 0);
  EXPECT_TRUE(here);
  AssetsManager::Resource* ghost = assets_->GetResource("ghost");
  EXPECT_FALSE(ghost->loaded);
  EXPECT_FALSE(ghost->loading);
  // A failed load holds no reference, so there is nothing for the scope to give back later.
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
  // A second pointer keeps the C++ object reachable after photo becomes null, so destroyed() can
  // be asked. UnloadAll destroys the texture even while someone still points to it.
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
  // Five frames leave room for a late completion to show up if the run had not been stopped.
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
  // The bundle is counted once per loaded member: star and bell make 2, unloading a leaves 1,
  // unloading b leaves 0, and only then is the bundle itself let go.
  EXPECT_EQ(Count("extras"), 2);
  assets_->Unload(a, nullptr);
  EXPECT_EQ(Count("extras"), 1);
  EXPECT_FALSE(star);
  ASSERT_TRUE(assets_->GetResource("extras")->assetBundle);
  assets_->Unload(b, nullptr);
  EXPECT_EQ(Count("extras"), 0);
  EXPECT_FALSE(assets_->GetResource("extras")->assetBundle);
}

}  // namespace
