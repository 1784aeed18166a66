#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/render/Texture.h"

namespace Engine {

struct Image;

// An offscreen colour target (RGBA8) with an optional depth buffer, drawn into by a camera
// (Camera::SetTargetTexture) and sampled like any texture. The GPU storage is created on first
// use and freed by Release or destruction.
class RenderTexture : public Texture {
 public:
  // depthBits: 0 (none), 16 or 24.
  RenderTexture(int width, int height, int depthBits = 0);
  ~RenderTexture() override;

  static std::shared_ptr<RenderTexture> Create(int width, int height, int depthBits = 0) {
    return std::make_shared<RenderTexture>(width, height, depthBits);
  }

  bool isRenderTexture() const override { return true; }
  bool isValid() const override { return !released_ && Texture::isValid(); }

  int depth() const { return depthBits_; }
  // Changes the size; the contents are lost.
  void Resize(int width, int height);
  // Frees the GPU storage; drawing into it again recreates it.
  void Release();
  bool released() const { return released_; }
  void MarkUsed() { released_ = false; }

  // Target of Texture2D::ReadPixels; nullptr means the screen.
  static RenderTexture* active();
  static void SetActive(RenderTexture* target);

  // RGBA8 pixels of the whole texture, rows from the bottom (empty when it cannot be read).
  std::vector<std::uint8_t> ReadPixels();
  // The contents as an image in file order (rows from the top).
  Image ToImage();

  std::uint64_t storageVersion() const { return storageVersion_; }

 protected:
  void OnDestroyObject() override;

 private:
  int depthBits_;
  bool released_ = false;
  std::uint64_t storageVersion_ = 1;
};

}  // namespace Engine
