/*
 * Reads the screen's pixels back from the render device and turns them into a texture or an image
 * file. Both routes start in ReadScreen, which fills a four-channel image. The file route then
 * flips the rows, drops alpha, encodes and writes. Stepping the app for a number of frames comes
 * before that same file route.
 */
#include "engine/render/ScreenCapture.h"

#include <algorithm>
#include <cctype>

#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/io/Files.h"
#include "engine/io/ImageCodec.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture2D.h"

namespace Engine {

namespace {

bool ReadScreen(Image& out) {
  RenderSystem* rs = RenderSystem::current();
  if (!rs) {
    Log::Error("ScreenCapture: no render system");
    return false;
  }
  const int w = rs->display().width(), h = rs->display().height();
  std::vector<std::uint8_t> rgba;
  if (!rs->device().ReadPixels(nullptr, 0, 0, w, h, rgba)) {
    Log::Error("ScreenCapture: the screen could not be read");
    return false;
  }
  out.width = w;
  out.height = h;
  out.channels = 4;
  out.pixels = std::move(rgba);
  return true;
}

}  // namespace

std::shared_ptr<Texture2D> ScreenCapture::CaptureScreenshotAsTexture() {
  Image img;
  if (!ReadScreen(img)) return nullptr;
  auto tex = std::make_shared<Texture2D>(img.width, img.height, TextureFormat::RGBA32, false);
  tex->SetName("Screenshot");
  tex->LoadRawTextureData(img.pixels);
  tex->Apply(false, false);
  return tex;
}

bool ScreenCapture::CaptureScreenshot(const std::string& path, int jpegQuality) {
  Image img;
  if (!ReadScreen(img)) return false;
  // The file needs the opposite row order from the readback; the texture route keeps the rows as
  // they were read.
  img.FlipRows();
  img = img.Converted(3);
  std::string ext;
  // The extension runs from the last dot in the whole path: "out/A.JPG" gives ".jpg" after
  // lowering, and a path without a dot leaves it empty and so becomes PNG.
  if (const auto dot = path.find_last_of('.'); dot != std::string::npos) ext = path.substr(dot);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const auto bytes = ext == ".jpg" || ext == ".jpeg" ? ImageCodec::EncodeJpeg(img, jpegQuality) : ImageCodec::EncodePng(img);
  if (bytes.empty()) {
    Log::Error("ScreenCapture: encoding failed");
    return false;
  }
  std::string error;
  if (!Files::WriteAtomic(path, bytes, &error)) {
    Log::Error("ScreenCapture: cannot write " + path + ": " + error);
    return false;
  }
  return true;
}

bool ScreenCapture::RenderFramesToFile(App& app, int frames, const std::string& path, float dt) {
  if (!RenderSystem::current()) {
    Log::Error("ScreenCapture: no render system");
    return false;
  }
  const std::uint64_t before = RenderSystem::current()->framesRendered();
  // A count of zero or less still runs one step.
  for (int i = 0; i < std::max(frames, 1); ++i) app.Step(dt);
  // Steps can pass without drawing, and the screen would then hold no new picture to save.
  if (RenderSystem::current()->framesRendered() == before) {
    Log::Error("ScreenCapture: the app drew no frame");
    return false;
  }
  return CaptureScreenshot(path);
}

}  // namespace Engine
