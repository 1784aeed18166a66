/*
 * Stores mesh data on the CPU and checks it on the way in, so that attributes match the vertex
 * count and indices lie within the vertices when set. Positions therefore go in first, then
 * attributes and triangles. Each accepted change raises a vertex or index counter, by which a
 * backend can tell that its GPU copy is out of date. SetGeometry does the whole sequence in one
 * pass for valid data and falls back to the single setters otherwise.
 */
#include "engine/render/Mesh.h"

#include <algorithm>
#include <string>

#include "engine/core/BlockPool.h"
#include "engine/core/Log.h"

namespace Engine {

Mesh::Mesh() = default;

Mesh::Mesh(std::string n) : Object(std::move(n)) {}

std::shared_ptr<Mesh> Mesh::Create(std::string name) {
  return detail::MakePooled<Mesh>(std::move(name));
}

// The GPU slot and both counters are left out: the copy has no GPU data and counts from 1.
Mesh::Mesh(const Mesh& other)
    : Object(other),
      vertices_(other.vertices_),
      normals_(other.normals_),
      colors_(other.colors_),
      firstSubMesh_(other.firstSubMesh_),
      moreSubMeshes_(other.moreSubMeshes_),
      bounds_(other.bounds_),
      dynamic_(other.dynamic_) {
  for (int i = 0; i < kUVChannels; ++i) {
    uvs_[i] = other.uvs_[i];
    uvDims_[i] = other.uvDims_[i];
  }
}

Mesh& Mesh::operator=(const Mesh& other) {
  if (this != &other) {
    SetName(other.name());
    vertices_ = other.vertices_;
    normals_ = other.normals_;
    colors_ = other.colors_;
    for (int i = 0; i < kUVChannels; ++i) {
      uvs_[i] = other.uvs_[i];
      uvDims_[i] = other.uvDims_[i];
    }
    firstSubMesh_ = other.firstSubMesh_;
    moreSubMeshes_ = other.moreSubMeshes_;
    bounds_ = other.bounds_;
    dynamic_ = other.dynamic_;
    // This mesh keeps its own GPU slot through an assignment, so both counters must move for the
    // old upload to be seen as out of date.
    TouchVertices();
    TouchIndices();
  }
  return *this;
}

Mesh::~Mesh() = default;

// Clear raises the counters but leaves the GPU slot alone, so the slot is emptied separately.
void Mesh::OnDestroyObject() {
  Clear();
  gpu_.reset();
  Object::OnDestroyObject();
}

void Mesh::Clear() {
  vertices_.clear();
  normals_.clear();
  colors_.clear();
  for (int i = 0; i < kUVChannels; ++i) {
    uvs_[i].clear();
    uvDims_[i] = 0;
  }
  firstSubMesh_.clear();
  moreSubMeshes_.clear();
  bounds_ = Bounds();
  TouchVertices();
  TouchIndices();
}

// Zero is accepted for any vertex count, which is how a caller removes an attribute. The count is
// compared with the current positions, so those must already be set.
bool Mesh::CheckLength(std::size_t n, const char* what) const {
  if (n == 0 || n == vertices_.size()) return true;
  Log::Error(std::string("Mesh.") + what + " is out of bounds: " + std::to_string(n) + " values for " +
             std::to_string(vertices_.size()) + " vertices (mesh '" + name() + "')");
  return false;
}

void Mesh::SetVertices(std::span<const Vector3> v) {
  vertices_.assign(v.begin(), v.end());
  const std::size_t n = vertices_.size();
  // Other attributes follow the vertex count so the buffers always line up.
  if (!normals_.empty()) normals_.resize(n, Vector3(0, 0, 0));
  // Added vertices become white here and get (0, 0, 0, 1) in the UV channels; attributes that are
  // empty stay empty.
  if (!colors_.empty()) colors_.resize(n, Color32(255, 255, 255, 255));
  for (int i = 0; i < kUVChannels; ++i)
    if (!uvs_[i].empty()) uvs_[i].resize(n, Vector4(0, 0, 0, 1));
  TouchVertices();
}

void Mesh::SetNormals(std::span<const Vector3> n) {
  if (!CheckLength(n.size(), "normals")) return;
  normals_.assign(n.begin(), n.end());
  TouchVertices();
}

std::vector<Color> Mesh::colors() const {
  std::vector<Color> out;
  out.reserve(colors_.size());
  for (const Color32& c : colors_) out.emplace_back(c);
  return out;
}

void Mesh::SetColors(std::span<const Color32> c) {
  if (!CheckLength(c.size(), "colors")) return;
  colors_.assign(c.begin(), c.end());
  TouchVertices();
}

// Converts straight into the stored bytes, without a temporary list. The length is checked before
// the resize, so a refused call leaves the old colours in place.
void Mesh::SetColors(std::span<const Color> c) {
  if (!CheckLength(c.size(), "colors")) return;
  colors_.resize(c.size());
  for (std::size_t i = 0; i < c.size(); ++i) colors_[i] = Color32(c[i]);
  TouchVertices();
}

// Drops z and w. A channel outside 0..3 gives an empty list without a log entry, while SetUVs logs
// an error for it.
std::vector<Vector2> Mesh::GetUVs(int channel) const {
  std::vector<Vector2> out;
  if (channel < 0 || channel >= kUVChannels) return out;
  out.reserve(uvs_[channel].size());
  for (const Vector4& v : uvs_[channel]) out.emplace_back(v.x, v.y);
  return out;
}

std::vector<Vector4> Mesh::GetUVs4(int channel) const {
  if (channel < 0 || channel >= kUVChannels) return {};
  return uvs_[channel];
}

const std::vector<Vector4>& Mesh::uvData(int channel) const {
  // A function-local static gives the returned reference something to refer to when the channel is
  // out of range.
  static const std::vector<Vector4> kEmpty;
  if (channel < 0 || channel >= kUVChannels) return kEmpty;
  return uvs_[channel];
}

// The stored dimension can be non-zero for an empty channel, for example after SetUVs with an
// empty list, so emptiness is tested first.
int Mesh::uvDimension(int channel) const {
  if (channel < 0 || channel >= kUVChannels || uvs_[channel].empty()) return 0;
  return uvDims_[channel];
}

void Mesh::SetUVs(int channel, std::span<const Vector2> uvs) {
  if (channel < 0 || channel >= kUVChannels) {
    Log::Error("Mesh.SetUVs: channel " + std::to_string(channel) + " out of range 0..3");
    return;
  }
  if (!CheckLength(uvs.size(), "uv")) return;
  StoreUVs(channel, uvs);
  TouchVertices();
}

void Mesh::SetUVs(int channel, std::span<const Vector4> uvs) { SetUVs(channel, uvs, 4); }

void Mesh::SetUVs(int channel, std::span<const Vector4> uvs, int dimension) {
  if (channel < 0 || channel >= kUVChannels) {
    Log::Error("Mesh.SetUVs: channel " + std::to_string(channel) + " out of range 0..3");
    return;
  }
  if (!CheckLength(uvs.size(), "uv")) return;
  uvs_[channel].assign(uvs.begin(), uvs.end());
  // Any dimension other than 2 is treated as 4.
  uvDims_[channel] = dimension == 2 ? 2 : 4;
  TouchVertices();
}

void Mesh::SetSubMeshCount(int count) {
  // Only the sub-meshes after the first are in this list: a count of 3 sizes it to 2, and 0 or a
  // negative count sizes it to 0, leaving the first one.
  moreSubMeshes_.resize(static_cast<std::size_t>(std::max(count, 1) - 1));
  TouchIndices();
}

// All checks run before anything is stored, so a refused list leaves the sub-mesh, bounds and
// counters as they were. An empty list passes and empties the sub-mesh. The indices come by value
// so that they can be moved into place without a second copy.
bool Mesh::SetIndices(std::vector<std::uint32_t> indices, int subMesh, bool calculateBounds) {
  if (subMesh < 0 || subMesh >= subMeshCount()) {
    Log::Error("Mesh.SetTriangles: sub-mesh " + std::to_string(subMesh) + " out of range (count " +
               std::to_string(subMeshCount()) + ", mesh '" + name() + "')");
    return false;
  }
  if (indices.size() % 3 != 0) {
    Log::Error("Mesh.SetTriangles: index count " + std::to_string(indices.size()) +
               " is not a multiple of 3 (mesh '" + name() + "')");
    return false;
  }
  for (std::uint32_t i : indices)
    if (i >= vertices_.size()) {
      Log::Error("Mesh.SetTriangles: index " + std::to_string(i) + " out of range for " +
                 std::to_string(vertices_.size()) + " vertices (mesh '" + name() + "')");
      return false;
    }
  SubMesh(static_cast<std::size_t>(subMesh)) = std::move(indices);
  TouchIndices();
  // Bounds come from all vertices, not just the indexed ones, so a caller filling several
  // sub-meshes can pass false and recalculate once.
  if (calculateBounds) RecalculateBounds();
  return true;
}

void Mesh::SetTriangles(std::span<const int> indices, int subMesh, bool calculateBounds) {
  // Tested before the conversion to unsigned, where -1 would become 4294967295 and be reported as
  // a huge index.
  if (std::any_of(indices.begin(), indices.end(), [](int i) { return i < 0; })) {
    Log::Error("Mesh.SetTriangles: negative index (mesh '" + name() + "')");
    return;
  }
  SetIndices(std::vector<std::uint32_t>(indices.begin(), indices.end()), subMesh, calculateBounds);
}

void Mesh::SetTriangles(std::span<const std::uint32_t> indices, int subMesh, bool calculateBounds) {
  SetIndices(std::vector<std::uint32_t>(indices.begin(), indices.end()), subMesh, calculateBounds);
}

void Mesh::SetTriangles(std::span<const int> indices) {
  // The extra sub-meshes are dropped first, and stay dropped even if the list is then refused.
  SetSubMeshCount(1);
  SetTriangles(indices, 0, true);
}

void Mesh::StoreUVs(int channel, std::span<const Vector2> uvs) {
  std::vector<Vector4>& dst = uvs_[channel];
  dst.clear();
  dst.reserve(uvs.size());
  for (const Vector2& uv : uvs) dst.emplace_back(uv.x, uv.y, 0.0f, 1.0f);
  uvDims_[channel] = 2;
}

void Mesh::SetGeometry(std::span<const Vector3> vertices, std::span<const Vector2> uv0,
                       std::span<const Vector2> uv1, Color32 color, std::span<const std::vector<int>> subMeshes) {
  const std::size_t n = vertices.size();
  // Looks for anything the single setters would refuse: a UV list of the wrong length, an index
  // count that is not a multiple of 3, or an index outside 0..n-1. Nothing is written until this
  // is settled.
  bool sound = (uv0.empty() || uv0.size() == n) && (uv1.empty() || uv1.size() == n);
  for (std::size_t s = 0; sound && s < subMeshes.size(); ++s) {
    sound = subMeshes[s].size() % 3 == 0;
    for (int i : subMeshes[s])
      if (i < 0 || static_cast<std::size_t>(i) >= n) sound = false;
  }
  if (!sound) {
    SetVertices(vertices);
    if (!uv0.empty()) SetUVs(0, uv0);
    if (!uv1.empty()) SetUVs(1, uv1);
    const std::vector<Color32> colors(n, color);
    SetColors(colors);
    // Sub-mesh count comes before the lists because SetTriangles refuses a sub-mesh that does not
    // exist yet. A bad list is logged and skipped while the others are still stored.
    SetSubMeshCount(std::max<int>(1, static_cast<int>(subMeshes.size())));
    for (std::size_t s = 0; s < subMeshes.size(); ++s) SetTriangles(subMeshes[s], static_cast<int>(s), false);
    RecalculateBounds();
    return;
  }

  vertices_.assign(vertices.begin(), vertices.end());
  if (!normals_.empty()) normals_.resize(n, Vector3(0, 0, 0));
  colors_.assign(n, color);
  const std::span<const Vector2> given[2] = {uv0, uv1};
  for (int c = 0; c < kUVChannels; ++c) {
    // Channels 0 and 1 take the given lists. A channel without a new list keeps its values,
    // resized to the new vertex count as SetVertices would do.
    if (c < 2 && !given[c].empty()) StoreUVs(c, given[c]);
    else if (!uvs_[c].empty()) uvs_[c].resize(n, Vector4(0, 0, 0, 1));
  }
  // With no lists the first sub-mesh stays and keeps its indices, as SetSubMeshCount(1) would
  // leave it.
  moreSubMeshes_.resize(subMeshes.empty() ? 0 : subMeshes.size() - 1);
  for (std::size_t s = 0; s < subMeshes.size(); ++s) SubMesh(s).assign(subMeshes[s].begin(), subMeshes[s].end());
  // The counters move as far as they would have through the single setters.
  vertexVersion_ += 2 + (uv0.empty() ? 0 : 1) + (uv1.empty() ? 0 : 1);
  // One step for the sub-mesh count and one per list, so three lists add 4. The vertex counter
  // likewise gets one step for positions, one for colours and one per UV list given.
  indexVersion_ += 1 + subMeshes.size();
  RecalculateBounds();
}

std::vector<int> Mesh::GetTriangles(int subMesh) const {
  const auto& src = GetIndices(subMesh);
  return std::vector<int>(src.begin(), src.end());
}

// The reference is to the mesh's own list, so later changes to that sub-mesh show through it; a
// bad number gives a shared empty list.
const std::vector<std::uint32_t>& Mesh::GetIndices(int subMesh) const {
  static const std::vector<std::uint32_t> kEmpty;
  if (subMesh < 0 || subMesh >= subMeshCount()) return kEmpty;
  return SubMesh(static_cast<std::size_t>(subMesh));
}

std::vector<int> Mesh::triangles() const {
  std::vector<int> out;
  out.reserve(indexCount());
  for (std::size_t i = 0, n = static_cast<std::size_t>(subMeshCount()); i < n; ++i)
    out.insert(out.end(), SubMesh(i).begin(), SubMesh(i).end());
  return out;
}

// Adds up the sizes of the sub-meshes before this one: with 6, 3 and 9 indices, sub-mesh 2 starts
// at 9. A number past the end gives the total, and a negative one gives 0.
std::uint32_t Mesh::subMeshIndexStart(int subMesh) const {
  std::uint32_t start = 0;
  for (int i = 0; i < subMesh && i < subMeshCount(); ++i)
    start += static_cast<std::uint32_t>(SubMesh(static_cast<std::size_t>(i)).size());
  return start;
}

std::uint32_t Mesh::indexCount() const {
  std::uint32_t n = static_cast<std::uint32_t>(firstSubMesh_.size());
  for (const auto& s : moreSubMeshes_) n += static_cast<std::uint32_t>(s.size());
  return n;
}

// Starts from the first vertex, so the box never includes the origin by accident; that is why the
// empty case returns early. Vertices (0, 0, 0), (2, 1, 0) and (1, -1, 3) give min (0, -1, 0) and
// max (2, 1, 3). No counter moves, as the vertex data is unchanged.
void Mesh::RecalculateBounds() {
  if (vertices_.empty()) {
    bounds_ = Bounds();
    return;
  }
  // Per component as Vector3::Min and Max do, written out so the loop stays inline.
  Vector3 mn = vertices_[0], mx = vertices_[0];
  for (std::size_t i = 1; i < vertices_.size(); ++i) {
    const Vector3& v = vertices_[i];
    mn.x = std::min(mn.x, v.x);
    mn.y = std::min(mn.y, v.y);
    mn.z = std::min(mn.z, v.z);
    mx.x = std::max(mx.x, v.x);
    mx.y = std::max(mx.y, v.y);
    mx.z = std::max(mx.z, v.z);
  }
  bounds_.SetMinMax(mn, mx);
}

// Sums the face normals of all sub-meshes before normalising, so a vertex shared between
// sub-meshes is smoothed across them. Vertices that are separate but at the same position are not
// joined, which keeps a hard edge there.
void Mesh::RecalculateNormals() {
  std::vector<Vector3> n(vertices_.size(), Vector3(0, 0, 0));
  for (std::size_t m = 0, count = static_cast<std::size_t>(subMeshCount()); m < count; ++m) {
    const std::vector<std::uint32_t>& s = SubMesh(m);
    // Writing the test as i + 2 < size avoids subtracting from an unsigned size, which would wrap
    // around for an empty list.
    for (std::size_t i = 0; i + 2 < s.size(); i += 3) {
      const Vector3& a = vertices_[s[i]];
      const Vector3& b = vertices_[s[i + 1]];
      const Vector3& c = vertices_[s[i + 2]];
      // Clockwise triangles (as seen by the viewer) face the viewer in this left-handed space.
      const Vector3 face = Vector3::Cross(b - a, c - a);
      // The cross product is added unnormalised. Its length is twice the triangle's area, so
      // larger triangles pull the shared normal further their way.
      n[s[i]] += face;
      n[s[i + 1]] += face;
      n[s[i + 2]] += face;
    }
  }
  for (Vector3& v : n) v = v.normalized();
  normals_ = std::move(n);
  TouchVertices();
}

}  // namespace Engine
