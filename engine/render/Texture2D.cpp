/*
 * Keeps a texture's pixels in a CPU buffer, packed in the texture's own format with the bottom row
 * first, and hands them to the render device on request. Setters, raw loads and screen reads
 * change the buffer alone; Apply then raises pixelVersion_ and uploads. Image files store the top
 * row first, so LoadImage and ToImage flip rows on the way in and out. Two flags gate the work:
 * readable_ can return when a raw load, image load or reinitialisation supplies a whole new
 * buffer, while destroyed_ is final.
 */
#include "engine/render/Texture2D.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/io/ImageCodec.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/RenderTexture.h"

namespace Engine {

namespace {

// Adding 127, about half the divisor, rounds to the nearest step instead of down: 128 gives (1920
// + 127) / 255 = 8 here, 16 in To5 and 32 in To6.
std::uint8_t To4(std::uint8_t v) { return static_cast<std::uint8_t>((v * 15 + 127) / 255); }
std::uint8_t To5(std::uint8_t v) { return static_cast<std::uint8_t>((v * 31 + 127) / 255); }
std::uint8_t To6(std::uint8_t v) { return static_cast<std::uint8_t>((v * 63 + 127) / 255); }

// Writes exactly BytesPerPixel(f) bytes at p, so the caller must have checked the position.
// Channels the format lacks are dropped.
void Encode(TextureFormat f, const Color32& c, std::uint8_t* p) {
  switch (f) {
    case TextureFormat::RGBA32: p[0] = c.r; p[1] = c.g; p[2] = c.b; p[3] = c.a; break;
    case TextureFormat::RGB24: p[0] = c.r; p[1] = c.g; p[2] = c.b; break;
    case TextureFormat::RGBA4444: {
      // Red 255, green 128, blue 0, alpha 255 become nibbles F, 8, 0, F and so the word 0xF80F.
      // memcpy stores it without requiring p to be aligned for 16-bit access.
      const std::uint16_t v = static_cast<std::uint16_t>((To4(c.r) << 12) | (To4(c.g) << 8) | (To4(c.b) << 4) | To4(c.a));
      std::memcpy(p, &v, 2);
      break;
    }
    case TextureFormat::RGB565: {
      const std::uint16_t v = static_cast<std::uint16_t>((To5(c.r) << 11) | (To6(c.g) << 5) | To5(c.b));
      std::memcpy(p, &v, 2);
      break;
    }
    case TextureFormat::Alpha8: p[0] = c.a; break;
  }
}

// The inverse of Encode, up to the precision lost in packing. Missing alpha reads as 255, and
// Alpha8 reads as white with the stored alpha.
Color32 Decode(TextureFormat f, const std::uint8_t* p) {
  switch (f) {
    case TextureFormat::RGBA32: return {p[0], p[1], p[2], p[3]};
    case TextureFormat::RGB24: return {p[0], p[1], p[2], 255};
    case TextureFormat::RGBA4444: {
      std::uint16_t v;
      std::memcpy(&v, p, 2);
      // Multiplying by 17 repeats the nibble in both halves of the byte, so 0 maps to 0, 15 to 255
      // and 8 to 136.
      auto n = [&](int shift) { return static_cast<std::uint8_t>(((v >> shift) & 0xF) * 17); };
      return {n(12), n(8), n(4), n(0)};
    }
    case TextureFormat::RGB565: {
      std::uint16_t v;
      std::memcpy(&v, p, 2);
      const int r = (v >> 11) & 0x1F, g = (v >> 5) & 0x3F, b = v & 0x1F;
      // Scales back to 0..255 with rounding. A red of 128 was packed as 16 and returns as (4080 +
      // 15) / 31 = 132, so a round trip is close but not exact.
      return {static_cast<std::uint8_t>((r * 255 + 15) / 31), static_cast<std::uint8_t>((g * 255 + 31) / 63),
              static_cast<std::uint8_t>((b * 255 + 15) / 31), 255};
    }
    case TextureFormat::Alpha8: return {255, 255, 255, p[0]};
  }
  return {};
}

std::shared_ptr<Texture2D> MakeSolid(const char* name, Color32 c) {
  auto t = std::make_shared<Texture2D>(1, 1, TextureFormat::RGBA32, false);
  t->SetName(name);
  const Color32 px[1] = {c};
  t->SetPixels32(px);
  t->Apply(false, false);
  return t;
}

}  // namespace

// Buffer sizes and pixel offsets are computed from this value, so it must agree with what Encode
// writes and Decode reads.
int BytesPerPixel(TextureFormat format) {
  switch (format) {
    case TextureFormat::RGBA32: return 4;
    case TextureFormat::RGB24: return 3;
    case TextureFormat::RGBA4444:
    case TextureFormat::RGB565: return 2;
    case TextureFormat::Alpha8: return 1;
  }
  return 4;
}

Texture2D::Texture2D(int width, int height, TextureFormat format, bool mipChain)
    : Texture(std::max(width, 0), std::max(height, 0)), format_(format), mipmap_(mipChain) {
  // The product is taken in 64 bits because 65536 x 65536 would overflow an int. A rejected size
  // becomes 0 x 0 with an empty buffer, which makes isValid() false; the constructor doesn't
  // throw.
  if (width <= 0 || height <= 0 || static_cast<long long>(width) * height > ImageCodec::kMaxPixels) {
    Log::Error("Texture2D: invalid size " + std::to_string(width) + "x" + std::to_string(height));
    width_ = height_ = 0;
  }
  data_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * BytesPerPixel(format_), 0);
}

