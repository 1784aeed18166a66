#pragma once

#include <memory>
#include <string>

namespace Engine {

class App;
class Texture2D;

// Copies of the last drawn frame (the screen as the render system last presented it).
class ScreenCapture {
 public:
  // The last frame as an RGBA32 texture of the screen's size; nullptr without a render system.
  static std::shared_ptr<Texture2D> CaptureScreenshotAsTexture();
  // Writes the last frame to path: JPEG for ".jpg"/".jpeg", else PNG (opaque RGB). The file is
  // replaced atomically. False (and a logged error) on failure.
  static bool CaptureScreenshot(const std::string& path, int jpegQuality = 90);
  // Runs `frames` frames of the app with a fixed time step, then writes the last frame as
  // CaptureScreenshot does (the headless screenshot mode of the app).
  static bool RenderFramesToFile(App& app, int frames, const std::string& path, float dt = 1.0f / 60.0f);
};

}  // namespace Engine
