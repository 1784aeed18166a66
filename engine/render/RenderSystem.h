#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Display.h"
#include "engine/render/DrawBatcher.h"
#include "engine/render/DrawList.h"
#include "engine/render/RenderDevice.h"

namespace Engine {

class Camera;
class GameObject;
class RenderTexture;

// One item of the last frame, in sorted order (both backends record them). The device may
// merge neighbouring items into fewer draw calls (see DrawBatcher); frameStats() counts those.
struct DrawRecord {
  const Camera* camera = nullptr;  // nullptr: screen overlay pass
  const Renderer* renderer = nullptr;
  const GameObject* gameObject = nullptr;
  const Material* material = nullptr;
  const Mesh* mesh = nullptr;
  int subMesh = 0;
  int renderQueue = 0;
  int sortingOrder = 0;
  const RenderTexture* target = nullptr;  // nullptr: the screen
};

// The renderer: a display and a backend (GL or null, chosen at creation). While it exists,
// every App draws all active cameras in its Render phase, then the screen overlay renderers,
// and shows the frame. One render system at a time.
class RenderSystem {
 public:
  static std::unique_ptr<RenderSystem> Create(const DisplaySettings& settings, std::string* error = nullptr);
  ~RenderSystem();
  RenderSystem(const RenderSystem&) = delete;
  RenderSystem& operator=(const RenderSystem&) = delete;

  static RenderSystem* current();

  RenderBackend backend() const { return device_->backend(); }
  Display& display() { return *display_; }
  RenderDevice& device() { return *device_; }

  // Draws a whole frame (the App's Render phase calls this).
  void RenderFrame();
  // Draws one camera into its target now.
  void RenderCamera(Camera& camera);

  // Counters and draws of the last frame.
  const RenderStats& frameStats() const { return frameStats_; }
  const std::vector<DrawRecord>& frameDraws() const { return records_; }
  std::uint64_t framesRendered() const { return frames_; }

 private:
  RenderSystem() = default;
  void DrawCamera(Camera& camera);
  void DrawOverlay();
  void Execute(const Camera* camera, const RenderTexture* target, const ViewParams& view);

  std::unique_ptr<Display> display_;
  std::unique_ptr<RenderDevice> device_;
  DrawList list_;
  DrawBatcher batcher_;
  std::vector<DrawRecord> records_;
  RenderStats frameStats_;
  std::uint64_t frames_ = 0;
  std::uint64_t viewSerial_ = 0;
};

}  // namespace Engine
