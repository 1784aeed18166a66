#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/render/RenderDevice.h"

struct SDL_Window;

namespace Engine {

struct DisplaySettings {
  RenderBackend backend = RenderBackend::GL;
  // No visible window: SDL's offscreen video driver (EGL, no display server needed).
  bool headless = false;
  int width = 1024;
  int height = 768;
  std::string title = "picturebook";
  bool vsync = true;
  bool resizable = true;
};

// The screen: an SDL window with an OpenGL ES 3.0 context, a hidden offscreen surface when
// headless, or only a size for the null backend. When no display server can be reached a
// windowed request falls back to headless (logged). A window appears with its first frame.
// The user's cache folders (ours and the GL driver's shader cache) are made before the driver
// starts, which otherwise complains on a first start.
class Display {
 public:
  static std::unique_ptr<Display> Create(const DisplaySettings& settings, std::string* error = nullptr);
  ~Display();
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  RenderBackend backend() const { return backend_; }
  bool headless() const { return headless_; }
  bool hasWindow() const { return window_ != nullptr && !headless_; }

  // Pixel size of the frames drawn.
  int width() const { return width_; }
  int height() const { return height_; }
  // Resizes the window (or the offscreen surface).
  void SetSize(int width, int height);
  // Picks up a size change of the window made by the user; true when the size changed.
  bool Poll();
  void Swap();

  // The status a program ends with when its display is lost.
  static constexpr int kLostExitCode = 1;
  // The window was destroyed from outside while the connection to the display server lives
  // on: nothing more is drawn, and Poll asks the App to quit with kLostExitCode.
  bool lost() const;
  // Runs when the connection to the display server breaks while a window is open, just
  // before the process ends with kLostExitCode. Xlib lets no program go on after that, and
  // exit() would run static destructors under objects still in use, so the process ends
  // with _exit: this is the last chance to keep what must not be lost.
  static void SetConnectionLostHandler(std::function<void()> handler);

  // The window's title (kept without a window too).
  const std::string& title() const { return title_; }
  void SetTitle(const std::string& title);

  SDL_Window* window() const { return window_; }
  // GL_RENDERER (or "null").
  const std::string& rendererName() const { return rendererName_; }

 private:
  Display() = default;
  static std::unique_ptr<Display> Open(const DisplaySettings& settings, bool headless, std::string* error);

  RenderBackend backend_ = RenderBackend::Null;
  bool headless_ = true;
  int width_ = 0;
  int height_ = 0;
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  bool sdlVideo_ = false;
  // The X11 window watched for being destroyed from outside (0: none).
  unsigned long xWindow_ = 0;
  bool lostReported_ = false;
  // A window stays hidden until its first frame is swapped in, so nothing undrawn is seen.
  bool shown_ = false;
  std::string title_;
  std::string rendererName_;
};

}  // namespace Engine
