#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Engine {

// An 8-bit image in file order: rows from the top, channels interleaved.
// channels is 1 (grey or alpha), 3 (RGB) or 4 (RGBA).
struct Image {
  int width = 0;
  int height = 0;
  int channels = 0;
  std::vector<std::uint8_t> pixels;

  bool empty() const { return width <= 0 || height <= 0 || pixels.empty(); }
  std::size_t rowBytes() const { return static_cast<std::size_t>(width) * static_cast<std::size_t>(channels); }
  // Same picture with `channels` channels: alpha is dropped or made opaque, grey is spread.
  Image Converted(int channels) const;
  // Rows in the opposite order (file order <-> bottom-up texture order).
  void FlipRows();
};

enum class ImageFormat { Unknown, Png, Jpeg, WebP };

// PNG, JPEG and WebP decoding and encoding. Decoders take untrusted bytes: they never
// crash on bad input and refuse images larger than kMaxPixels.
class ImageCodec {
 public:
  static constexpr std::int64_t kMaxPixels = std::int64_t{1} << 26;  // 64 Mpx
  static constexpr int kMaxSide = 32768;

  static ImageFormat Detect(std::span<const std::uint8_t> bytes);
  // Width and height from the file's header alone (no pixels decoded); nothing when the
  // header cannot be read.
  struct Size {
    int width = 0;
    int height = 0;
  };
  static std::optional<Size> ProbeSize(std::span<const std::uint8_t> bytes);

  // Decodes PNG, JPEG or WebP. PNG and WebP give 4 channels when the file has alpha (or a
  // transparent colour), else 3; JPEG gives 3 (grey JPEGs too). On failure returns nothing and
  // sets *error when given.
  static std::optional<Image> Decode(std::span<const std::uint8_t> bytes, std::string* error = nullptr);
  // Decode, then 4 channels with rows from the bottom up: what an RGBA32 texture uploads.
  static std::optional<Image> DecodeForTexture(std::span<const std::uint8_t> bytes, std::string* error = nullptr);
  static std::optional<Image> DecodePng(std::span<const std::uint8_t> bytes, std::string* error = nullptr);
  static std::optional<Image> DecodeJpeg(std::span<const std::uint8_t> bytes, std::string* error = nullptr);
  static std::optional<Image> DecodeWebP(std::span<const std::uint8_t> bytes, std::string* error = nullptr);

  // Encoders return an empty vector when the image is invalid.
  static std::vector<std::uint8_t> EncodePng(const Image& image);
  // quality 1..100 (clamped); an alpha channel is dropped.
  static std::vector<std::uint8_t> EncodeJpeg(const Image& image, int quality = 75);
  // lossless ignores quality; lossy quality 0..100.
  static std::vector<std::uint8_t> EncodeWebP(const Image& image, bool lossless, float quality = 75.0f);
};

}  // namespace Engine
