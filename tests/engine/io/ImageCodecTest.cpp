/*
 * Encodes generated pictures as PNG, JPEG and WebP, decodes them again and compares the pixels,
 * exactly for lossless modes and by mean difference for lossy ones. Further tests feed in damaged
 * or oversized data, a PNG built by hand from chunks, and images that do not fit their own
 * dimensions. Encoders report failure with an empty byte vector, and decoders with an empty
 * optional and a message. Pixels are interleaved without row padding, top row first, except from
 * DecodeForTexture.
 */
#include "engine/io/ImageCodec.h"

#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

#include <zlib.h>

#include <gtest/gtest.h>

using Engine::Image;
using Engine::ImageCodec;
using Engine::ImageFormat;

namespace {

// A picture with gradients, hard edges and varying alpha, so that channel or row mix-ups show.
Image MakeImage(int w, int h, int channels) {
  // Width and height must be at least 2, because the gradients divide by w - 1 and h - 1. At most
  // 4 channels can be filled.
  Image img;
  img.width = w;
  img.height = h;
  img.channels = channels;
  // The cast comes first so that the whole product is computed in size_t.
  img.pixels.resize(static_cast<size_t>(w) * h * channels);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &img.pixels[(static_cast<size_t>(y) * w + x) * channels];
      // Red grows with the column and green with the row, blue is a checkerboard of 8-pixel
      // squares, and alpha falls along the diagonal. In a 37 by 21 picture the last pixel is 255,
      // 255, 30, 143: the square is 36/8 + 20/8 = 6, which is even, and alpha is 255 - 56 * 2.
      const uint8_t v[4] = {static_cast<uint8_t>(x * 255 / (w - 1)), static_cast<uint8_t>(y * 255 / (h - 1)),
                            static_cast<uint8_t>((x / 8 + y / 8) % 2 ? 220 : 30),
                            static_cast<uint8_t>(255 - (x + y) * 2)};
      // A one-channel picture holds the alpha values and not red, in line with what Converted(1)
      // keeps.
      for (int c = 0; c < channels; ++c) p[c] = channels == 1 ? v[3] : v[c];
    }
  return img;
}

// Smooth picture for the lossy codecs, whose chroma subsampling smears hard colour edges.
Image MakeSmoothImage(int w, int h, int channels) {
  Image img = MakeImage(w, h, channels);
  // Replaces the blue checkerboard, the one hard edge, with a slope. For the largest picture used,
  // 64 by 64, it runs from 65 to 191 and so never wraps around.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (channels >= 3) img.pixels[(static_cast<size_t>(y) * w + x) * channels + 2] = static_cast<uint8_t>(128 + x - y);
  return img;
}

// Averages the absolute difference over all samples; differences of 0, 2 and 4 give 2. Both images
// need the same size and channel count, since b is read by the indexes of a, and a must not be
// empty.
double MeanChannelDiff(const Image& a, const Image& b) {
  double sum = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) sum += std::abs(a.pixels[i] - b.pixels[i]);
  return sum / static_cast<double>(a.pixels.size());
}

}  // namespace

TEST(ImageCodec, PngRoundTripIsExactForEachChannelCount) {
  for (int channels : {1, 3, 4}) {
    SCOPED_TRACE(channels);
    // The sides differ and are both odd, so swapped dimensions or an assumed even row length would
    // show.
    const Image src = MakeImage(37, 21, channels);
    const auto bytes = ImageCodec::EncodePng(src);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(ImageCodec::Detect(bytes), ImageFormat::Png);
    std::string error;
    auto back = ImageCodec::Decode(bytes, &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->width, 37);
    EXPECT_EQ(back->height, 21);
    // Grey files decode as RGB; compare in the decoded layout.
    const Image expected = src.Converted(back->channels);
    EXPECT_EQ(back->channels, channels == 4 ? 4 : 3);
    EXPECT_EQ(back->pixels, expected.pixels);
  }
}

TEST(ImageCodec, JpegRoundTripStaysWithinTolerance) {
  const Image src = MakeSmoothImage(64, 48, 3);
  const auto bytes = ImageCodec::EncodeJpeg(src, 95);
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(ImageCodec::Detect(bytes), ImageFormat::Jpeg);
  auto back = ImageCodec::Decode(bytes);
  ASSERT_TRUE(back);
  // These must hold before the comparison, which pairs samples by index.
  ASSERT_EQ(back->channels, 3);
  ASSERT_EQ(back->width, 64);
  ASSERT_EQ(back->height, 48);
  EXPECT_LT(MeanChannelDiff(*back, src), 4.0);
  // Lower quality gives a smaller file.
  EXPECT_LT(ImageCodec::EncodeJpeg(src, 20).size(), bytes.size());
}

