/*
 * Checks what a subscriber is told, and when. Registering only records the wish under the scope
 * found from the given object; the callback runs when a load brings the asset, or at once if it is
 * already there. The type in the Register call decides how the content is handed over, so a kind
 * that does not fit the file gets null or no call at all. The tests therefore count calls as well
 * as values.
 */
#include "tests/player/assets/AssetsManagerFixture.h"

using namespace assetstest;

namespace {

// ---- subscriptions ------------------------------------------------------------

TEST_F(AssetsManagerTest, SubscriptionIsAnsweredWhenTheAssetArrives) {
  ASSERT_TRUE(Open(FixtureDir("assets")));
  Scene* page = MakeScene(10);
  Node* node = MakeNode(page, 101);
  // An empty vector means no call, while a null entry would mean a call without an asset.
  std::vector<Texture> seen;
  auto handle = assets_->Register<Texture>(node, "shared", [&](Texture t) { seen.push_back(t); });
  ASSERT_TRUE(handle);
  // The scope is the id of the scene above the node, not the node's own 101.
  EXPECT_EQ(handle->scope, 10);
  EXPECT_TRUE(seen.empty());  // nothing loaded yet: no answer with nothing
  // Two separate numbers: one subscription in scope 10, and zero references until a load runs.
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
  // No frame is stepped in between, so the callback has run inside Register, with the very texture
  // the first subscriber got.
  EXPECT_EQ(late, seen[0]);
}

TEST_F(AssetsManagerTest, SubscriptionsWithoutScopeOrKeyRecordNothing) {
  ASSERT_TRUE(Open(FixtureDir("assets")));
  // This object has no scene above it, so there is no scope to record under. The last case has a
  // scope but a key the book cannot resolve.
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
  // The extra value is kept with the subscription and passed along with the asset, so got stays 0
  // until the load and then becomes 42.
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
  // The counters tell a call with null from no call: a table wanted from "facts" gives one null
  // call, a texture wanted from "chime" gives none.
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
  // A streamed sound is counted like the rest although its loaded flag stays false, so that flag
  // alone cannot tell whether it is held.
  EXPECT_EQ(Count("page-audio"), 1);
  EXPECT_FALSE(assets_->GetResource("page-audio")->loaded);  // streamed sounds are never "loaded"
}

}  // namespace