Texture2D::~Texture2D() = default;

const std::shared_ptr<Texture2D>& Texture2D::whiteTexture() {
  // Built on the first call and kept by the function-local static, so later calls return the same
  // object. The other three solid colours work alike.
  static const auto t = MakeSolid("white", {255, 255, 255, 255});
  return t;
}
const std::shared_ptr<Texture2D>& Texture2D::blackTexture() {
  static const auto t = MakeSolid("black", {0, 0, 0, 255});
  return t;
}
const std::shared_ptr<Texture2D>& Texture2D::grayTexture() {
  static const auto t = MakeSolid("gray", {128, 128, 128, 255});
  return t;
}
const std::shared_ptr<Texture2D>& Texture2D::clearTexture() {
  static const auto t = MakeSolid("clear", {0, 0, 0, 0});
  return t;
}

bool Texture2D::CheckReadable(const char* what) const {
  // Tested first because Destroy also clears readable_; the other order would report a destroyed
  // texture as merely not readable.
  if (destroyed_) {
    Log::Error(std::string("Texture2D.") + what + ": texture '" + name() + "' was destroyed");
    return false;
  }
  if (!readable_) {
    Log::Error(std::string("Texture2D.") + what + ": texture '" + name() + "' is not readable");
    return false;
  }
  return true;
}

void Texture2D::SetPixels32(std::span<const Color32> pixels) {
  if (!CheckReadable("SetPixels32")) return;
  const std::size_t n = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
  if (pixels.size() != n) {
    Log::Error("Texture2D.SetPixels32: " + std::to_string(pixels.size()) + " pixels for a " + std::to_string(width_) +
               "x" + std::to_string(height_) + " texture");
    return;
  }
  const int bpp = BytesPerPixel(format_);
  if (format_ == TextureFormat::RGBA32) {
    // RGBA32 needs no conversion, so the block is copied whole. This relies on Color32 being four
    // bytes in r, g, b, a order.
    std::memcpy(data_.data(), pixels.data(), n * 4);
    return;
  }
  for (std::size_t i = 0; i < n; ++i) Encode(format_, pixels[i], data_.data() + i * bpp);
}

// Converts to 8 bits per channel first and leaves the state and length checks to SetPixels32.
void Texture2D::SetPixels(std::span<const Color> pixels) {
  std::vector<Color32> c(pixels.size());
  for (std::size_t i = 0; i < pixels.size(); ++i) c[i] = Color32(pixels[i]);
  SetPixels32(c);
}

std::vector<Color32> Texture2D::GetPixels32() const {
  if (!CheckReadable("GetPixels32")) return {};
  const std::size_t n = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
  std::vector<Color32> out(n);
  const int bpp = BytesPerPixel(format_);
  for (std::size_t i = 0; i < n; ++i) out[i] = Decode(format_, data_.data() + i * bpp);
  return out;
}

std::vector<Color> Texture2D::GetPixels() const {
  std::vector<Color> out;
  for (const Color32& c : GetPixels32()) out.emplace_back(c);
  return out;
}