TEST(ImageCodec, JpegDropsAlpha) {
  const Image src = MakeSmoothImage(16, 16, 4);
  auto back = ImageCodec::Decode(ImageCodec::EncodeJpeg(src, 100));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->channels, 3);
  // The source is reduced to three channels first. Otherwise each index would pair samples of
  // different channels.
  EXPECT_LT(MeanChannelDiff(*back, src.Converted(3)), 4.0);
}

TEST(ImageCodec, WebPLosslessRoundTripIsExact) {
  for (int channels : {3, 4}) {
    SCOPED_TRACE(channels);
    // Alpha stays at 119 or above here: 255 - (39 + 29) * 2. No pixel is fully transparent, which
    // matters because WebP encoders may change the colour of such pixels even in lossless mode.
    const Image src = MakeImage(40, 30, channels);
    const auto bytes = ImageCodec::EncodeWebP(src, true);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(ImageCodec::Detect(bytes), ImageFormat::WebP);
    auto back = ImageCodec::Decode(bytes);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->channels, channels);
    EXPECT_EQ(back->pixels, src.pixels);
  }
}

TEST(ImageCodec, WebPLossyIsClose) {
  const Image src = MakeSmoothImage(64, 64, 4);
  auto back = ImageCodec::Decode(ImageCodec::EncodeWebP(src, false, 90));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->channels, 4);
  EXPECT_LT(MeanChannelDiff(*back, src), 6.0);
}

