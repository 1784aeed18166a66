#include "engine/render/Display.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <SDL2/SDL.h>
#include <epoxy/gl.h>
#include <unistd.h>

#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/io/Folders.h"

// Last: Xlib's macros (None, Bool, Status, ...) must not reach the headers above.
#include <SDL2/SDL_syswm.h>

namespace Engine {

namespace {

// Xlib's error handlers are process-wide, so the watch is too: it serves the one window
// that is open. SDL's own handler (and Xlib's default behind it) ends the process with exit()
// on any error, which runs static destructors under objects still in use and crashes.
struct XWatch {
  ::Display* display = nullptr;
  unsigned long window = 0;
  bool gone = false;
  XErrorHandler previousError = nullptr;
  XIOErrorHandler previousIOError = nullptr;
};
XWatch g_xwatch;

std::function<void()>& ConnectionLostHandler() {
  static auto* handler = new std::function<void()>();
  return *handler;
}

int OnXError(::Display* display, XErrorEvent* e) {
  XWatch& w = g_xwatch;
  if (w.window != 0) {
    // Requests on the destroyed window fail until it is closed on our side: expected.
    if (w.gone) return 0;
    if (e->resourceid == w.window && (e->error_code == BadWindow || e->error_code == BadDrawable)) {
      w.gone = true;
      return 0;
    }
  }
  return w.previousError ? w.previousError(display, e) : 0;
}

int OnXIOError(::Display* display) {
  XWatch& w = g_xwatch;
  if (w.window == 0) return w.previousIOError ? w.previousIOError(display) : 0;
  // Xlib ends the process when this returns; end it here, without static destructors, once
  // the owner has kept what it must.
  static bool ending = false;
  if (!ending) {
    ending = true;
    if (auto& handler = ConnectionLostHandler()) {
      try {
        handler();
      } catch (...) {
        Log::Exception(std::current_exception(), "display connection lost");
      }
    }
    Log::Error("Display: the connection to the display server was lost; quitting");
  }
  std::fflush(nullptr);
  _exit(Display::kLostExitCode);
}

// Watches an X11 window; 0 when the window is not on X11.
unsigned long WatchX11(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  // SDL sets and restores handlers of its own around some calls; install after those of
  // window and context creation, and never chain to ourselves.
  XErrorHandler previous = XSetErrorHandler(OnXError);
  if (previous != OnXError) g_xwatch.previousError = previous;
  XIOErrorHandler previousIO = XSetIOErrorHandler(OnXIOError);
  if (previousIO != OnXIOError) g_xwatch.previousIOError = previousIO;
  g_xwatch.display = info.info.x11.display;
  g_xwatch.window = info.info.x11.window;
  g_xwatch.gone = false;
  return g_xwatch.window;
}

// After the window is destroyed on our side: takes in the errors still on their way about it
// (SDL puts its own handler back before it closes the connection), then stops watching.
void UnwatchX11() {
  if (g_xwatch.display) XSync(g_xwatch.display, False);
  g_xwatch.display = nullptr;
  g_xwatch.window = 0;
  g_xwatch.gone = false;
}

constexpr int kMaxSide = 16384;

bool InitVideo(const char* driver, std::string& error) {
  // Hints are process-wide: a headless display before this one must not pick our driver.
  if (driver)
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, driver, SDL_HINT_OVERRIDE);
  else
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = SDL_GetError();
    return false;
  }
  return true;
}

// Mesa keeps its shader cache below the cache root and gives up on it, with a line on stderr,
// when it cannot make that folder (a fresh $XDG_CACHE_HOME whose parent is missing).
void MakeCacheFolders() {
  std::error_code ec;
  Folders::temporaryCachePath();
  const char* own = std::getenv("MESA_SHADER_CACHE_DIR");
  const std::string driver = own && *own ? std::string(own) : Folders::userCachePath() + "/mesa_shader_cache";
  std::filesystem::create_directories(driver, ec);
}

}  // namespace

