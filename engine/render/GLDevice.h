#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/RenderDevice.h"
#include "engine/render/RenderState.h"

namespace Engine {

class Display;
class Texture;
struct GLProgramData;
struct ShaderDefault;

// OpenGL ES 3.0 backend. Frames are drawn into an own framebuffer (colour and depth) that is
// copied to the window when the frame ends, so the last frame stays readable for screen
// capture until the next one is drawn. Redundant GL calls are skipped by a state cache.
class GLDevice final : public RenderDevice {
 public:
  explicit GLDevice(Display& display);
  ~GLDevice() override;

  RenderBackend backend() const override { return RenderBackend::GL; }
  std::string rendererName() const override;

  void BeginFrame(int screenWidth, int screenHeight) override;
  void SetTarget(RenderTexture* target) override;
  void SetViewport(int x, int y, int width, int height) override;
  void Clear(bool color, bool depth, const Color& clearColor) override;
  void Draw(const DrawCommand& command) override;
  void EndFrame() override;

  void UploadTexture(const Texture2D& texture) override;
  bool keepsGpuCopies() const override { return true; }
  bool ReadPixels(RenderTexture* source, int x, int y, int width, int height, std::vector<std::uint8_t>& rgba) override;

  // Number of shader variants compiled so far.
  int compiledPrograms() const { return compiledPrograms_; }

 private:
  struct Cache {
    unsigned program = 0;
    unsigned vao = 0;
    unsigned framebuffer = ~0u;
    int activeUnit = -1;
    std::array<unsigned, 16> textures{};
    bool stateKnown = false;
    RenderState state;
    std::array<int, 4> viewport{-1, -1, -1, -1};
  };

  GLProgramData* Program(const class Shader& shader, std::uint64_t mask);
  void ApplyState(const RenderState& state);
  void BindFramebuffer(unsigned fbo);
  void BindTexture(int unit, unsigned texture);
  unsigned TextureName(const Texture* texture, const ShaderDefault* fallback);
  unsigned EnsureTexture2D(const Texture2D& texture);
  unsigned EnsureRenderTarget(RenderTexture& target, unsigned* framebuffer);
  void EnsureScreenTarget(int width, int height);
  void ApplyMaterial(GLProgramData& program, const Material& material);

  Display& display_;
  std::shared_ptr<int> alive_;
  Cache cache_;
  unsigned screenFbo_ = 0;
  unsigned screenColor_ = 0;
  unsigned screenDepth_ = 0;
  int screenWidth_ = 0;
  int screenHeight_ = 0;
  bool screenHasFrame_ = false;
  RenderTexture* target_ = nullptr;
  int targetHeight_ = 0;
  int compiledPrograms_ = 0;
};

}  // namespace Engine
