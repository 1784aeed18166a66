/*
 * Manages the size, depth format and release state of an offscreen target and reads it back
 * through the current device. Resize and Release both drop gpu_ and raise storageVersion_, so a
 * changed version marks storage obtained earlier as stale.
 */
#include "engine/render/RenderTexture.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/io/ImageCodec.h"
#include "engine/render/RenderDevice.h"

namespace Engine {

namespace {
RenderTexture* gActive = nullptr;
}

// Depth requests snap to a supported size: 8 becomes 16, 32 becomes 24, and zero or less means
// none.
RenderTexture::RenderTexture(int width, int height, int depthBits)
    : Texture(std::max(width, 0), std::max(height, 0)), depthBits_(depthBits > 0 ? (depthBits > 16 ? 24 : 16) : 0) {
  if (width <= 0 || height <= 0 || width > ImageCodec::kMaxSide || height > ImageCodec::kMaxSide) {
    Log::Error("RenderTexture: invalid size " + std::to_string(width) + "x" + std::to_string(height));
    // An invalid size is logged and leaves a 0x0 texture instead of throwing.
    width_ = height_ = 0;
  }
  filterMode_ = FilterMode::Bilinear;
  wrapMode_ = TextureWrapMode::Clamp;
}

RenderTexture::~RenderTexture() {
  if (gActive == this) gActive = nullptr;
}

void RenderTexture::Resize(int width, int height) {
  if (width <= 0 || height <= 0 || width > ImageCodec::kMaxSide || height > ImageCodec::kMaxSide) {
    Log::Error("RenderTexture.Resize: invalid size " + std::to_string(width) + "x" + std::to_string(height));
    return;
  }
  // An unchanged size keeps the storage and its contents.
  if (width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  ++storageVersion_;
  gpu_.reset();
}

void RenderTexture::Release() {
  released_ = true;
  ++storageVersion_;
  gpu_.reset();
}

void RenderTexture::OnDestroyObject() {
  Release();
  // Cleared here as well as in the destructor, since a shared_ptr may keep the object in memory
  // after it is destroyed.
  if (gActive == this) gActive = nullptr;
  Texture::OnDestroyObject();
}

RenderTexture* RenderTexture::active() { return gActive; }

void RenderTexture::SetActive(RenderTexture* target) { gActive = target; }

std::vector<std::uint8_t> RenderTexture::ReadPixels() {
  std::vector<std::uint8_t> rgba;
  RenderDevice* device = RenderDevice::current();
  // The base check ignores the released flag, so a released texture still reaches the device.
  if (!device || !Texture::isValid()) return rgba;
  if (!device->ReadPixels(this, 0, 0, width_, height_, rgba)) rgba.clear();
  return rgba;
}

Image RenderTexture::ToImage() {
  Image img;
  auto rgba = ReadPixels();
  if (rgba.empty()) return img;
  img.width = width_;
  img.height = height_;
  img.channels = 4;
  img.pixels = std::move(rgba);
  img.FlipRows();
  return img;
}

}  // namespace Engine