std::unique_ptr<Display> Display::Create(const DisplaySettings& s, std::string* error) {
  if (s.backend == RenderBackend::Null) {
    std::unique_ptr<Display> d(new Display());
    d->backend_ = RenderBackend::Null;
    d->width_ = std::clamp(s.width, 1, kMaxSide);
    d->height_ = std::clamp(s.height, 1, kMaxSide);
    d->headless_ = true;
    d->title_ = s.title;
    d->rendererName_ = "null";
    return d;
  }
  MakeCacheFolders();
  const char* env = std::getenv("SDL_VIDEODRIVER");
  const bool envOffscreen = env && std::string(env) == "offscreen";
  std::string why;
  if (!s.headless && !envOffscreen) {
    if (auto d = Open(s, false, &why)) return d;
    Log::Warning("Display: no window could be opened (" + why + "); running headless");
  }
  auto d = Open(s, true, &why);
  if (!d && error) *error = why;
  return d;
}

std::unique_ptr<Display> Display::Open(const DisplaySettings& s, bool headless, std::string* error) {
  std::unique_ptr<Display> d(new Display());
  d->backend_ = s.backend;
  d->width_ = std::clamp(s.width, 1, kMaxSide);
  d->height_ = std::clamp(s.height, 1, kMaxSide);
  d->headless_ = headless;
  d->title_ = s.title;
  std::string sdlError;
  if (!InitVideo(headless ? "offscreen" : nullptr, sdlError)) {
    if (error) *error = "SDL video: " + sdlError;
    return nullptr;
  }
  d->sdlVideo_ = true;
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && std::string(driver) == "offscreen" && !headless) {
    Log::Warning("Display: no display server found; running headless");
    d->headless_ = true;
  }

  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  // Frames are drawn into an own framebuffer and copied to the window, which needs no depth.
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
  if (!d->headless_ && s.resizable) flags |= SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  d->window_ = SDL_CreateWindow(s.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, d->width_, d->height_, flags);
  if (!d->window_) {
    if (error) *error = std::string("SDL window: ") + SDL_GetError();
    return nullptr;
  }
  d->context_ = SDL_GL_CreateContext(d->window_);
  if (!d->context_) {
    if (error) *error = std::string("OpenGL ES 3.0 context: ") + SDL_GetError();
    return nullptr;
  }
  SDL_GL_MakeCurrent(d->window_, static_cast<SDL_GLContext>(d->context_));
  if (epoxy_gl_version() < 30) {
    if (error) *error = "OpenGL ES 3.0 is not available (version " + std::to_string(epoxy_gl_version()) + ")";
    return nullptr;
  }
  if (!d->headless_) SDL_GL_SetSwapInterval(s.vsync ? 1 : 0);
  if (const GLubyte* r = glGetString(GL_RENDERER)) d->rendererName_ = reinterpret_cast<const char*>(r);
  if (!d->headless_) {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(d->window_, &w, &h);
    if (w > 0 && h > 0) {
      d->width_ = w;
      d->height_ = h;
    }
    d->xWindow_ = WatchX11(d->window_);
  }
  return d;
}

Display::~Display() {
  if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  if (window_) SDL_DestroyWindow(window_);
  if (xWindow_ != 0 && g_xwatch.window == xWindow_) UnwatchX11();
  if (sdlVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool Display::lost() const { return xWindow_ != 0 && g_xwatch.window == xWindow_ && g_xwatch.gone; }

void Display::SetConnectionLostHandler(std::function<void()> handler) { ConnectionLostHandler() = std::move(handler); }

void Display::SetSize(int width, int height) {
  width = std::clamp(width, 1, kMaxSide);
  height = std::clamp(height, 1, kMaxSide);
  if (window_) SDL_SetWindowSize(window_, width, height);
  width_ = width;
  height_ = height;
  if (window_ && !headless_) {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    if (w > 0 && h > 0) {
      width_ = w;
      height_ = h;
    }
  }
}

bool Display::Poll() {
  if (!window_ || headless_) return false;
  if (lost()) {
    if (!lostReported_) {
      lostReported_ = true;
      Log::Error("Display: the window was destroyed from outside; quitting");
      if (App* app = App::Current()) app->Quit(kLostExitCode);
    }
    return false;
  }
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  if (w <= 0 || h <= 0 || (w == width_ && h == height_)) return false;
  width_ = w;
  height_ = h;
  return true;
}

void Display::Swap() {
  if (!window_ || headless_) return;
  if (lost()) return;
  if (!shown_) {
    // Mapped first, so that this swap is the first thing the window shows.
    SDL_ShowWindow(window_);
    shown_ = true;
  }
  SDL_GL_SwapWindow(window_);
}

void Display::SetTitle(const std::string& title) {
  title_ = title;
  if (window_) SDL_SetWindowTitle(window_, title.c_str());
}

}  // namespace Engine
