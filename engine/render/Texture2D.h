#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Color32.h"
#include "engine/math/Rect.h"
#include "engine/render/Texture.h"

namespace Engine {

struct Image;

enum class TextureFormat : std::uint8_t {
  RGBA32,    // 8 bits per channel
  RGB24,     // 8 bits per channel, opaque
  RGBA4444,  // 16 bits: r in the high nibble, then g, b, a (native-endian 16-bit words)
  RGB565,    // 16 bits: r in the high 5 bits, g 6, b 5 (native-endian 16-bit words)
  Alpha8,    // coverage only; samples as (1, 1, 1, a)
};

int BytesPerPixel(TextureFormat format);

// A 2D texture whose pixels live on the CPU (rows from the bottom up) until Apply uploads them.
// Pixel setters change only the CPU copy; Apply makes them visible to drawing. Apply,
// LoadImage and ReadPixels talk to the GPU and belong on the main thread; the pixel setters
// and getters may run anywhere as long as one thread uses a texture at a time.
class Texture2D : public Texture {
 public:
  Texture2D(int width, int height, TextureFormat format = TextureFormat::RGBA32, bool mipChain = false);
  ~Texture2D() override;

  static std::shared_ptr<Texture2D> Create(int width, int height, TextureFormat format = TextureFormat::RGBA32,
                                           bool mipChain = false) {
    return std::make_shared<Texture2D>(width, height, format, mipChain);
  }

  // 1x1 textures shared by every caller; used as defaults for unset sampler properties.
  static const std::shared_ptr<Texture2D>& whiteTexture();
  static const std::shared_ptr<Texture2D>& blackTexture();
  static const std::shared_ptr<Texture2D>& grayTexture();
  static const std::shared_ptr<Texture2D>& clearTexture();

  TextureFormat format() const { return format_; }
  bool mipmap() const { return mipmap_; }
  // False after Apply(..., makeNoLongerReadable = true) or Destroy: pixel reads then fail.
  bool isReadable() const { return readable_; }
  bool isValid() const override { return !destroyed_ && Texture::isValid(); }

  // Rows from the bottom; a wrong length is logged and ignored.
  void SetPixels32(std::span<const Color32> pixels);
  void SetPixels(std::span<const Color> pixels);
  std::vector<Color32> GetPixels32() const;
  std::vector<Color> GetPixels() const;
  void SetPixel(int x, int y, const Color& color);
  Color GetPixel(int x, int y) const;  // clamped to the edges

  // Raw data in the texture's format and row order; must be exactly width*height*bpp bytes.
  bool LoadRawTextureData(std::span<const std::uint8_t> data);
  std::span<const std::uint8_t> GetRawTextureData() const { return data_; }

  // Copies a rectangle of the current render target (RenderTexture::active, else the last
  // drawn screen frame) into the texture at (destX, destY). Coordinates are pixels, y up.
  void ReadPixels(const Rect& source, int destX, int destY);

  // Uploads the CPU pixels. makeNoLongerReadable frees the CPU copy afterwards.
  void Apply(bool updateMipmaps = true, bool makeNoLongerReadable = false);

  // Decodes PNG, JPEG or WebP bytes, resizing the texture: PNG and WebP become RGBA32 (RGB24
  // when the file has no alpha and the texture is RGB24), JPEG RGB24 (RGBA32 when the texture
  // was RGBA32). Applied at once. False (texture unchanged) on bad data.
  bool LoadImage(std::span<const std::uint8_t> data, bool markNonReadable = false);
  // The pixels as an image in file order (rows from the top).
  Image ToImage() const;
  std::vector<std::uint8_t> EncodeToPNG() const;
  std::vector<std::uint8_t> EncodeToJPG(int quality = 75) const;

  // New size and format; pixels are cleared to transparent black.
  bool Reinitialize(int width, int height, TextureFormat format, bool mipChain = false);
  bool Reinitialize(int width, int height) { return Reinitialize(width, height, format_, mipmap_); }

  // Frees CPU and GPU data at once; the texture then draws as missing.
  void Destroy();
  bool destroyed() const { return destroyed_; }

  std::uint64_t pixelVersion() const { return pixelVersion_; }

  // Pixel data of the last Apply (the backend reads it; empty when not readable and uploaded).
  std::span<const std::uint8_t> appliedData() const { return data_; }
  bool mipmapsRequested() const { return applyMipmaps_; }

 protected:
  void OnDestroyObject() override;

 private:
  bool CheckReadable(const char* what) const;

  TextureFormat format_;
  bool mipmap_;
  bool readable_ = true;
  bool destroyed_ = false;
  bool applyMipmaps_ = false;
  std::vector<std::uint8_t> data_;
  std::uint64_t pixelVersion_ = 0;  // 0 = never applied
};

}  // namespace Engine
