/*
 * Turns PNG, JPEG and WebP bytes into 8-bit Image buffers and back, using libpng, libjpeg and
 * libwebp. Decode picks the decoder from the leading bytes; each decoder reads the header, passes
 * the size through CheckSize and only then allocates pixels. Encoders first run ValidImage,
 * convert channel counts their library call does not take, and copy the result into a vector.
 * libjpeg's fatal errors leave by longjmp, so its calls are kept in two helper functions that turn
 * the jump into a false return. No state is kept between calls.
 */
#include "engine/io/ImageCodec.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <png.h>
#include <jpeglib.h>
#include <webp/decode.h>
#include <webp/encode.h>

namespace Engine {

namespace {

// Takes long long so that unsigned 32-bit sizes from a header arrive unchanged. The sides are
// tested before the product: 8192x8192 is exactly kMaxPixels and passes, while 32768x32768 passes
// the side limits but has 2^30 pixels and is refused.
bool CheckSize(long long w, long long h, std::string* error) {
  if (w <= 0 || h <= 0) {
    if (error) *error = "image has no pixels";
    return false;
  }
  if (w > ImageCodec::kMaxSide || h > ImageCodec::kMaxSide || w * h > ImageCodec::kMaxPixels) {
    if (error) *error = "image too large: " + std::to_string(w) + "x" + std::to_string(h);
    return false;
  }
  return true;
}

// The encoders read rowBytes() * height bytes through a raw pointer, so a shorter buffer must be
// refused here. A longer one is accepted and its tail ignored.
bool ValidImage(const Image& image) {
  if (image.width <= 0 || image.height <= 0) return false;
  if (image.channels != 1 && image.channels != 3 && image.channels != 4) return false;
  if (static_cast<long long>(image.width) * image.height > ImageCodec::kMaxPixels) return false;
  return image.pixels.size() >= image.rowBytes() * static_cast<std::size_t>(image.height);
}

// libjpeg reports fatal errors through error_exit, which must not return.
struct JpegError {
  // Must stay the first member: JpegErrorExit casts the pointer to mgr back to the whole
  // JpegError.
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// The text is formatted into JpegError before the jump, because the handler behind setjmp reads it
// from there.
void JpegErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<JpegError*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

// Replaces libjpeg's own handler, which prints warnings to stderr. Damage that libjpeg only warns
// about therefore does not fail a decode.
void JpegSilence(j_common_ptr, int) {}

// The jump target lives here, apart from the caller's objects, so that a fatal libjpeg error
// never leaves a C++ object of this frame in an indeterminate state.
bool JpegDecodeInto(std::span<const std::uint8_t> bytes, Image& out, std::string& message) {
  jpeg_decompress_struct cinfo;
  JpegError jerr;
  cinfo.err = jpeg_std_error(&jerr.mgr);
  jerr.mgr.error_exit = JpegErrorExit;
  jerr.mgr.emit_message = JpegSilence;
  // Has to be set before the first libjpeg call that can fail, since error_exit jumps here. A jump
  // arrives with a nonzero value and takes this branch.
  if (setjmp(jerr.jump)) {
    message = std::string("jpeg: ") + jerr.message;
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&cinfo, TRUE);
  // The header alone gives the size, so an oversized image is refused before its pixels are
  // allocated or decoded.
  if (!CheckSize(cinfo.image_width, cinfo.image_height, &message)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  // jpeg_read_header fills in a default output space, so this must come after it and before
  // jpeg_start_decompress. It also makes grey files come out as three channels; a colour space
  // libjpeg cannot turn into RGB ends in the error jump.
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  out.width = static_cast<int>(cinfo.output_width);
  out.height = static_cast<int>(cinfo.output_height);
  out.channels = 3;
  out.pixels.resize(out.rowBytes() * static_cast<std::size_t>(out.height));
  // jpeg_read_scanlines advances output_scanline itself, so the row pointer is worked out afresh
  // on each pass.
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = out.pixels.data() + static_cast<std::size_t>(cinfo.output_scanline) * out.rowBytes();
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

// With a null buffer jpeg_mem_dest allocates one with malloc. It belongs to the caller, who copies
// it out and releases it with std::free.
struct JpegOutput {
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
};

// Expects 1 or 3 channels; EncodeJpeg converts RGBA beforehand.
bool JpegEncodeInto(const Image& image, int quality, JpegOutput& dest) {
  jpeg_compress_struct cinfo;
  JpegError jerr;
  cinfo.err = jpeg_std_error(&jerr.mgr);
  jerr.mgr.error_exit = JpegErrorExit;
  jerr.mgr.emit_message = JpegSilence;
  if (setjmp(jerr.jump)) {
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, &dest.buffer, &dest.size);
  cinfo.image_width = static_cast<JDIMENSION>(image.width);
  cinfo.image_height = static_cast<JDIMENSION>(image.height);
  cinfo.input_components = image.channels;
  cinfo.in_color_space = image.channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
  // The defaults depend on in_color_space, so that is set first. They also include a quality
  // setting, so jpeg_set_quality has to follow.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, std::clamp(quality, 1, 100), TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    // libjpeg's row type is not const, but the compressor only reads the row.
    auto* row = const_cast<JSAMPROW>(image.pixels.data() + static_cast<std::size_t>(cinfo.next_scanline) * image.rowBytes());
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

}  // namespace

// Goes through r, g, b, a for each pixel. Both channel counts must be 1, 3 or 4, and pixels must
// hold width * height * channels bytes, as neither is tested here.
Image Image::Converted(int to) const {
  Image out;
  out.width = width;
  out.height = height;
  out.channels = to;
  if (to == channels) {
    out.pixels = pixels;
    return out;
  }
  // Widened before multiplying so that the count cannot overflow int.
  const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  out.pixels.resize(n * static_cast<std::size_t>(to));
  const std::uint8_t* s = pixels.data();
  std::uint8_t* d = out.pixels.data();
  for (std::size_t i = 0; i < n; ++i, s += channels, d += to) {
    std::uint8_t r, g, b, a;
    if (channels == 1) {
      r = g = b = s[0];
      a = s[0];
    } else {
      r = s[0];
      g = s[1];
      b = s[2];
      a = channels == 4 ? s[3] : 255;
    }
    // The weights add up to 1000 and the 500 rounds to nearest: (200, 100, 50) gives 124200 + 500,
    // divided to 124, and white stays at 255.
    if (to == 1) {
      // One channel keeps alpha when there is one, else the luminance.
      d[0] = channels == 4 ? a : static_cast<std::uint8_t>((r * 299 + g * 587 + b * 114 + 500) / 1000);
    } else {
      d[0] = r;
      d[1] = g;
      d[2] = b;
      // A single channel is read as grey here, even if it came from alpha. RGBA (10, 20, 30, 128)
      // reduced to one channel is 128, and expanding that gives (128, 128, 128, 255).
      if (to == 4) d[3] = channels == 1 ? 255 : a;
    }
  }
  return out;
}

void Image::FlipRows() {
  const std::size_t rb = rowBytes();
  std::vector<std::uint8_t> tmp(rb);
  // Swaps from the outside in, stopping at half: with 5 rows, 0 and 4 then 1 and 3 change places
  // and row 2 stays. A second call restores the order.
  for (int y = 0; y < height / 2; ++y) {
    std::uint8_t* a = pixels.data() + static_cast<std::size_t>(y) * rb;
    std::uint8_t* b = pixels.data() + static_cast<std::size_t>(height - 1 - y) * rb;
    std::memcpy(tmp.data(), a, rb);
    std::memcpy(a, b, rb);
    std::memcpy(b, tmp.data(), rb);
  }
}

// Applies no kMaxPixels test, so a size returned here can still be refused by Decode.
std::optional<ImageCodec::Size> ImageCodec::ProbeSize(std::span<const std::uint8_t> b) {
  // Reads a big-endian number without a bounds test; the caller must know that four bytes follow.
  auto be32 = [&](std::size_t at) {
    return (std::uint32_t(b[at]) << 24) | (std::uint32_t(b[at + 1]) << 16) | (std::uint32_t(b[at + 2]) << 8) |
           std::uint32_t(b[at + 3]);
  };
  Size size;
  switch (Detect(b)) {
    case ImageFormat::Png:
      // The signature is followed by the IHDR chunk: length, type, width, height.
      if (b.size() < 24 || std::memcmp(b.data() + 12, "IHDR", 4) != 0) return std::nullopt;
      // Compared while still unsigned, because a value of 2^31 or more would turn negative as an
      // int.
      if (be32(16) > std::uint32_t(kMaxSide) || be32(20) > std::uint32_t(kMaxSide)) return std::nullopt;
      size = {int(be32(16)), int(be32(20))};
      break;
    case ImageFormat::Jpeg: {
      // Walk the markers up to the first start-of-frame.
      std::size_t at = 2;
      bool found = false;
      // The bound covers the furthest byte read below, b[at + 8].
      while (at + 9 < b.size()) {
        if (b[at] != 0xFF) return std::nullopt;
        const std::uint8_t marker = b[at + 1];
        // A marker may be preceded by extra 0xFF fill bytes, so move on by one and look again.
        if (marker == 0xFF) {
          ++at;
          continue;
        }
        const std::size_t length = (std::size_t(b[at + 2]) << 8) | b[at + 3];
        // The range C0 to CF holds the frame headers except C4, C8 and CC, which have other uses.
        const bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (sof) {
          // After the marker come the length (2 bytes), precision (1), height (2) and width (2),
          // so height precedes width. Width bytes 07 80 give 1920.
          size = {(int(b[at + 7]) << 8) | b[at + 8], (int(b[at + 5]) << 8) | b[at + 6]};
          found = true;
          break;
        }
        // The length counts its own two bytes, so less than 2 is malformed. The two marker bytes
        // are extra: a segment at 2 with length 16 is followed by the next marker at 20.
        if (length < 2) return std::nullopt;
        at += 2 + length;
      }
      if (!found) return std::nullopt;
      break;
    }
    case ImageFormat::WebP:
      if (!WebPGetInfo(b.data(), b.size(), &size.width, &size.height)) return std::nullopt;
      break;
    default:
      return std::nullopt;
  }
  if (size.width <= 0 || size.height <= 0) return std::nullopt;
  return size;
}

// Each size test comes before the bytes are read, so short or empty input ends as Unknown. For
// WebP the four bytes between the two tags hold the RIFF size and are not compared.
ImageFormat ImageCodec::Detect(std::span<const std::uint8_t> b) {
  static const std::uint8_t png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (b.size() >= 8 && std::memcmp(b.data(), png, 8) == 0) return ImageFormat::Png;
  if (b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return ImageFormat::Jpeg;
  if (b.size() >= 12 && std::memcmp(b.data(), "RIFF", 4) == 0 && std::memcmp(b.data() + 8, "WEBP", 4) == 0)
    return ImageFormat::WebP;
  return ImageFormat::Unknown;
}

std::optional<Image> ImageCodec::DecodeForTexture(std::span<const std::uint8_t> bytes, std::string* error) {
  std::optional<Image> image = Decode(bytes, error);
  if (!image) return image;
  // RGB input gains an alpha of 255 here; the flip then works on the new row length.
  if (image->channels != 4) *image = image->Converted(4);
  image->FlipRows();
  return image;
}

std::optional<Image> ImageCodec::Decode(std::span<const std::uint8_t> bytes, std::string* error) {
  switch (Detect(bytes)) {
    case ImageFormat::Png: return DecodePng(bytes, error);
    case ImageFormat::Jpeg: return DecodeJpeg(bytes, error);
    case ImageFormat::WebP: return DecodeWebP(bytes, error);
    case ImageFormat::Unknown: break;
  }
  if (error) *error = "unknown image format";
  return std::nullopt;
}

std::optional<Image> ImageCodec::DecodePng(std::span<const std::uint8_t> bytes, std::string* error) {
  png_image png;
  // libpng's simplified API requires a zeroed struct with the version set before the first call.
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
    if (error) *error = std::string("png: ") + png.message;
    png_image_free(&png);
    return std::nullopt;
  }
  if (!CheckSize(png.width, png.height, error)) {
    png_image_free(&png);
    return std::nullopt;
  }
  // A transparent colour (tRNS) also shows as an alpha flag here.
  const bool alpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  Image out;
  out.width = static_cast<int>(png.width);
  out.height = static_cast<int>(png.height);
  out.channels = alpha ? 4 : 3;
  // Choosing a format asks libpng to convert, so palette, grey and 16-bit files all arrive as
  // 8-bit RGB or RGBA.
  png.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  // A 16-bit file without gamma information would otherwise be read as linear light and come
  // out far too bright; painting programs write such files with sRGB values.
  png.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
  // PNG_IMAGE_SIZE is computed from the format, so this must follow the choice above.
  out.pixels.resize(PNG_IMAGE_SIZE(png));
  // A row stride of 0 means tightly packed rows from the top, which matches rowBytes().
  if (!png_image_finish_read(&png, nullptr, out.pixels.data(), 0, nullptr)) {
    if (error) *error = std::string("png: ") + png.message;
    png_image_free(&png);
    return std::nullopt;
  }
  png_image_free(&png);
  return out;
}

std::optional<Image> ImageCodec::DecodeJpeg(std::span<const std::uint8_t> bytes, std::string* error) {
  if (bytes.empty()) {
    if (error) *error = "jpeg: no data";
    return std::nullopt;
  }
  Image out;
  // The helper needs a string to write to, while the caller's error pointer may be null.
  std::string message;
  if (!JpegDecodeInto(bytes, out, message)) {
    if (error) *error = message;
    return std::nullopt;
  }
  return out;
}

std::optional<Image> ImageCodec::DecodeWebP(std::span<const std::uint8_t> bytes, std::string* error) {
  WebPBitstreamFeatures features;
  if (WebPGetFeatures(bytes.data(), bytes.size(), &features) != VP8_STATUS_OK) {
    if (error) *error = "webp: bad header";
    return std::nullopt;
  }
  // The one-shot decode calls below handle still images only.
  if (features.has_animation) {
    if (error) *error = "webp: animated images are not supported";
    return std::nullopt;
  }
  if (!CheckSize(features.width, features.height, error)) return std::nullopt;
  Image out;
  out.width = features.width;
  out.height = features.height;
  out.channels = features.has_alpha ? 4 : 3;
  out.pixels.resize(out.rowBytes() * static_cast<std::size_t>(out.height));
  const int stride = static_cast<int>(out.rowBytes());
  // These write straight into pixels and return null on failure, so the pointer serves only as a
  // success flag.
  std::uint8_t* ok = features.has_alpha
      ? WebPDecodeRGBAInto(bytes.data(), bytes.size(), out.pixels.data(), out.pixels.size(), stride)
      : WebPDecodeRGBInto(bytes.data(), bytes.size(), out.pixels.data(), out.pixels.size(), stride);
  if (!ok) {
    if (error) *error = "webp: decoding failed";
    return std::nullopt;
  }
  return out;
}

std::vector<std::uint8_t> ImageCodec::EncodePng(const Image& image) {
  if (!ValidImage(image)) return {};
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = image.channels == 4 ? PNG_FORMAT_RGBA : image.channels == 3 ? PNG_FORMAT_RGB : PNG_FORMAT_GRAY;
  png_alloc_size_t size = 0;
  const auto stride = static_cast<png_int_32>(image.rowBytes());
  // With no buffer this call only finds the size needed; the second one writes the data.
  if (!png_image_write_to_memory(&png, nullptr, &size, 0, image.pixels.data(), stride, nullptr)) {
    png_image_free(&png);
    return {};
  }
  std::vector<std::uint8_t> out(size);
  if (!png_image_write_to_memory(&png, out.data(), &size, 0, image.pixels.data(), stride, nullptr)) {
    png_image_free(&png);
    return {};
  }
  // The second call sets size to the bytes really written.
  out.resize(size);
  png_image_free(&png);
  return out;
}

std::vector<std::uint8_t> ImageCodec::EncodeJpeg(const Image& input, int quality) {
  if (!ValidImage(input)) return {};
  const Image image = input.channels == 4 ? input.Converted(3) : input;
  JpegOutput dest;
  std::vector<std::uint8_t> out;
  // A failed encode leaves out empty, which is how the caller learns of it.
  if (JpegEncodeInto(image, quality, dest) && dest.buffer) out.assign(dest.buffer, dest.buffer + dest.size);
  std::free(dest.buffer);
  return out;
}

std::vector<std::uint8_t> ImageCodec::EncodeWebP(const Image& input, bool lossless, float quality) {
  if (!ValidImage(input)) return {};
  // The WebP calls used here take RGB or RGBA, so grey is spread to three channels first.
  const Image image = input.channels == 1 ? input.Converted(3) : input;
  const int stride = static_cast<int>(image.rowBytes());
  std::uint8_t* data = nullptr;
  std::size_t size = 0;
  const float q = std::clamp(quality, 0.0f, 100.0f);
  if (image.channels == 4) {
    size = lossless ? WebPEncodeLosslessRGBA(image.pixels.data(), image.width, image.height, stride, &data)
                    : WebPEncodeRGBA(image.pixels.data(), image.width, image.height, stride, q, &data);
  } else {
    size = lossless ? WebPEncodeLosslessRGB(image.pixels.data(), image.width, image.height, stride, &data)
                    : WebPEncodeRGB(image.pixels.data(), image.width, image.height, stride, q, &data);
  }
  std::vector<std::uint8_t> out;
  // A size of 0 is libwebp's sign of failure. It also refuses sides above 16383, which ValidImage
  // lets through, so such an image gives an empty vector.
  if (size > 0 && data) out.assign(data, data + size);
  // The buffer was allocated by libwebp and must go back through its own function; null is
  // accepted.
  WebPFree(data);
  return out;
}

}  // namespace Engine
