#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"

namespace Engine {

class Material;
class Mesh;
class RenderTexture;
class Shader;
class Texture2D;

enum class RenderBackend { GL, Null };

// Counters of one frame (or since the last reset). A state change is any switch of program,
// blend/depth/cull state, bound texture, mesh or target.
struct RenderStats {
  int drawCalls = 0;
  int triangles = 0;
  int programChanges = 0;
  int materialChanges = 0;  // uniform uploads of material properties
  int textureBinds = 0;
  int meshBinds = 0;
  int renderStateChanges = 0;
  int targetChanges = 0;
  int clears = 0;

  int stateChanges() const { return programChanges + materialChanges + textureBinds + meshBinds + renderStateChanges + targetChanges; }
  void Reset() { *this = RenderStats(); }
};

// Camera data shared by the draws of one camera pass.
struct ViewParams {
  Matrix4x4 view = Matrix4x4::identity;
  Matrix4x4 projection = Matrix4x4::identity;
  Matrix4x4 viewProjection = Matrix4x4::identity;
  Vector3 cameraPosition;
  int targetWidth = 0;
  int targetHeight = 0;
  float time = 0.0f;
  // Distinct for every camera pass, so backends can tell when the view uniforms change.
  std::uint64_t serial = 0;
};

struct DrawCommand {
  const Mesh* mesh = nullptr;
  int subMesh = 0;
  const Material* material = nullptr;
  Matrix4x4 model = Matrix4x4::identity;
  const ViewParams* view = nullptr;
};

// A drawing backend. One device is current at a time (the render system's); resources find it
// through current() to upload or read back.
class RenderDevice {
 public:
  static RenderDevice* current();
  static void SetCurrent(RenderDevice* device);

  virtual ~RenderDevice();

  virtual RenderBackend backend() const = 0;
  virtual std::string rendererName() const = 0;

  // Screen size of the coming frame (pixels).
  virtual void BeginFrame(int screenWidth, int screenHeight) = 0;
  // nullptr = the screen.
  virtual void SetTarget(RenderTexture* target) = 0;
  virtual void SetViewport(int x, int y, int width, int height) = 0;
  virtual void Clear(bool color, bool depth, const Color& clearColor) = 0;
  virtual void Draw(const DrawCommand& command) = 0;
  // Shows the frame (window) and keeps it readable until the next frame.
  virtual void EndFrame() = 0;

  virtual void UploadTexture(const Texture2D& texture) = 0;
  // True when the GPU keeps its own copy, so the CPU pixels may be freed.
  virtual bool keepsGpuCopies() const = 0;

  // RGBA8 pixels of a rectangle of `source` (nullptr = the last screen frame), rows from the
  // bottom. The rectangle is clipped to the source; false when nothing is left.
  virtual bool ReadPixels(RenderTexture* source, int x, int y, int width, int height,
                          std::vector<std::uint8_t>& rgba) = 0;

  RenderStats stats;
};

}  // namespace Engine
