#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/math/Bounds.h"
#include "engine/math/Color.h"
#include "engine/math/Color32.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"
#include "engine/core/Object.h"
#include "engine/render/GpuData.h"

namespace Engine {

// Geometry: positions, normals, colours, four UV channels and sub-meshes of 32-bit triangle
// indices. Setters copy the data. Attribute arrays other than positions must be empty or as
// long as the positions; a wrong length is logged and ignored, as is a triangle list with an
// index outside the vertices. Changing the positions resizes the other attributes to match.
// Shared through std::shared_ptr; the GPU copy is updated lazily when drawn.
class Mesh : public Object {
 public:
  static constexpr int kUVChannels = 4;

  Mesh();
  explicit Mesh(std::string name);
  Mesh(const Mesh& other);
  Mesh& operator=(const Mesh& other);
  ~Mesh() override;

  // Meshes are made by the thousand when a book loads: the object and its count come from
  // one pooled block.
  static std::shared_ptr<Mesh> Create(std::string name = {});

  // Empties vertices, attributes and sub-meshes (one empty sub-mesh is left).
  void Clear();

  int vertexCount() const { return static_cast<int>(vertices_.size()); }
  const std::vector<Vector3>& vertices() const { return vertices_; }
  void SetVertices(std::span<const Vector3> v);

  const std::vector<Vector3>& normals() const { return normals_; }
  void SetNormals(std::span<const Vector3> n);

  // Colours are stored as bytes per channel (floats are clamped and rounded).
  const std::vector<Color32>& colors32() const { return colors_; }
  std::vector<Color> colors() const;
  void SetColors(std::span<const Color32> c);
  void SetColors(std::span<const Color> c);

  // UV channel 0..3 (uv, uv2, uv3, uv4); two or four components per channel.
  std::vector<Vector2> GetUVs(int channel) const;
  std::vector<Vector4> GetUVs4(int channel) const;
  void SetUVs(int channel, std::span<const Vector2> uvs);
  void SetUVs(int channel, std::span<const Vector4> uvs);
  // Four floats per vertex, of which the first `dimension` (2 or 4) reach the shader.
  void SetUVs(int channel, std::span<const Vector4> uvs, int dimension);
  // 0 when the channel is empty, else 2 or 4.
  int uvDimension(int channel) const;
  std::vector<Vector2> uv() const { return GetUVs(0); }
  std::vector<Vector2> uv2() const { return GetUVs(1); }
  void SetUV(std::span<const Vector2> uvs) { SetUVs(0, uvs); }
  void SetUV2(std::span<const Vector2> uvs) { SetUVs(1, uvs); }
  // Raw channel data, always four floats per vertex (z = 0, w = 1 for two-component data).
  const std::vector<Vector4>& uvData(int channel) const;

  int subMeshCount() const { return 1 + static_cast<int>(moreSubMeshes_.size()); }
  // Growing adds empty sub-meshes; shrinking drops the last ones. At least 1.
  void SetSubMeshCount(int count);
  void SetTriangles(std::span<const int> indices, int subMesh, bool calculateBounds = true);
  void SetTriangles(std::span<const std::uint32_t> indices, int subMesh, bool calculateBounds = true);
  // Replaces all sub-meshes by one.
  void SetTriangles(std::span<const int> indices);
  std::vector<int> GetTriangles(int subMesh) const;
  const std::vector<std::uint32_t>& GetIndices(int subMesh) const;
  // Every sub-mesh's triangles, one after the other.
  std::vector<int> triangles() const;
  // First index of each sub-mesh within the concatenated index buffer.
  std::uint32_t subMeshIndexStart(int subMesh) const;
  std::uint32_t indexCount() const;

  // All of a mesh at once, leaving it exactly as SetVertices, SetUVs(0 / 1, list) for each
  // list that is not empty, SetColors (`color` on every vertex), SetSubMeshCount, SetTriangles
  // (without bounds) per index list and RecalculateBounds would: sound data is sized and
  // checked once; anything those setters would refuse goes through them, with their messages.
  void SetGeometry(std::span<const Vector3> vertices, std::span<const Vector2> uv0, std::span<const Vector2> uv1,
                   Color32 color, std::span<const std::vector<int>> subMeshes);

  const Bounds& bounds() const { return bounds_; }
  void SetBounds(const Bounds& b) { bounds_ = b; }
  void RecalculateBounds();
  // Smooth normals: each vertex gets the normalised sum of its triangles' face normals.
  void RecalculateNormals();

  // Hint that the mesh changes often (streamed buffer usage).
  void MarkDynamic() { dynamic_ = true; }
  bool isDynamic() const { return dynamic_; }

  // Change counters for the backends.
  std::uint64_t vertexVersion() const { return vertexVersion_; }
  std::uint64_t indexVersion() const { return indexVersion_; }
  GpuSlot& gpu() const { return gpu_; }

 protected:
  // Destroy(mesh) empties it and frees the GPU copy.
  void OnDestroyObject() override;

 private:
  bool CheckLength(std::size_t n, const char* what) const;
  bool SetIndices(std::vector<std::uint32_t> indices, int subMesh, bool calculateBounds);
  // Two-component coordinates as stored (z = 0, w = 1); no checks, no counter.
  void StoreUVs(int channel, std::span<const Vector2> uvs);
  void TouchVertices() { ++vertexVersion_; }
  void TouchIndices() { ++indexVersion_; }
  std::vector<std::uint32_t>& SubMesh(std::size_t i) { return i == 0 ? firstSubMesh_ : moreSubMeshes_[i - 1]; }
  const std::vector<std::uint32_t>& SubMesh(std::size_t i) const {
    return i == 0 ? firstSubMesh_ : moreSubMeshes_[i - 1];
  }

  std::vector<Vector3> vertices_;
  std::vector<Vector3> normals_;
  std::vector<Color32> colors_;
  std::vector<Vector4> uvs_[kUVChannels];
  int uvDims_[kUVChannels] = {0, 0, 0, 0};
  // There is always a first sub-mesh and most meshes have only that one, so it is kept inline
  // rather than in a list of its own.
  std::vector<std::uint32_t> firstSubMesh_;
  std::vector<std::vector<std::uint32_t>> moreSubMeshes_;
  Bounds bounds_;
  bool dynamic_ = false;
  std::uint64_t vertexVersion_ = 1;
  std::uint64_t indexVersion_ = 1;
  mutable GpuSlot gpu_;
};

}  // namespace Engine
