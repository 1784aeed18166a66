/*
 * Collects the sub-meshes drawn in one camera pass and puts them in drawing order. BeginRenderer
 * stores the renderer, its sorting order and its distance, and Add copies them into the items that
 * follow, so it must run before a renderer adds anything. Sort then reorders the list in place.
 */
#include "engine/render/DrawList.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Material.h"
#include "engine/render/RenderState.h"

namespace Engine {

void DrawList::BeginRenderer(const Renderer* renderer, int sortingOrder, float distance) {
  renderer_ = renderer;
  sortingOrder_ = sortingOrder;
  // A broken transform (NaN) must not break the sort's ordering.
  distance_ = std::isfinite(distance) ? distance : 0.0f;
}

void DrawList::Add(const Mesh* mesh, int subMesh, const Material* material, const Matrix4x4& model, int subOrder) {
  if (!mesh || !material) return;
  DrawItem item;
  item.mesh = mesh;
  item.subMesh = subMesh;
  item.material = material;
  item.model = model;
  item.renderer = renderer_;
  item.renderQueue = material->renderQueue();
  item.sortingOrder = sortingOrder_;
  item.subOrder = subOrder;
  item.distance = distance_;
  item.sequence = sequence_++;
  items_.push_back(item);
}

void DrawList::Sort() {
  std::sort(items_.begin(), items_.end(), [](const DrawItem& a, const DrawItem& b) {
    if (a.renderQueue != b.renderQueue) return a.renderQueue < b.renderQueue;
    if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
    if (a.subOrder != b.subOrder) return a.subOrder < b.subOrder;
    if (a.distance != b.distance) {
      const bool transparent = a.renderQueue >= RenderQueue::FirstTransparent;
      return transparent ? a.distance > b.distance : a.distance < b.distance;
    }
    // Add gives each item its own number, so ties end here and the order is repeatable although
    // std::sort is not stable.
    return a.sequence < b.sequence;
  });
}

}  // namespace Engine
