/*
 * Keeps a registry of living renderers: constructors append and the destructor erases, so it stays
 * in creation order with rising serials.
 */
#include "engine/render/Renderer.h"

#include <algorithm>

#include "engine/render/Material.h"

namespace Engine {

namespace {
std::vector<Renderer*>& Registry() {
  // Built on first use, so it is ready even for a renderer constructed during static
  // initialisation.
  static std::vector<Renderer*> r;
  return r;
}
std::uint64_t gNextSerial = 1;
}  // namespace

Renderer::Renderer() : serial_(gNextSerial++) { Registry().push_back(this); }

// A copy shares the materials but takes its own serial.
Renderer::Renderer(const Renderer& other)
    : Behaviour(other), sortingOrder_(other.sortingOrder_), materials_(other.materials_), serial_(gNextSerial++) {
  Registry().push_back(this);
}

Renderer::~Renderer() {
  auto& r = Registry();
  r.erase(std::find(r.begin(), r.end(), this));
}

const std::vector<Renderer*>& Renderer::all() { return Registry(); }

void Renderer::SetSharedMaterial(std::shared_ptr<Material> material) {
  if (materials_.empty())
    materials_.push_back(std::move(material));
  else
    materials_[0] = std::move(material);
}

}  // namespace Engine
