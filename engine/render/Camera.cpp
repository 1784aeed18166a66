/*
 * Tracks the existing cameras and turns a camera's settings into matrices, point conversions and
 * rays. Conversions meet in viewport space, where x and y run from 0 to 1 across the camera's
 * rectangle and z is the depth along its forward axis. World points get there through the view and
 * projection matrices, screen points through pixelRect. Matrices and pixel sizes are worked out at
 * each call, so a changed transform, target or screen size shows in the next result.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/math/Mathf.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Screen.h"

namespace Engine {

namespace {
std::vector<Camera*>& Registry() {
  static std::vector<Camera*> r;
  return r;
}
std::uint64_t gNextSerial = 1;
}  // namespace

Camera::Camera() : serial_(gNextSerial++) { Registry().push_back(this); }

// Copies the settings but not the identity: the copy gets its own serial and registry entry. A
// setting added to the class must be added to this list too, or copies will start with its
// default.
Camera::Camera(const Camera& other)
    : Behaviour(other),
      orthographic_(other.orthographic_),
      orthographicSize_(other.orthographicSize_),
      fieldOfView_(other.fieldOfView_),
      near_(other.near_),
      far_(other.far_),
      depth_(other.depth_),
      cullingMask_(other.cullingMask_),
      transparencySortMode_(other.transparencySortMode_),
      depthTextureMode_(other.depthTextureMode_),
      clearFlags_(other.clearFlags_),
      backgroundColor_(other.backgroundColor_),
      target_(other.target_),
      rect_(other.rect_),
      aspect_(other.aspect_),
      serial_(gNextSerial++) {
  Registry().push_back(this);
}

Camera::~Camera() {
  auto& r = Registry();
  // Relies on each constructor having registered the object, since erasing the end iterator is
  // undefined.
  r.erase(std::find(r.begin(), r.end(), this));
}

const std::vector<Camera*>& Camera::registry() { return Registry(); }

std::vector<Camera*> Camera::allCameras() {
  std::vector<Camera*> out;
  for (Camera* c : Registry())
    if (c->isActiveAndEnabled()) out.push_back(c);
  // Equal depths keep construction order. A screen camera at 0, a texture camera at 5 and a screen
  // camera at -1 come out as 5, -1, 0.
  std::stable_sort(out.begin(), out.end(), [](const Camera* a, const Camera* b) {
    const bool ta = a->drawTarget() != nullptr;
    const bool tb = b->drawTarget() != nullptr;
    if (ta != tb) return ta;  // render textures first, so screen cameras can show them this frame
    return a->depth_ < b->depth_;
  });
  return out;
}

Camera* Camera::main() {
  // The earliest constructed match wins; depth plays no part.
  for (Camera* c : Registry())
    if (c->isActiveAndEnabled() && c->CompareTag("MainCamera")) return c;
  return nullptr;
}

RenderTexture* Camera::drawTarget() const {
  // A target that is dead or invalid counts as none, so sizes and sorting treat the camera as a
  // screen camera.
  if (target_ && target_->IsAlive() && target_->Texture::isValid()) return target_.get();
  return nullptr;
}

int Camera::targetWidth() const {
  if (const RenderTexture* t = drawTarget()) return t->width();
  return Screen::width();
}

int Camera::targetHeight() const {
  if (const RenderTexture* t = drawTarget()) return t->height();
  return Screen::height();
}

Rect Camera::pixelRect() const {
  const float tw = static_cast<float>(targetWidth()), th = static_cast<float>(targetHeight());
  // Clamps the edges rather than the size: x -0.25 with width 0.75 on a target 800 wide gives
  // edges 0 and 0.5, so 400 pixels. A rectangle wholly outside ends with no area.
  const float x0 = std::clamp(rect_.xMin(), 0.0f, 1.0f), y0 = std::clamp(rect_.yMin(), 0.0f, 1.0f);
  const float x1 = std::clamp(rect_.xMax(), 0.0f, 1.0f), y1 = std::clamp(rect_.yMax(), 0.0f, 1.0f);
  return Rect(x0 * tw, y0 * th, std::max(x1 - x0, 0.0f) * tw, std::max(y1 - y0, 0.0f) * th);
}

int Camera::pixelWidth() const { return static_cast<int>(std::lround(pixelRect().width)); }
int Camera::pixelHeight() const { return static_cast<int>(std::lround(pixelRect().height)); }

float Camera::aspect() const {
  // A positive stored value overrides the shape of the rectangle; otherwise an empty height yields
  // 1 instead of a division by zero.
  if (aspect_ > 0.0f) return aspect_;
  const Rect r = pixelRect();
  return r.height > 0.0f ? r.width / r.height : 1.0f;
}

Matrix4x4 Camera::cameraToWorldMatrix() const {
  const Transform* t = transform();
  // Uses unit scale, so the scale of the object does not stretch the view.
  return Matrix4x4::TRS(t->position(), t->rotation(), Vector3::one);
}

Matrix4x4 Camera::worldToCameraMatrix() const { return cameraToWorldMatrix().inverse(); }

Matrix4x4 Camera::projectionMatrix() const {
  const float n = near_, f = far_;
  const float a = aspect();
  Matrix4x4 p = Matrix4x4::zero;
  // Equal planes would divide by zero below. Otherwise both branches map near to -1 and far to 1:
  // with planes 1 and 3, the orthographic terms are 1 and -2, so z 1 gives -1 and z 3 gives 1.
  if (f == n) return Matrix4x4::identity;
  if (orthographic_) {
    // The size is half the visible height: 5 at aspect 2 shows 20 by 10 units.
    const float h = orthographicSize_ != 0.0f ? orthographicSize_ : 1e-6f;
    p(0, 0) = 1.0f / (h * a);
    p(1, 1) = 1.0f / h;
    p(2, 2) = 2.0f / (f - n);
    p(2, 3) = -(f + n) / (f - n);
    p(3, 3) = 1.0f;
  } else {
    const float t = std::tan(fieldOfView_ * Mathf::Deg2Rad * 0.5f);
    const float cot = t != 0.0f ? 1.0f / t : 1e6f;
    p(0, 0) = cot / a;
    p(1, 1) = cot;
    p(2, 2) = (f + n) / (f - n);
    p(2, 3) = -2.0f * f * n / (f - n);
    // Puts camera depth into w, so dividing by w shrinks distant points.
    p(3, 2) = 1.0f;
  }
  return p;
}

Vector3 Camera::WorldToViewportPoint(const Vector3& world) const {
  const Vector3 cam = worldToCameraMatrix().MultiplyPoint3x4(world);
  const Vector4 clip = projectionMatrix() * Vector4(cam, 1.0f);
  const float w = clip.w != 0.0f ? clip.w : 1e-20f;
  // Returns camera depth rather than clip depth, which is what ViewportToWorldPoint needs to
  // reverse the conversion. A negative z means the point is behind the camera, where a perspective
  // view also mirrors x and y.
  return Vector3((clip.x / w + 1.0f) * 0.5f, (clip.y / w + 1.0f) * 0.5f, cam.z);
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const { return ViewportToScreenPoint(WorldToViewportPoint(world)); }

Vector3 Camera::ViewportToScreenPoint(const Vector3& v) const {
  const Rect r = pixelRect();
  return Vector3(r.x + v.x * r.width, r.y + v.y * r.height, v.z);
}

Vector3 Camera::ScreenToViewportPoint(const Vector3& s) const {
  const Rect r = pixelRect();
  // An empty rectangle gives 0 on that axis instead of dividing by zero.
  return Vector3(r.width != 0.0f ? (s.x - r.x) / r.width : 0.0f, r.height != 0.0f ? (s.y - r.y) / r.height : 0.0f, s.z);
}

Vector3 Camera::ViewportToWorldPoint(const Vector3& v) const {
  const float nx = v.x * 2.0f - 1.0f, ny = v.y * 2.0f - 1.0f;
  Vector3 cam;
  if (orthographic_) {
    cam = Vector3(nx * orthographicSize_ * aspect(), ny * orthographicSize_, v.z);
  } else {
    const float t = std::tan(fieldOfView_ * Mathf::Deg2Rad * 0.5f);
    // The visible half-height grows with depth. At 90 degrees and aspect 1, viewport (1, 0.5) at
    // depth 10 becomes (10, 0, 10) in camera space.
    cam = Vector3(nx * v.z * t * aspect(), ny * v.z * t, v.z);
  }
  return cameraToWorldMatrix().MultiplyPoint3x4(cam);
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& s) const { return ViewportToWorldPoint(ScreenToViewportPoint(s)); }

Ray Camera::ViewportPointToRay(const Vector3& v) const {
  // The ray starts on the near plane; v.z is ignored.
  const Vector3 origin = ViewportToWorldPoint(Vector3(v.x, v.y, near_));
  if (orthographic_) return Ray(origin, transform()->forward());
  Vector3 dir = origin - transform()->position();
  // With a near distance of 0 the origin falls on the camera itself and leaves no direction, so
  // forward is used.
  if (dir.sqrMagnitude() < 1e-20f) dir = transform()->forward();
  return Ray(origin, dir);
}

Ray Camera::ScreenPointToRay(const Vector3& s) const { return ViewportPointToRay(ScreenToViewportPoint(s)); }

void Camera::Render() {
  RenderSystem* rs = RenderSystem::current();
  if (!rs) {
    Log::Error("Camera.Render: no render system");
    return;
  }
  rs->RenderCamera(*this);
}

}  // namespace Engine
