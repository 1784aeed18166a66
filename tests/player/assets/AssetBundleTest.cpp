/*
 * Opens an archive of book assets from memory and checks how members are looked up, decoded,
 * cached and released. A bundle keeps what it has loaded, and unloading it also empties objects
 * that callers still hold. Damaged input must yield no bundle.
 */
#include "player/assets/AssetBundle.h"

#include <gtest/gtest.h>

#include "engine/audio/AudioClip.h"
#include "engine/render/Texture2D.h"
#include "tests/player/BookTestSupport.h"

using namespace ZozuVeradi;

namespace {

class AssetBundleTest : public booktest::BookTest {
 protected:
  // A failure here is only recorded, because gtest's ASSERT macros need a function returning void.
  // Callers therefore assert on the bundle before using it.
  std::unique_ptr<AssetBundle> OpenFixture() {
    auto bytes = Engine::Files::ReadAll(booktest::FixtureDir("assets") + "/extras.bundle");
    EXPECT_TRUE(bytes);
    std::string error;
    auto bundle = AssetBundle::LoadFromMemory(*bytes, &error);
    EXPECT_TRUE(bundle) << error;
    return bundle;
  }
};

TEST_F(AssetBundleTest, MembersDecodeByExtension) {
  auto bundle = OpenFixture();
  ASSERT_TRUE(bundle);
  EXPECT_TRUE(bundle->Contains("assets/files/star.png"));
  // Members are found by their full path in the archive, not by file name.
  EXPECT_FALSE(bundle->Contains("star.png"));
  auto star = std::dynamic_pointer_cast<Engine::Texture2D>(bundle->LoadAsset("assets/files/star.png"));
  ASSERT_TRUE(star);
  EXPECT_EQ(star->width(), 4);
  EXPECT_EQ(star->name(), "star");
  EXPECT_TRUE(std::dynamic_pointer_cast<Engine::AudioClip>(bundle->LoadAsset("assets/files/bell.wav")));
  auto more = std::dynamic_pointer_cast<BinaryAsset>(bundle->LoadAsset("assets/files/more.bor"));
  ASSERT_TRUE(more);
  EXPECT_FALSE(more->bytes().empty());
  // The same object while the bundle is open.
  EXPECT_EQ(bundle->LoadAsset("assets/files/star.png"), star);
  EXPECT_EQ(bundle->LoadAsset("assets/files/none.png"), nullptr);
  // Star, bell and more. The second request for star adds nothing, nor does the missing member,
  // while the bell counts although the test kept no pointer to it.
  EXPECT_EQ(bundle->loadedAssetCount(), 3u);
}

TEST_F(AssetBundleTest, UnloadDestroysWhatWasTakenFromIt) {
  auto bundle = OpenFixture();
  ASSERT_TRUE(bundle);
  auto star = std::dynamic_pointer_cast<Engine::Texture2D>(bundle->LoadAsset("assets/files/star.png"));
  auto more = std::dynamic_pointer_cast<BinaryAsset>(bundle->LoadAsset("assets/files/more.bor"));
  ASSERT_TRUE(star && more);
  bundle->Unload(true);
  EXPECT_FALSE(bundle->isOpen());
  // The test's own shared pointers keep these objects in memory, so their state can still be read
  // after the unload.
  EXPECT_TRUE(star->destroyed());
  EXPECT_TRUE(more->bytes().empty());
  EXPECT_FALSE(more->IsAlive());
  EXPECT_EQ(bundle->LoadAsset("assets/files/star.png"), nullptr);
}

TEST_F(AssetBundleTest, BrokenArchivesAreRefused) {
  std::string error;
  EXPECT_FALSE(AssetBundle::LoadFromMemory({}, &error));
  // Begins with the ZIP local header signature but ends right after it, so a check of the first
  // bytes alone would accept it.
  EXPECT_FALSE(AssetBundle::LoadFromMemory({'P', 'K', 3, 4, 0, 0}, &error));
  EXPECT_FALSE(error.empty());
  // Cut in half: the central directory is gone.
  auto bytes = *Engine::Files::ReadAll(booktest::FixtureDir("assets") + "/extras.bundle");
  bytes.resize(bytes.size() / 2);
  EXPECT_FALSE(AssetBundle::LoadFromMemory(bytes, &error));
}

}  // namespace
