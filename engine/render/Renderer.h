#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/math/Bounds.h"

namespace Engine {

class Camera;
class DrawList;
class Material;

// Base of everything the cameras draw. A camera draws a renderer when it is enabled, its object
// is active in the hierarchy and the object's layer is in the camera's culling mask (and, when
// cullable(), its bounds touch the view). Subclasses provide world bounds and add their
// geometry to the draw list in Submit; mesh renderers and canvas renderers sort together by
// render queue, sortingOrder, the sub-order they pass to DrawList::Add, then distance.
class Renderer : public Behaviour {
 public:
  ~Renderer() override;

  int sortingOrder() const { return sortingOrder_; }
  void SetSortingOrder(int order) { sortingOrder_ = order; }

  // One material per sub-mesh.
  const std::vector<std::shared_ptr<Material>>& sharedMaterials() const { return materials_; }
  void SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials) { materials_ = std::move(materials); }
  std::shared_ptr<Material> sharedMaterial() const { return materials_.empty() ? nullptr : materials_[0]; }
  // Replaces the first material (making the list one long when it was empty).
  void SetSharedMaterial(std::shared_ptr<Material> material);

  // World-space bounds (culling and distance sorting).
  virtual Bounds bounds() const = 0;
  // Adds the geometry to draw for `camera` (nullptr in the screen overlay pass).
  virtual void Submit(DrawList& list, const Camera* camera) = 0;
  // Drawn after every camera, in screen pixels (y up), sorted by sortingOrder.
  virtual bool isScreenOverlay() const { return false; }
  // False to skip frustum culling (geometry that changes every frame, overlays).
  virtual bool cullable() const { return true; }

  // Creation order; ties in the draw order keep it.
  std::uint64_t serial() const { return serial_; }

  // Every renderer that exists, in creation order (enabled or not).
  static const std::vector<Renderer*>& all();

 protected:
  Renderer();
  Renderer(const Renderer& other);

 private:
  int sortingOrder_ = 0;
  std::vector<std::shared_ptr<Material>> materials_;
  std::uint64_t serial_;
};

}  // namespace Engine
