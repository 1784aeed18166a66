#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Object.h"
#include "engine/render/GpuData.h"

namespace Engine {

enum class FilterMode : std::uint8_t { Point, Bilinear, Trilinear };
enum class TextureWrapMode : std::uint8_t { Repeat, Clamp, Mirror };

// Base of sampled images (Texture2D, RenderTexture). Shared through std::shared_ptr; a
// material property holds a reference. Pixel rows run from the bottom up, so uv (0, 0) is the
// lower left corner.
class Texture : public Object {
 public:
  virtual ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }

  FilterMode filterMode() const { return filterMode_; }
  void SetFilterMode(FilterMode mode);
  TextureWrapMode wrapMode() const { return wrapMode_; }
  void SetWrapMode(TextureWrapMode mode);

  virtual bool isRenderTexture() const { return false; }
  // False once destroyed (or before a render texture exists): samplers then see the
  // property's default.
  virtual bool isValid() const { return width_ > 0 && height_ > 0; }

  std::uint64_t samplerVersion() const { return samplerVersion_; }
  GpuSlot& gpu() const { return gpu_; }

 protected:
  Texture(int width, int height);

  int width_ = 0;
  int height_ = 0;
  FilterMode filterMode_ = FilterMode::Bilinear;
  TextureWrapMode wrapMode_ = TextureWrapMode::Repeat;
  std::uint64_t samplerVersion_ = 1;
  mutable GpuSlot gpu_;
};

}  // namespace Engine
