/*
 * Checks how a book's index is read and how keys become files. Opening a book decodes the index
 * into a table, from which the list of files and the bundles are filled; a key is then matched
 * against these through an ordered table of extensions, or by a word within the key itself. Names
 * that point outside the book folder are turned away, both when the index is read and when a key
 * or a real path is resolved. Two static helpers, for URLs and texture formats, are tested without
 * a manager.
 */
#include "tests/player/assets/AssetsManagerFixture.h"

using namespace assetstest;

namespace {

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
  // Initialize returns before the index has been read, so callers have to wait for a callback
  // before using the data.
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
    // The cases share one manager and one log, so without clearing, a message from an earlier case
    // could satisfy a later check.
    log_->Clear();
    EXPECT_FALSE(Open(FixtureDir(c.fixture)));
    EXPECT_FALSE(assets_->data);
    EXPECT_FALSE(assets_->Loading());
    EXPECT_TRUE(log_->Contains(c.logged));
  }
}

TEST_F(AssetsManagerTest, IndexThatIsNotATableFails) {
  // The root is well-formed and decodes, but a list has no named fields to read, so it is refused
  // at a later step than a truncated index.
  const std::string dir = WriteBook("list-root", Value::List({1, 2, 3}));
  EXPECT_FALSE(Open(dir));
  EXPECT_TRUE(log_->Contains("Book index is not a table"));
}

TEST_F(AssetsManagerTest, CompressedIndexBeyondTheCapIsRefused) {
  // 2 MiB of one repeated byte compress to a few kilobytes.
  Value big = Value::Map({"converter_version", 2, "blob", Value::TypedArray<uint8_t>(std::vector<uint8_t>(2 << 20, 7))});
  const std::string dir = WriteBook("bomb", big, true);
  // The blob alone is 2 << 20 = 2,097,152 bytes and the cap is 1 << 20 = 1,048,576, so unpacking
  // goes over. The cap is set before Open because it applies while the index is read.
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
  // A bundle is a resource too, with its own type, reference count and file name, here the key
  // plus ".bundle".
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
  // A failed lookup leaves no entry behind.
  EXPECT_EQ(assets_->resources.count("nothing-here"), 0u);
}

TEST_F(AssetsManagerTest, WindowsTableNeverFindsMp3) {
  ASSERT_TRUE(Open(FixtureDir("assets")));
  // Replaced before the first lookup of "both", which in a fresh fixture has not been resolved
  // yet. With this table .mp3 is passed over and .wav is the match.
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
  // The tag is case-sensitive: a8 is no match and falls back to RGBA32.
  EXPECT_EQ(AssetsManager::GetTextureFormatByFileName("x-a8-atlas"), F::RGBA32);
}

TEST_F(AssetsManagerTest, HostileNamesNeverLeaveTheBookFolder) {
  const std::string dir = CopyFixture("hostile-paths");
  // A file beside the book and a link inside the book that points to it.
  Engine::Files::WriteAtomic(root_ + "/copies/outside.png", std::string("secret"));
  // The name link.png is a plain one and passes the name check; only its target lies outside, so
  // it is refused later, when the load resolves the path.
  std::filesystem::create_symlink(root_ + "/copies/outside.png", dir + "/link.png");
  ASSERT_TRUE(Open(dir));

  EXPECT_TRUE(assets_->HasFileName("safe.png"));
  EXPECT_EQ(assets_->files.size(), 2u);  // safe.png and link.png
  // Covers parent steps, absolute paths, backslashes and a drive letter. The atlas and audio keys
  // matter because they need no entry in files, so the list cannot stop them.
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
  // The refused link does not hold up the run: it completes and safe.png still arrives.
  LoadScene(page);
  ASSERT_TRUE(safe);
  EXPECT_EQ(safe->width(), 2);
  EXPECT_FALSE(linkedCalledWithAsset);
  EXPECT_TRUE(log_->Contains("Refused asset path: link.png"));
}

}  // namespace
