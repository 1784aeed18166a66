/*
 * Checks CPU-side pixel storage in textures: conversion to and from each tested format, raw bytes,
 * image encoding and decoding, and the state left after a failed or destructive call. Pixels are
 * held row by row from the bottom, while decoded image files start at the top, so the image tests
 * depend on a flip between the two. Version counters show when sampler settings or render target
 * storage changed. Rejected input is expected to leave an error in the log and the old contents in
 * place.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/LogCapture.h"
#include "engine/core/Ref.h"
#include "engine/io/ImageCodec.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture2D.h"

using namespace Engine;

namespace {

// The last pixel is 17 times 1, 2, 3 and 4, so it passes through four-bit channels unchanged. The
// alpha of 128 does not, which makes rounding visible.
std::vector<Color32> Sample4() {
  return {{255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 0}, {17, 34, 51, 68}};
}

}  // namespace

TEST(Texture2D, FormatsStoreAndReturnPixels) {
  struct Case {
    TextureFormat format;
    int bpp;
    std::vector<Color32> expected;
  };
  // Expected values are the stored ones widened back to eight bits. In RGBA4444 alpha 128 is kept
  // as 8 and returns as 8 * 17 = 136. In RGB565 the channels 17, 34, 51 are kept as 2, 8, 6 and
  // return as 16, 32, 49. Formats without alpha read back 255, and Alpha8 reads back white.
  const std::vector<Case> cases = {
      {TextureFormat::RGBA32, 4, Sample4()},
      {TextureFormat::RGB24, 3, {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {17, 34, 51, 255}}},
      {TextureFormat::RGBA4444, 2, {{255, 0, 0, 255}, {0, 255, 0, 136}, {0, 0, 255, 0}, {17, 34, 51, 68}}},
      {TextureFormat::RGB565, 2, {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {16, 32, 49, 255}}},
      {TextureFormat::Alpha8, 1, {{255, 255, 255, 255}, {255, 255, 255, 128}, {255, 255, 255, 0}, {255, 255, 255, 68}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.format));
    Texture2D t(2, 2, c.format);
    EXPECT_EQ(BytesPerPixel(c.format), c.bpp);
    // Four pixels with no row padding, so RGB24 takes exactly 12 bytes.
    EXPECT_EQ(t.GetRawTextureData().size(), 4u * static_cast<size_t>(c.bpp));
    t.SetPixels32(Sample4());
    EXPECT_EQ(t.GetPixels32(), c.expected);
  }
}

TEST(Texture2D, PackedLayoutsMatchTheGpuFormats) {
  Texture2D t(1, 1, TextureFormat::RGB565);
  const Color32 px[] = {{255, 0, 0, 255}};
  t.SetPixels32(px);
  std::uint16_t v;
  // The raw data is a byte buffer, so the word is copied out rather than read through a cast
  // pointer, which avoids alignment and aliasing trouble.
  std::memcpy(&v, t.GetRawTextureData().data(), 2);
  EXPECT_EQ(v, 0xF800);  // red in the high five bits
  Texture2D q(1, 1, TextureFormat::RGBA4444);
  const Color32 qa[] = {{0, 0, 0, 255}};
  q.SetPixels32(qa);
  std::memcpy(&v, q.GetRawTextureData().data(), 2);
  EXPECT_EQ(v, 0x000F);  // alpha in the low nibble
}

TEST(Texture2D, PixelAccessAndBadSizes) {
  Texture2D t(3, 2);
  t.SetPixel(2, 1, Color(0, 1, 0, 1));
  EXPECT_EQ(t.GetPixel(2, 1), Color(0, 1, 0, 1));
  EXPECT_EQ(t.GetPixel(99, 99), Color(0, 1, 0, 1));  // clamped to the corner
  // Pixels are indexed as y * width + x, so (2, 1) in a texture three wide is element 5.
  EXPECT_EQ(t.GetPixels32()[1 * 3 + 2], Color32(0, 255, 0, 255));
  LogCapture logs;
  const Color32 few[] = {{1, 1, 1, 1}};
  // One colour for six pixels is refused with an error, as are the 5 raw bytes below. A 3 x 2 RGBA
  // texture needs exactly 24.
  t.SetPixels32(few);
  EXPECT_FALSE(t.LoadRawTextureData(std::vector<std::uint8_t>(5)));
  EXPECT_TRUE(t.LoadRawTextureData(std::vector<std::uint8_t>(24, 7)));
  EXPECT_EQ(t.GetPixels32()[0], Color32(7, 7, 7, 7));
  // The count is taken before the zero-width texture is built, so anything logged for that one
  // does not matter here.
  EXPECT_EQ(logs.Count(LogLevel::Error), 2u);
  Texture2D bad(0, 5);
  EXPECT_EQ(bad.width(), 0);
  EXPECT_FALSE(bad.isValid());
}

TEST(Texture2D, LoadImageAndEncodeRoundTrip) {
  Texture2D src(4, 3);
  std::vector<Color32> px(12);
  // Red climbs by 20 and green falls by 20, ending at 220 and 35, so no channel wraps. Differing
  // pixels expose a flipped or shifted row, and varying alpha exposes any loss there.
  for (int i = 0; i < 12; ++i) px[i] = Color32(static_cast<uint8_t>(i * 20), static_cast<uint8_t>(255 - i * 20), 9, static_cast<uint8_t>(100 + i));
  src.SetPixels32(px);
  src.Apply();
  const auto png = src.EncodeToPNG();
  ASSERT_FALSE(png.empty());
  // The file has the top row first: texture row 2 (the top) is the first row of the image.
  auto img = ImageCodec::Decode(png);
  ASSERT_TRUE(img);
  // Element 8 is the first pixel of texture row 2, as 2 * 4 + 0 = 8. The image stores bytes, so
  // its element 0 is that pixel's red, 160.
  EXPECT_EQ(img->pixels[0], px[8].r);
  Texture2D back(1, 1);
  ASSERT_TRUE(back.LoadImage(png));
  EXPECT_EQ(back.width(), 4);
  EXPECT_EQ(back.height(), 3);
  EXPECT_EQ(back.format(), TextureFormat::RGBA32);
  EXPECT_EQ(back.GetPixels32(), px);
  // JPEG keeps a flat colour within tolerance and loses alpha.
  Texture2D flat(8, 8);
  flat.SetPixels32(std::vector<Color32>(64, Color32(100, 150, 200, 40)));
  // The texture keeps its own RGB24 format when loading, although its size changes from 1 x 1 to 8
  // x 8.
  Texture2D rgb(1, 1, TextureFormat::RGB24);
  ASSERT_TRUE(rgb.LoadImage(flat.EncodeToJPG(95)));
  EXPECT_EQ(rgb.format(), TextureFormat::RGB24);
  EXPECT_EQ(rgb.width(), 8);
  const Color32 j = rgb.GetPixels32()[27];
  EXPECT_EQ(j.a, 255);
  EXPECT_NEAR(j.r, 100, 3);
  EXPECT_NEAR(j.g, 150, 3);
  EXPECT_NEAR(j.b, 200, 3);
  // WebP decodes too.
  Image webpImage = src.ToImage();
  Texture2D w(1, 1);
  // The pixels are compared exactly, so the encoding must be lossless for this to hold.
  ASSERT_TRUE(w.LoadImage(ImageCodec::EncodeWebP(webpImage, true)));
  EXPECT_EQ(w.GetPixels32(), px);
}

TEST(Texture2D, LoadImageRejectsGarbageAndKeepsTheTexture) {
  Texture2D t(2, 2);
  const Color32 px[] = {{1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 4}};
  t.SetPixels32(px);
  LogCapture logs;
  // The bytes begin like a PNG signature but stop short, so recognising the first four is not
  // enough to accept the data.
  const std::vector<std::uint8_t> junk = {0x89, 'P', 'N', 'G', 0, 0, 0};
  EXPECT_FALSE(t.LoadImage(junk));
  EXPECT_TRUE(logs.Contains("LoadImage", LogLevel::Error));
  EXPECT_EQ(t.width(), 2);
  EXPECT_EQ(t.GetPixels32()[3], Color32(1, 2, 3, 4));
}

TEST(Texture2D, NotReadableAfterApplyAndDestroy) {
  Texture2D t(2, 2);
  // The second argument gives up the readable pixels. Later reads return an empty list and log
  // why.
  t.Apply(false, true);
  EXPECT_FALSE(t.isReadable());
  LogCapture logs;
  EXPECT_TRUE(t.GetPixels32().empty());
  EXPECT_TRUE(logs.Contains("not readable"));
  Texture2D d(2, 2);
  EXPECT_TRUE(d.isValid());
  d.Destroy();
  EXPECT_FALSE(d.isValid());
  EXPECT_TRUE(d.EncodeToPNG().empty());
}

TEST(Texture2D, ObjectDestroyReleasesTheTexture) {
  auto t = Texture2D::Create(2, 2);
  // After DestroyImmediate, t still holds the object, so it can be asked for its state, while the
  // Ref tests as null.
  Ref<Texture2D> ref(t.get());
  Object::DestroyImmediate(t.get());
  EXPECT_FALSE(t->isValid());
  EXPECT_FALSE(ref);
}

TEST(Texture2D, SamplerSettingsAndReinitialize) {
  Texture2D t(2, 2);
  EXPECT_EQ(t.filterMode(), FilterMode::Bilinear);
  EXPECT_EQ(t.wrapMode(), TextureWrapMode::Repeat);
  const auto v = t.samplerVersion();
  t.SetFilterMode(FilterMode::Point);
  t.SetWrapMode(TextureWrapMode::Clamp);
  // Each real change adds one to the version; setting Clamp a second time adds nothing.
  EXPECT_EQ(t.samplerVersion(), v + 2);
  t.SetWrapMode(TextureWrapMode::Clamp);
  EXPECT_EQ(t.samplerVersion(), v + 2);
  EXPECT_TRUE(t.Reinitialize(5, 4, TextureFormat::Alpha8));
  EXPECT_EQ(t.width(), 5);
  EXPECT_EQ(t.format(), TextureFormat::Alpha8);
  EXPECT_EQ(t.GetRawTextureData().size(), 20u);
  EXPECT_FALSE(t.Reinitialize(-1, 4));
}

TEST(Texture2D, DefaultTextures) {
  EXPECT_EQ(Texture2D::whiteTexture()->GetPixel(0, 0), Color(1, 1, 1, 1));
  EXPECT_EQ(Texture2D::blackTexture()->GetPixel(0, 0), Color(0, 0, 0, 1));
  EXPECT_EQ(Texture2D::clearTexture()->GetPixel(0, 0), Color(0, 0, 0, 0));
  EXPECT_EQ(Texture2D::whiteTexture(), Texture2D::whiteTexture());
}

TEST(RenderTexture, SizeDepthAndRelease) {
  RenderTexture rt(64, 32, 24);
  EXPECT_EQ(rt.width(), 64);
  EXPECT_EQ(rt.height(), 32);
  EXPECT_EQ(rt.depth(), 24);
  EXPECT_TRUE(rt.isRenderTexture());
  EXPECT_TRUE(rt.isValid());
  rt.Release();
  EXPECT_FALSE(rt.isValid());
  // Marking a released target as used makes it valid again without building a new object.
  rt.MarkUsed();
  EXPECT_TRUE(rt.isValid());
  const auto v = rt.storageVersion();
  rt.Resize(10, 10);
  EXPECT_GT(rt.storageVersion(), v);
  // An unsupported depth of 5 is replaced by 16 bits.
  EXPECT_EQ(RenderTexture(8, 8, 5).depth(), 16);
  LogCapture logs;
  RenderTexture bad(0, 0);
  EXPECT_FALSE(bad.isValid());
  EXPECT_TRUE(logs.Contains("invalid size"));
}