TEST(ImageCodec, BadInputGivesAnErrorNotACrash) {
  const Image src = MakeImage(32, 32, 4);
  // The damaged cases are cut from valid files, so the decoder recognises the format and has to
  // fail further in. The first 8 bytes of a PNG are exactly its signature.
  const auto png = ImageCodec::EncodePng(src);
  const auto jpg = ImageCodec::EncodeJpeg(src, 80);
  const auto webp = ImageCodec::EncodeWebP(src, true);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases = {
      {"empty", {}},
      {"garbage", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
      {"png header only", std::vector<uint8_t>(png.begin(), png.begin() + 8)},
      {"png truncated", std::vector<uint8_t>(png.begin(), png.begin() + static_cast<long>(png.size() / 2))},
      {"jpeg truncated header", std::vector<uint8_t>(jpg.begin(), jpg.begin() + 20)},
      {"webp truncated", std::vector<uint8_t>(webp.begin(), webp.begin() + 30)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new string for each case, so that an earlier message cannot satisfy the check.
    std::string error;
    EXPECT_FALSE(ImageCodec::Decode(c.bytes, &error));
    EXPECT_FALSE(error.empty());
  }
}

TEST(ImageCodec, RefusesHugeDimensionsFromTheHeader) {
  auto png = ImageCodec::EncodePng(MakeImage(8, 8, 3));
  // IHDR width and height are the big-endian words at offsets 16 and 20; the CRC that follows
  // is left wrong on purpose: size must be refused either way.
  png[16] = 0x00; png[17] = 0x01; png[18] = 0x00; png[19] = 0x00;  // 65536
  // 65536 * 65536 is 2^32 pixels, or 16 GiB at four channels, and the count wraps to 0 in 32 bits.
  // The refusal has to come from the header, before any such buffer is allocated.
  png[20] = 0x00; png[21] = 0x01; png[22] = 0x00; png[23] = 0x00;
  std::string error;
  EXPECT_FALSE(ImageCodec::Decode(png, &error));
  EXPECT_FALSE(error.empty());
}

TEST(ImageCodec, EncodersRefuseInvalidImages) {
  Image bad;
  EXPECT_TRUE(ImageCodec::EncodePng(bad).empty());
  bad.width = 4;
  bad.height = 4;
  bad.channels = 4;
  // 4 * 4 * 4 needs 64 bytes. An encoder that went by the dimensions alone would read past the
  // end.
  bad.pixels.resize(10);  // too short
  EXPECT_TRUE(ImageCodec::EncodePng(bad).empty());
  EXPECT_TRUE(ImageCodec::EncodeJpeg(bad).empty());
  EXPECT_TRUE(ImageCodec::EncodeWebP(bad, true).empty());
}

TEST(ImageCodec, FlipRowsAndConvert) {
  Image img = MakeImage(3, 4, 4);
  // FlipRows works in place, so the comparison needs a copy. Two flips must restore it.
  const Image orig = img;
  img.FlipRows();
  EXPECT_EQ(img.pixels[0], orig.pixels[3 * 3 * 4]);  // first pixel of the last row
  img.FlipRows();
  EXPECT_EQ(img.pixels, orig.pixels);
  const Image rgb = orig.Converted(3);
  EXPECT_EQ(rgb.pixels.size(), 3u * 4u * 3u);
  // Pixel 1 starts at sample 3 in RGB and at sample 4 in RGBA, and green is one further.
  EXPECT_EQ(rgb.pixels[4], orig.pixels[5]);  // G of pixel 1
  const Image a = orig.Converted(1);
  EXPECT_EQ(a.pixels[2], orig.pixels[2 * 4 + 3]);  // alpha survives into one channel
  EXPECT_EQ(a.Converted(4).pixels[3], 255);
}

namespace {

// Appends one PNG chunk: data length, four-letter type, data and checksum. The type must have at
// least four characters.
void PutChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  const auto be32 = [&out](uint32_t v) {
    // Most significant byte first, as PNG requires: 13 becomes 0, 0, 0, 13.
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
  };
  be32(static_cast<uint32_t>(data.size()));
  // Type and data are joined because the checksum covers both. The length counts the data alone.
  std::vector<uint8_t> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  be32(static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

// A one-pixel 16-bit RGB file with no gamma chunk, as image tools write gradients.
std::vector<uint8_t> SixteenBitPng(uint16_t r, uint16_t g, uint16_t b) {
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // Width 1, height 1, 16 bits per sample, colour type 2 for RGB, then the default compression and
  // filter methods and no interlacing.
  PutChunk(png, "IHDR", {0, 0, 0, 1, 0, 0, 0, 1, 16, 2, 0, 0, 0});
  // A PNG row starts with its filter type, 0 for none, followed by the samples with the high byte
  // first.
  const uint8_t row[7] = {0, uint8_t(r >> 8), uint8_t(r), uint8_t(g >> 8), uint8_t(g), uint8_t(b >> 8), uint8_t(b)};
  // compressBound gives the worst case for the buffer, and compress then sets size to the length
  // really written. Without the later resize the chunk would carry unused bytes.
  uLongf size = compressBound(sizeof row);
  std::vector<uint8_t> z(size);
  compress(z.data(), &size, row, sizeof row);
  z.resize(size);
  PutChunk(png, "IDAT", z);
  PutChunk(png, "IEND", {});
  return png;
}

}  // namespace

TEST(ImageCodec, SixteenBitPngWithoutGammaKeepsItsColours) {
  // Multiplying by 257 repeats a byte in both halves, as in 47 * 257 = 0x2F2F, so dropping the low
  // byte and scaling both give 47 back. A gamma correction would shift these middle values.
  const std::optional<Image> img = ImageCodec::Decode(SixteenBitPng(47 * 257, 127 * 257, 200 * 257));
  ASSERT_TRUE(img);
  ASSERT_EQ(img->channels, 3);
  EXPECT_EQ(img->pixels[0], 47);
  EXPECT_EQ(img->pixels[1], 127);
  EXPECT_EQ(img->pixels[2], 200);
}

TEST(ImageCodec, DecodeForTextureGivesFourChannelsBottomRowFirst) {
  const Image src = MakeImage(4, 3, 3);  // green grows with the row from the top
  const auto decoded = ImageCodec::DecodeForTexture(ImageCodec::EncodePng(src));
  ASSERT_TRUE(decoded);
  ASSERT_EQ(decoded->channels, 4);
  ASSERT_EQ(decoded->pixels.size(), size_t{4 * 3 * 4});
  for (int row = 0; row < 3; ++row) {
    // The decoded rows are 4 * 4 bytes long and the source rows 4 * 3. Green in the source is 0,
    // 127 and 255 from the top, so decoded row 0 must show 255. Alpha is filled with 255 because
    // the source has none.
    const uint8_t* first = &decoded->pixels[static_cast<size_t>(row) * 4 * 4];
    EXPECT_EQ(first[1], src.pixels[static_cast<size_t>(2 - row) * 4 * 3 + 1]) << "row " << row;
    EXPECT_EQ(first[3], 255) << "row " << row;
  }
  std::string error;
  const uint8_t junk[] = {1, 2, 3};
  EXPECT_FALSE(ImageCodec::DecodeForTexture(junk, &error));
  EXPECT_FALSE(error.empty());
}