void Texture2D::SetPixel(int x, int y, const Color& color) {
  if (!CheckReadable("SetPixel")) return;
  // Writes outside the texture are dropped silently, whereas GetPixel clamps such coordinates to
  // the nearest edge.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  const int bpp = BytesPerPixel(format_);
  Encode(format_, Color32(color), data_.data() + (static_cast<std::size_t>(y) * width_ + x) * bpp);
}

Color Texture2D::GetPixel(int x, int y) const {
  // The zero-size test must come before the clamps: std::clamp with an upper bound of -1 and a
  // lower bound of 0 is undefined.
  if (!CheckReadable("GetPixel") || width_ == 0 || height_ == 0) return Color();
  x = std::clamp(x, 0, width_ - 1);
  y = std::clamp(y, 0, height_ - 1);
  const int bpp = BytesPerPixel(format_);
  return Color(Decode(format_, data_.data() + (static_cast<std::size_t>(y) * width_ + x) * bpp));
}

bool Texture2D::LoadRawTextureData(std::span<const std::uint8_t> data) {
  // Only destruction blocks this call. An unreadable texture is accepted because the whole buffer
  // is replaced, after which it is readable again. Apply is still needed to upload the bytes.
  if (destroyed_) return CheckReadable("LoadRawTextureData");
  const std::size_t need = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * BytesPerPixel(format_);
  if (data.size() != need) {
    Log::Error("Texture2D.LoadRawTextureData: " + std::to_string(data.size()) + " bytes, expected " +
               std::to_string(need));
    return false;
  }
  data_.assign(data.begin(), data.end());
  readable_ = true;
  return true;
}

void Texture2D::ReadPixels(const Rect& source, int destX, int destY) {
  if (!CheckReadable("ReadPixels")) return;
  RenderDevice* device = RenderDevice::current();
  if (!device) {
    Log::Error("Texture2D.ReadPixels: no renderer");
    return;
  }
  // floor keeps negative origins consistent: -0.5 becomes -1, where a plain cast would give 0.
  // Width and height are rounded to the nearest pixel instead.
  const int sx = static_cast<int>(std::floor(source.x)), sy = static_cast<int>(std::floor(source.y));
  const int sw = static_cast<int>(std::lround(source.width)), sh = static_cast<int>(std::lround(source.height));
  if (sw <= 0 || sh <= 0) return;
  std::vector<std::uint8_t> rgba;
  if (!device->ReadPixels(RenderTexture::active(), sx, sy, sw, sh, rgba)) {
    Log::Error("Texture2D.ReadPixels: rectangle outside the source");
    return;
  }
  const int bpp = BytesPerPixel(format_);
  // Clips against the destination pixel by pixel. With sw = 10 and destX = -3, source columns 0 to
  // 2 are skipped and columns 3 to 9 land in 0 to 6, given enough width.
  for (int y = 0; y < sh; ++y) {
    const int ty = destY + y;
    if (ty < 0 || ty >= height_) continue;
    for (int x = 0; x < sw; ++x) {
      const int tx = destX + x;
      if (tx < 0 || tx >= width_) continue;
      const std::uint8_t* s = rgba.data() + (static_cast<std::size_t>(y) * sw + x) * 4;
      Encode(format_, Color32(s[0], s[1], s[2], s[3]), data_.data() + (static_cast<std::size_t>(ty) * width_ + tx) * bpp);
    }
  }
}

void Texture2D::Apply(bool updateMipmaps, bool makeNoLongerReadable) {
  if (destroyed_) {
    CheckReadable("Apply");
    return;
  }
  if (!readable_) {
    CheckReadable("Apply");
    return;
  }
  // The mipmap request and version are set before UploadTexture, which receives this object and
  // can read them. The version also rises when there is no device.
  applyMipmaps_ = mipmap_ && updateMipmaps;
  ++pixelVersion_;
  RenderDevice* device = RenderDevice::current();
  if (device) device->UploadTexture(*this);
  if (makeNoLongerReadable) {
    // Must follow the upload, since the buffer may be released just below.
    readable_ = false;
    // The CPU copy is the only copy without a GPU backend; keep it for drawing and tests.
    if (device && device->keepsGpuCopies()) {
      data_.clear();
      data_.shrink_to_fit();
    }
  }
}

