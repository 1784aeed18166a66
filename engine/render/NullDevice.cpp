/*
 * Tracks the current target and keeps one clear colour per target id, counting draws, clears and
 * target switches on the way. SetTarget picks the id that Clear stores under, and ReadPixels looks
 * the colour up by the same kind of id.
 */
#include "engine/render/NullDevice.h"

#include <algorithm>

#include "engine/math/Color32.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderTexture.h"

namespace Engine {

void NullDevice::BeginFrame(int screenWidth, int screenHeight) {
  screenWidth_ = screenWidth;
  screenHeight_ = screenHeight;
  // Returning to the screen here is not counted as a target change.
  target_ = nullptr;
  targetId_ = 0;
}

void NullDevice::SetTarget(RenderTexture* target) {
  if (target != target_) ++stats.targetChanges;
  target_ = target;
  targetId_ = target ? target->GetInstanceID() : 0;
  // Clears the released flag, so a released texture counts as in use again.
  if (target) target->MarkUsed();
}

void NullDevice::SetViewport(int, int, int, int) {}

void NullDevice::Clear(bool color, bool, const Color& clearColor) {
  if (color) cleared_[targetId_] = clearColor;
  ++stats.clears;
}

void NullDevice::Draw(const DrawCommand& cmd) {
  if (!cmd.mesh || !cmd.material || !cmd.material->shader()) return;
  if (cmd.subMesh < 0 || cmd.subMesh >= cmd.mesh->subMeshCount()) return;
  const auto& indices = cmd.mesh->GetIndices(cmd.subMesh);
  if (indices.empty()) return;
  ++stats.drawCalls;
  stats.triangles += static_cast<int>(indices.size() / 3);
}

bool NullDevice::ReadPixels(RenderTexture* source, int x, int y, int width, int height, std::vector<std::uint8_t>& rgba) {
  if (width <= 0 || height <= 0) return false;
  const int sw = source ? source->width() : screenWidth_;
  const int sh = source ? source->height() : screenHeight_;
  const int x0 = std::max(x, 0), y0 = std::max(y, 0);
  const int x1 = std::min(x + width, sw), y1 = std::min(y + height, sh);
  if (x1 <= x0 || y1 <= y0) return false;
  // The buffer keeps the requested size, and parts outside the source stay zero. With x = -2 and
  // width = 4, x0 is 0, so the first two columns of each row are left untouched.
  rgba.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
  // A target with no stored clear reads as transparent black, the screen as opaque black.
  Color32 c(0, 0, 0, source ? 0 : 255);
  if (auto it = cleared_.find(source ? source->GetInstanceID() : 0); it != cleared_.end()) c = Color32(it->second);
  for (int yy = y0; yy < y1; ++yy)
    for (int xx = x0; xx < x1; ++xx) {
      std::uint8_t* p = rgba.data() + (static_cast<std::size_t>(yy - y) * width + (xx - x)) * 4;
      p[0] = c.r;
      p[1] = c.g;
      p[2] = c.b;
      p[3] = c.a;
    }
  return true;
}

}  // namespace Engine
