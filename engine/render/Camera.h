#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/math/Color.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector3.h"
#include "engine/render/Ray.h"

namespace Engine {

class RenderTexture;

enum class CameraClearFlags { SolidColor, Depth, Nothing };
// How transparent items are ordered: Default follows the projection; Perspective by distance
// from the camera position; Orthographic by depth along the view axis.
enum class TransparencySortMode { Default, Perspective, Orthographic };
// Extra textures a camera is asked to produce besides its image.
enum class DepthTextureMode { None, Depth };

// Draws the renderers of its culling layers into the screen or a render texture. The camera
// looks along its transform's forward (+z in the left-handed world), x right, y up. Screen
// points are pixels from the lower left corner of the target; their z is the distance in front
// of the camera along its forward axis. Cameras draw in depth order (cameras with a target
// texture before those drawing to the screen), each clearing as its clearFlags say.
class Camera : public Behaviour {
 public:
  Camera();
  Camera(const Camera& other);
  ~Camera() override;
  ENGINE_CLONEABLE(Camera)

  bool orthographic() const { return orthographic_; }
  void SetOrthographic(bool value) { orthographic_ = value; }
  // Half the vertical view size in world units.
  float orthographicSize() const { return orthographicSize_; }
  void SetOrthographicSize(float size) { orthographicSize_ = size; }
  // Vertical field of view in degrees.
  float fieldOfView() const { return fieldOfView_; }
  void SetFieldOfView(float degrees) { fieldOfView_ = degrees; }
  float nearClipPlane() const { return near_; }
  void SetNearClipPlane(float d) { near_ = d; }
  float farClipPlane() const { return far_; }
  void SetFarClipPlane(float d) { far_ = d; }

  float depth() const { return depth_; }
  void SetDepth(float d) { depth_ = d; }
  // Bit i set: objects of layer i are drawn.
  int cullingMask() const { return cullingMask_; }
  void SetCullingMask(int mask) { cullingMask_ = mask; }
  TransparencySortMode transparencySortMode() const { return transparencySortMode_; }
  void SetTransparencySortMode(TransparencySortMode mode) { transparencySortMode_ = mode; }
  // True when items are ordered by view-axis depth rather than by distance.
  bool sortsOrthographically() const {
    return transparencySortMode_ == TransparencySortMode::Orthographic ||
           (transparencySortMode_ == TransparencySortMode::Default && orthographic_);
  }
  // Asked for by soft particles. The renderer does not produce a depth texture yet.
  DepthTextureMode depthTextureMode() const { return depthTextureMode_; }
  void SetDepthTextureMode(DepthTextureMode mode) { depthTextureMode_ = mode; }
  CameraClearFlags clearFlags() const { return clearFlags_; }
  void SetClearFlags(CameraClearFlags flags) { clearFlags_ = flags; }
  Color backgroundColor() const { return backgroundColor_; }
  void SetBackgroundColor(const Color& c) { backgroundColor_ = c; }

  // nullptr: the screen.
  const std::shared_ptr<RenderTexture>& targetTexture() const { return target_; }
  void SetTargetTexture(std::shared_ptr<RenderTexture> target) { target_ = std::move(target); }
  // The render texture drawn into: the target texture unless it is destroyed or has no size
  // (then the camera draws to the screen). A released one is created again.
  RenderTexture* drawTarget() const;

  // Normalised viewport rectangle of the target (0..1, y up).
  Rect rect() const { return rect_; }
  void SetRect(const Rect& r) { rect_ = r; }
  // Viewport in target pixels.
  Rect pixelRect() const;
  int pixelWidth() const;
  int pixelHeight() const;
  // Pixel size of the target (render texture or screen).
  int targetWidth() const;
  int targetHeight() const;

  // Width / height of the viewport unless set; ResetAspect goes back to that.
  float aspect() const;
  void SetAspect(float aspect) { aspect_ = aspect; }
  void ResetAspect() { aspect_ = 0.0f; }

  Matrix4x4 worldToCameraMatrix() const;
  Matrix4x4 cameraToWorldMatrix() const;
  // Left-handed view space (+z forward) to GL clip space.
  Matrix4x4 projectionMatrix() const;

  Vector3 WorldToScreenPoint(const Vector3& world) const;
  Vector3 WorldToViewportPoint(const Vector3& world) const;
  Vector3 ScreenToWorldPoint(const Vector3& screen) const;
  Vector3 ViewportToWorldPoint(const Vector3& viewport) const;
  Vector3 ScreenToViewportPoint(const Vector3& screen) const;
  Vector3 ViewportToScreenPoint(const Vector3& viewport) const;
  // From the near plane through the point (perspective: away from the camera position).
  Ray ScreenPointToRay(const Vector3& screen) const;
  Ray ViewportPointToRay(const Vector3& viewport) const;

  // Draws this camera now (outside the frame loop), if a render system exists.
  void Render();

  // The first active, enabled camera tagged "MainCamera", or nullptr.
  static Camera* main();
  // Active and enabled cameras in drawing order.
  static std::vector<Camera*> allCameras();
  // Every camera that exists, in creation order (enabled or not).
  static const std::vector<Camera*>& registry();

  std::uint64_t serial() const { return serial_; }

 private:
  bool orthographic_ = false;
  float orthographicSize_ = 5.0f;
  float fieldOfView_ = 60.0f;
  float near_ = 0.3f;
  float far_ = 1000.0f;
  float depth_ = 0.0f;
  int cullingMask_ = -1;
  TransparencySortMode transparencySortMode_ = TransparencySortMode::Default;
  DepthTextureMode depthTextureMode_ = DepthTextureMode::None;
  CameraClearFlags clearFlags_ = CameraClearFlags::SolidColor;
  Color backgroundColor_{0.0f, 0.0f, 0.0f, 1.0f};
  std::shared_ptr<RenderTexture> target_;
  Rect rect_{0.0f, 0.0f, 1.0f, 1.0f};
  float aspect_ = 0.0f;
  std::uint64_t serial_;
};

}  // namespace Engine
