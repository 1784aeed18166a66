#pragma once

#include <unordered_map>

#include "engine/render/RenderDevice.h"

namespace Engine {

// Backend without a GPU: resources stay on the CPU, draws are only counted (the render system
// records them), and nothing is rasterised. A read-back gives each target's last clear colour,
// which is what an empty frame holds.
class NullDevice final : public RenderDevice {
 public:
  RenderBackend backend() const override { return RenderBackend::Null; }
  std::string rendererName() const override { return "null"; }

  void BeginFrame(int screenWidth, int screenHeight) override;
  void SetTarget(RenderTexture* target) override;
  void SetViewport(int x, int y, int width, int height) override;
  void Clear(bool color, bool depth, const Color& clearColor) override;
  void Draw(const DrawCommand& command) override;
  void EndFrame() override {}

  void UploadTexture(const Texture2D&) override {}
  bool keepsGpuCopies() const override { return false; }
  bool ReadPixels(RenderTexture* source, int x, int y, int width, int height, std::vector<std::uint8_t>& rgba) override;

 private:
  int screenWidth_ = 0;
  int screenHeight_ = 0;
  RenderTexture* target_ = nullptr;
  int targetId_ = 0;  // 0 = screen
  std::unordered_map<int, Color> cleared_;
};

}  // namespace Engine
