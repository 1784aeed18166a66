/*
 * Creates the display and device, then draws frames: the cameras first, the screen overlay after
 * them. Both passes fill the shared list_ from the renderers, sort it and pass it to Execute,
 * which sends batched draws to the device and records the items. Since list_ and batcher_ are
 * reused, one pass has to finish before the next begins.
 */
#include "engine/render/RenderSystem.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/ClipBox.h"
#include "engine/render/GLDevice.h"
#include "engine/render/Material.h"
#include "engine/render/NullDevice.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Renderer.h"

namespace Engine {

namespace {

RenderSystem* gCurrent = nullptr;

// Every App draws through the current render system in its Render phase.
const bool kInstalled = [] {
  // The hook looks up the current system each time it runs, so it does nothing while none exists
  // and picks up one created later.
  App::RegisterSystem("render", [](App& app) {
    app.AddFrameHook(FramePhase::Render, [] {
      if (RenderSystem* rs = RenderSystem::current()) rs->RenderFrame();
    });
  });
  return true;
}();

}  // namespace

std::unique_ptr<RenderSystem> RenderSystem::Create(const DisplaySettings& settings, std::string* error) {
  (void)kInstalled;
  if (gCurrent) {
    if (error) *error = "a render system exists already";
    return nullptr;
  }
  std::unique_ptr<RenderSystem> rs(new RenderSystem());
  rs->display_ = Display::Create(settings, error);
  // Returning here leaves both current pointers unset, so a failed creation does not block a later
  // attempt.
  if (!rs->display_) return nullptr;
  if (settings.backend == RenderBackend::GL)
    rs->device_ = std::make_unique<GLDevice>(*rs->display_);
  else
    rs->device_ = std::make_unique<NullDevice>();
  RenderDevice::SetCurrent(rs->device_.get());
  gCurrent = rs.get();
  Log::Info("Renderer: " + rs->device_->rendererName() + " " + std::to_string(rs->display_->width()) + "x" +
            std::to_string(rs->display_->height()) + (rs->display_->headless() ? " (headless)" : ""));
  return rs;
}

RenderSystem::~RenderSystem() {
  if (gCurrent == this) gCurrent = nullptr;
  if (RenderDevice::current() == device_.get()) RenderDevice::SetCurrent(nullptr);
  // The device goes before the display because the GL device is built on a reference to it.
  device_.reset();
  display_.reset();
}

RenderSystem* RenderSystem::current() { return gCurrent; }

void RenderSystem::RenderFrame() {
  display_->Poll();
  device_->stats.Reset();
  device_->BeginFrame(display_->width(), display_->height());
  records_.clear();
  const std::vector<Camera*> cameras = Camera::allCameras();
  // With no camera to clear the screen, it is cleared to black here so the overlay does not land
  // on old contents.
  if (cameras.empty()) {
    device_->SetTarget(nullptr);
    device_->SetViewport(0, 0, display_->width(), display_->height());
    device_->Clear(true, true, Color(0, 0, 0, 1));
  }
  for (Camera* camera : cameras) DrawCamera(*camera);
  DrawOverlay();
  device_->EndFrame();
  frameStats_ = device_->stats;
  ++frames_;
}

// Neither counters nor records are reset here. The items drawn are appended to records_ until the
// next RenderFrame clears it, while frameStats_ keeps the values of the last full frame.
void RenderSystem::RenderCamera(Camera& camera) {
  device_->BeginFrame(display_->width(), display_->height());
  DrawCamera(camera);
}

void RenderSystem::DrawCamera(Camera& camera) {
  RenderTexture* target = camera.drawTarget();
  const Rect pr = camera.pixelRect();
  const int x = static_cast<int>(std::lround(pr.x)), y = static_cast<int>(std::lround(pr.y));
  const int w = static_cast<int>(std::lround(pr.width)), h = static_cast<int>(std::lround(pr.height));
  // A rectangle that rounds to nothing, such as a width of 0.4, ends the pass before the target is
  // switched or cleared.
  if (w <= 0 || h <= 0) return;
  device_->SetTarget(target);
  device_->SetViewport(x, y, w, h);
  switch (camera.clearFlags()) {
    case CameraClearFlags::SolidColor: device_->Clear(true, true, camera.backgroundColor()); break;
    case CameraClearFlags::Depth: device_->Clear(false, true, Color()); break;
    case CameraClearFlags::Nothing: break;
  }

  ViewParams view;
  view.view = camera.worldToCameraMatrix();
  view.projection = camera.projectionMatrix();
  // The view matrix applies first, then the projection.
  view.viewProjection = view.projection * view.view;
  view.cameraPosition = camera.transform()->position();
  view.targetWidth = w;
  view.targetHeight = h;
  view.time = Time::time();
  view.serial = ++viewSerial_;

  list_.Clear();
  const int mask = camera.cullingMask();
  for (Renderer* r : Renderer::all()) {
    if (!r->isActiveAndEnabled() || r->isScreenOverlay()) continue;
    const int layer = r->gameObject()->layer();
    // The range test comes first because shifting by a negative count or by 32 and more is
    // undefined. A mask of 5 (binary 101) lets layers 0 and 2 through.
    if (layer < 0 || layer > 31 || ((static_cast<unsigned>(mask) >> layer) & 1u) == 0) continue;
    // The try block sits inside the loop, so a renderer that throws is logged and the remaining
    // ones are still drawn.
    try {
      const Bounds b = r->bounds();
      if (r->cullable() && ClipBox::Of(view.viewProjection, b).outside) continue;
      // Orthographic sorting uses depth along the view axis, so objects side by side at the same
      // depth tie. Otherwise the straight distance to the centre of the bounds counts.
      const float distance = camera.sortsOrthographically() ? view.view.MultiplyPoint3x4(b.center).z
                                                   : Vector3::Distance(b.center, view.cameraPosition);
      list_.BeginRenderer(r, r->sortingOrder(), distance);
      r->Submit(list_, &camera);
    } catch (const std::exception& e) {
      Log::Exception(e);
    }
  }
  list_.Sort();
  Execute(&camera, target, view);
}

void RenderSystem::DrawOverlay() {
  list_.Clear();
  for (Renderer* r : Renderer::all()) {
    if (!r->isActiveAndEnabled() || !r->isScreenOverlay()) continue;
    try {
      // Overlays have no camera distance, so all of them pass 0 and it cannot affect their order.
      list_.BeginRenderer(r, r->sortingOrder(), 0.0f);
      r->Submit(list_, nullptr);
    } catch (const std::exception& e) {
      Log::Exception(e);
    }
  }
  if (list_.items().empty()) return;
  // Overlays sort by sorting order and their own order only; the queue does not separate them.
  for (DrawItem& item : list_.items()) item.renderQueue = 0;
  list_.Sort();
  const int w = display_->width(), h = display_->height();
  ViewParams view;
  // Maps pixels to clip space with the origin at the bottom left. For w = 800, x = 0 gives -1, x =
  // 400 gives 0 and x = 800 gives 1. Depths from -10000 to 10000 land between -1 and 1. The view
  // matrix stays identity.
  view.projection = Matrix4x4::zero;
  view.projection(0, 0) = 2.0f / static_cast<float>(w);
  view.projection(1, 1) = 2.0f / static_cast<float>(h);
  view.projection(2, 2) = 1.0f / 10000.0f;
  view.projection(0, 3) = -1.0f;
  view.projection(1, 3) = -1.0f;
  view.projection(3, 3) = 1.0f;
  view.viewProjection = view.projection;
  view.targetWidth = w;
  view.targetHeight = h;
  view.time = Time::time();
  view.serial = ++viewSerial_;
  device_->SetTarget(nullptr);
  device_->SetViewport(0, 0, w, h);
  Execute(nullptr, nullptr, view);
}

void RenderSystem::Execute(const Camera* camera, const RenderTexture* target, const ViewParams& view) {
  batcher_.Build(list_.items(), view.viewProjection);
  DrawCommand cmd;
  // The pointer refers to a local of the calling pass, so it is valid only until that pass
  // returns.
  cmd.view = &view;
  for (const DrawBatcher::Draw& d : batcher_.draws()) {
    cmd.mesh = d.mesh;
    cmd.subMesh = d.subMesh;
    cmd.material = d.material;
    cmd.model = d.model;
    device_->Draw(cmd);
  }
  // Records come from the sorted list, not from the batches, so merged items still get one record
  // each.
  for (const DrawItem& item : list_.items()) {
    DrawRecord rec;
    rec.camera = camera;
    rec.renderer = item.renderer;
    rec.gameObject = item.renderer ? item.renderer->gameObject() : nullptr;
    rec.material = item.material;
    rec.mesh = item.mesh;
    rec.subMesh = item.subMesh;
    // Read from the material because DrawOverlay sets the item's own queue to 0. Each queued item
    // therefore needs a non-null material.
    rec.renderQueue = item.material->renderQueue();
    rec.sortingOrder = item.sortingOrder;
    rec.target = target;
    records_.push_back(rec);
  }
}

}  // namespace Engine
