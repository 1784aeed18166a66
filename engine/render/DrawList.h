#pragma once

#include <cstdint>
#include <vector>

#include "engine/math/Matrix4x4.h"

namespace Engine {

class Material;
class Mesh;
class Renderer;

// One sub-mesh to draw with one material.
struct DrawItem {
  const Mesh* mesh = nullptr;
  int subMesh = 0;
  const Material* material = nullptr;
  Matrix4x4 model = Matrix4x4::identity;
  const Renderer* renderer = nullptr;
  int renderQueue = 2000;
  int sortingOrder = 0;
  int subOrder = 0;
  float distance = 0.0f;
  std::uint64_t sequence = 0;
};

// The items of one camera pass. Renderers add their geometry in Renderer::Submit; the render
// system then sorts by render queue, sorting order, sub-order (order within a canvas), then
// distance (transparent queues far to near, opaque near to far), then submission order.
class DrawList {
 public:
  // Adds one sub-mesh of the renderer being submitted. subOrder orders items of equal sorting
  // order before distance is considered (canvas renderers pass their place in the canvas).
  void Add(const Mesh* mesh, int subMesh, const Material* material, const Matrix4x4& model, int subOrder = 0);

  void Clear() {
    items_.clear();
    sequence_ = 0;
  }
  std::vector<DrawItem>& items() { return items_; }
  const std::vector<DrawItem>& items() const { return items_; }
  void Sort();

  // Set by the render system before each renderer's Submit.
  void BeginRenderer(const Renderer* renderer, int sortingOrder, float distance);

 private:
  std::vector<DrawItem> items_;
  const Renderer* renderer_ = nullptr;
  int sortingOrder_ = 0;
  float distance_ = 0.0f;
  std::uint64_t sequence_ = 0;
};

}  // namespace Engine
