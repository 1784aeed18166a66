#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/Color32.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"
#include "engine/render/DrawList.h"
#include "engine/render/Mesh.h"

namespace Engine {

class Mesh;

// Turns the sorted items of a camera pass into as few draws as the picture allows. Items whose
// shader is batchable, whose material is the same and whose meshes are small share one draw of
// pre-transformed vertices. An item may join the latest batch of its kind drawn earlier only
// when nothing drawn after that batch touches the screen cells its rectangle covers (a coarse
// grid, so the test errs on the safe side); the result looks exactly as drawing the items one
// by one in sorted order.
class DrawBatcher {
 public:
  static constexpr int kMaxVertices = 300;     // per mesh merged
  static constexpr int kMaxBatchVertices = 65536;
  static constexpr int kGrid = 128;       // cells per screen side for the overlap test
  static constexpr int kMaxCells = 4096;  // larger items (a quarter screen) count as covering all

  struct Draw {
    const Mesh* mesh = nullptr;
    int subMesh = 0;
    const Material* material = nullptr;
    Matrix4x4 model = Matrix4x4::identity;
  };

  // Builds the draws for items (already sorted).
  void Build(const std::vector<DrawItem>& items, const Matrix4x4& viewProjection);
  const std::vector<Draw>& draws() const { return draws_; }

 private:
  struct Batch {
    const Material* material = nullptr;
    std::uint32_t layout = 0;  // attribute signature; 0 = not mergeable
    int vertices = 0;
    std::vector<std::uint32_t> items;
  };
  struct CellRange {
    int x0, y0, x1, y1;  // inclusive
  };

  static std::uint32_t Layout(const DrawItem& item);
  static CellRange Cells(const DrawItem& item, const Matrix4x4& vp);
  Mesh& Merge(const Batch& batch, const std::vector<DrawItem>& items);

  std::vector<Batch> batches_;
  // Per grid cell: index + 1 of the last batch that draws there (0 = none).
  std::vector<int> cells_;
  int everywhere_ = 0;  // index + 1 of the last batch holding an item treated as full-screen
  std::vector<std::pair<std::uint64_t, int>> latest_;  // (material, layout) -> latest batch
  std::vector<Draw> draws_;
  std::vector<std::unique_ptr<Mesh>> pool_;
  std::size_t poolUsed_ = 0;
  // Scratch buffers reused across frames.
  std::vector<Vector3> positions_, normals_;
  std::vector<Color32> colors_;
  std::vector<Vector4> uvs_[4];
  std::vector<std::uint32_t> indices_;
};

}  // namespace Engine
