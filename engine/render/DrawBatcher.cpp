/*
 * Joins draw items into fewer draws while keeping the result of drawing them in list order. Build
 * gives each item a layout key and a range of screen cells, then adds it to the newest batch with
 * the same material and layout, provided nothing drawn after that batch may lie under the item.
 * Batches that end up with several items are merged into pooled meshes, with vertices already
 * moved by their model matrices. The draws point into that pool, which the next Build overwrites,
 * so they must be used before then.
 */
#include "engine/render/DrawBatcher.h"

#include <algorithm>
#include <cmath>

#include "engine/render/ClipBox.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Shader.h"

namespace Engine {

namespace {

// Different materials can share a key, because the shift drops the pointer's top bits and high
// layout bits mix with the rest. Build therefore compares the material as well; for one material,
// equal keys mean equal layouts.
std::uint64_t KeyOf(const Material* m, std::uint32_t layout) {
  return (reinterpret_cast<std::uintptr_t>(m) << 8) ^ layout;
}

}  // namespace

// Returns 0 for an item that must be drawn alone. Bit 0 is set for all others, so a mesh with
// positions only still differs from 0. Each UV channel takes two bits from bit 3 up: normals plus
// a two-component channel 0 give 1 + 2 + 8 = 11.
std::uint32_t DrawBatcher::Layout(const DrawItem& item) {
  const Shader* shader = item.material->shader();
  if (!shader || !shader->state().batchable) return 0;
  const Mesh& m = *item.mesh;
  if (m.vertexCount() == 0 || m.vertexCount() > kMaxVertices) return 0;
  std::uint32_t key = 1;
  if (!m.normals().empty()) key |= 2;
  if (!m.colors32().empty()) key |= 4;
  for (int c = 0; c < Mesh::kUVChannels; ++c) {
    const int d = m.uvDimension(c);
    key |= static_cast<std::uint32_t>(d == 0 ? 0 : d == 2 ? 1 : 2) << (3 + 2 * c);
  }
  return key;
}

DrawBatcher::CellRange DrawBatcher::Cells(const DrawItem& item, const Matrix4x4& vp) {
  const ClipBox box = ClipBox::Of(vp, TransformBounds(item.model, item.mesh->bounds()));
  // Reaching behind the eye (or not a number): it may cover anything.
  if (box.reachesBehind || !std::isfinite(box.x0) || !std::isfinite(box.y0) || !std::isfinite(box.x1) ||
      !std::isfinite(box.y1))
    return {0, 0, kGrid - 1, kGrid - 1};
  // NDC -1..1 to cells; anything off screen lands in the border cells. Edges exactly on a
  // cell boundary count for both cells.
  auto cell = [](float v) {
    // Clamping before the cast keeps huge coordinates within int range.
    const float f = (std::clamp(v, -2.0f, 2.0f) + 1.0f) * 0.5f * kGrid;
    return std::clamp(static_cast<int>(std::floor(f)), 0, kGrid - 1);
  };
  return {cell(box.x0 - 1e-4f), cell(box.y0 - 1e-4f), cell(box.x1 + 1e-4f), cell(box.y1 + 1e-4f)};
}

void DrawBatcher::Build(const std::vector<DrawItem>& items, const Matrix4x4& vp) {
  batches_.clear();
  draws_.clear();
  latest_.clear();
  poolUsed_ = 0;
  // A cell holds the highest batch index drawn there plus one, so 0 means untouched; everywhere_
  // counts the same way for big items.
  cells_.assign(static_cast<std::size_t>(kGrid * kGrid), 0);
  everywhere_ = 0;
  for (std::uint32_t i = 0; i < items.size(); ++i) {
    const DrawItem& item = items[i];
    const std::uint32_t layout = Layout(item);
    const CellRange r = Cells(item, vp);
    // Big items are not written cell by cell (that would cost too much); they block everywhere.
    const bool big = (r.x1 - r.x0 + 1) * (r.y1 - r.y0 + 1) > kMaxCells;
    const int vc = item.mesh->vertexCount();
    int target = -1;
    std::pair<std::uint64_t, int>* slot = nullptr;
    if (layout) {
      const std::uint64_t key = KeyOf(item.material, layout);
      for (auto& entry : latest_)
        if (entry.first == key) slot = &entry;
      if (slot) {
        const int b = slot->second;
        Batch& batch = batches_[static_cast<std::size_t>(b)];
        // Joining batch b moves the item forward to b's place in the order, so all its cells must
        // hold at most b + 1. With b = 0, a cell holding 2 was covered by batch 1 and forces a new
        // batch.
        bool clear = batch.material == item.material && batch.vertices + vc <= kMaxBatchVertices &&
                     everywhere_ <= b + 1;
        for (int y = r.y0; clear && y <= r.y1; ++y)
          for (int x = r.x0; x <= r.x1; ++x)
            if (cells_[static_cast<std::size_t>(y * kGrid + x)] > b + 1) {
              clear = false;  // something drawn after that batch is under this item
              break;
            }
        if (clear) target = b;
      }
    }
    if (target < 0) {
      target = static_cast<int>(batches_.size());
      Batch batch;
      batch.material = item.material;
      // Items with layout 0 never enter latest_, so nothing joins them, yet they still mark their
      // cells and block others.
      batch.layout = layout;
      batches_.push_back(std::move(batch));
      if (layout) {
        if (slot)
          slot->second = target;
        else
          latest_.emplace_back(KeyOf(item.material, layout), target);
      }
    }
    Batch& batch = batches_[static_cast<std::size_t>(target)];
    batch.items.push_back(i);
    batch.vertices += vc;
    if (big) {
      everywhere_ = std::max(everywhere_, target + 1);
      continue;
    }
    for (int y = r.y0; y <= r.y1; ++y)
      for (int x = r.x0; x <= r.x1; ++x) {
        int& c = cells_[static_cast<std::size_t>(y * kGrid + x)];
        c = std::max(c, target + 1);
      }
  }
  for (const Batch& batch : batches_) {
    if (batch.items.size() == 1) {
      const DrawItem& it = items[batch.items[0]];
      // A lone item keeps its own mesh and matrix, which saves copying its vertices.
      draws_.push_back({it.mesh, it.subMesh, it.material, it.model});
    } else {
      draws_.push_back({&Merge(batch, items), 0, batch.material, Matrix4x4::identity});
    }
  }
}

// Needs items of one layout: the first decides which arrays are filled, and they stay parallel
// only if the others match.
Mesh& DrawBatcher::Merge(const Batch& batch, const std::vector<DrawItem>& items) {
  if (poolUsed_ == pool_.size()) {
    // Held by pointer, so meshes already referenced by draws_ stay put when the pool grows.
    pool_.push_back(std::make_unique<Mesh>("batch"));
    pool_.back()->MarkDynamic();
  }
  Mesh& out = *pool_[poolUsed_++];
  const DrawItem& first = items[batch.items[0]];
  const bool hasNormals = !first.mesh->normals().empty();
  const bool hasColors = !first.mesh->colors32().empty();
  int dims[Mesh::kUVChannels];
  for (int c = 0; c < Mesh::kUVChannels; ++c) dims[c] = first.mesh->uvDimension(c);
  positions_.clear();
  normals_.clear();
  colors_.clear();
  for (auto& uv : uvs_) uv.clear();
  indices_.clear();
  for (std::uint32_t idx : batch.items) {
    const DrawItem& it = items[idx];
    const Mesh& m = *it.mesh;
    // Taken before this item's vertices are added: after a four-vertex mesh, indices 0, 1, 2
    // become 4, 5, 6.
    const auto base = static_cast<std::uint32_t>(positions_.size());
    for (const Vector3& v : m.vertices()) positions_.push_back(it.model.MultiplyPoint3x4(v));
    if (hasNormals)
      for (const Vector3& n : m.normals()) normals_.push_back(it.model.MultiplyVector(n).normalized());
    if (hasColors) colors_.insert(colors_.end(), m.colors32().begin(), m.colors32().end());
    for (int c = 0; c < Mesh::kUVChannels; ++c)
      if (dims[c]) uvs_[c].insert(uvs_[c].end(), m.uvData(c).begin(), m.uvData(c).end());
    for (std::uint32_t i : m.GetIndices(it.subMesh)) indices_.push_back(base + i);
  }
  // A pooled mesh may still hold normals, colours or UVs from a batch with another layout.
  out.Clear();
  out.SetVertices(positions_);
  if (hasNormals) out.SetNormals(normals_);
  if (hasColors) out.SetColors(colors_);
  for (int c = 0; c < Mesh::kUVChannels; ++c)
    if (dims[c]) out.SetUVs(c, uvs_[c], dims[c]);
  out.SetTriangles(indices_, 0, false);
  return out;
}

}  // namespace Engine