bool Texture2D::LoadImage(std::span<const std::uint8_t> bytes, bool markNonReadable) {
  // A texture that is unreadable but not destroyed may be loaded, since its contents are replaced.
  if (destroyed_) return CheckReadable("LoadImage");
  std::string error;
  auto image = ImageCodec::Decode(bytes, &error);
  if (!image) {
    Log::Error("Texture2D.LoadImage: " + error);
    return false;
  }
  // A three-channel image stays RGB24 unless the texture was RGBA32; other channel counts become
  // RGBA32. Thus an Alpha8 texture changes format here. No member is touched until decoding has
  // succeeded.
  const bool rgb = image->channels == 3 && format_ != TextureFormat::RGBA32;
  format_ = rgb ? TextureFormat::RGB24 : TextureFormat::RGBA32;
  Image converted = image->Converted(rgb ? 3 : 4);
  converted.FlipRows();
  width_ = converted.width;
  height_ = converted.height;
  data_ = std::move(converted.pixels);
  readable_ = true;
  ++samplerVersion_;
  // mipmap_ keeps its earlier setting, so passing true requests mipmaps just for textures created
  // with a mip chain.
  Apply(true, markNonReadable);
  return true;
}

// Formats with whole-byte channels copy the buffer directly; packed ones are expanded through
// GetPixels32. An unreadable texture yields a default Image, which the encoders turn into an empty
// result.
Image Texture2D::ToImage() const {
  Image img;
  if (!CheckReadable("ToImage")) return img;
  img.width = width_;
  img.height = height_;
  switch (format_) {
    case TextureFormat::RGBA32:
      img.channels = 4;
      img.pixels = data_;
      break;
    case TextureFormat::RGB24:
      img.channels = 3;
      img.pixels = data_;
      break;
    case TextureFormat::Alpha8:
      img.channels = 1;
      img.pixels = data_;
      break;
    case TextureFormat::RGB565: {
      img.channels = 3;
      const auto px = GetPixels32();
      img.pixels.resize(px.size() * 3);
      for (std::size_t i = 0; i < px.size(); ++i) {
        img.pixels[i * 3] = px[i].r;
        img.pixels[i * 3 + 1] = px[i].g;
        img.pixels[i * 3 + 2] = px[i].b;
      }
      break;
    }
    case TextureFormat::RGBA4444: {
      img.channels = 4;
      const auto px = GetPixels32();
      img.pixels.resize(px.size() * 4);
      std::memcpy(img.pixels.data(), px.data(), px.size() * 4);
      break;
    }
  }
  // Flips the copy, so the texture's own rows stay bottom first.
  img.FlipRows();
  return img;
}

std::vector<std::uint8_t> Texture2D::EncodeToPNG() const {
  const Image img = ToImage();
  if (img.empty()) return {};
  return ImageCodec::EncodePng(img);
}

std::vector<std::uint8_t> Texture2D::EncodeToJPG(int quality) const {
  const Image img = ToImage();
  if (img.empty()) return {};
  return ImageCodec::EncodeJpeg(img, quality);
}

bool Texture2D::Reinitialize(int width, int height, TextureFormat format, bool mipChain) {
  if (destroyed_) return CheckReadable("Reinitialize");
  // Checked before any member changes, so a refused size leaves the old pixels and format intact.
  if (width <= 0 || height <= 0 || static_cast<long long>(width) * height > ImageCodec::kMaxPixels) {
    Log::Error("Texture2D.Reinitialize: invalid size " + std::to_string(width) + "x" + std::to_string(height));
    return false;
  }
  width_ = width;
  height_ = height;
  format_ = format;
  mipmap_ = mipChain;
  readable_ = true;
  // Clears the CPU buffer without uploading it; the caller fills it and calls Apply.
  data_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * BytesPerPixel(format), 0);
  ++samplerVersion_;
  return true;
}

void Texture2D::OnDestroyObject() {
  Destroy();
  Texture::OnDestroyObject();
}

// Safe to repeat. Width and height keep their values, so isValid() relies on destroyed_ to report
// false.
void Texture2D::Destroy() {
  destroyed_ = true;
  readable_ = false;
  data_.clear();
  data_.shrink_to_fit();
  gpu_.reset();
}

}  // namespace Engine
