#pragma once

#include <memory>
#include <vector>

#include "engine/math/Color32.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"
#include "engine/text/UIVertex.h"

namespace Engine {

class Mesh;

// The vertex list a graphic fills in OnPopulateMesh: vertices in the graphic's local space
// and triangles as index triples into them.
class VertexHelper {
public:
    void Clear() {
        verts_.clear();
        indices_.clear();
    }
    int currentVertCount() const { return static_cast<int>(verts_.size()); }
    int currentIndexCount() const { return static_cast<int>(indices_.size()); }

    void AddVert(const Vector3& position, const Color32& color, const Vector2& uv0);
    void AddVert(const Vector3& position, const Color32& color, const Vector2& uv0, const Vector2& uv1);
    void AddVert(const UIVertex& v) { verts_.push_back(v); }
    void AddTriangle(int a, int b, int c);
    // Four corners in order; triangles (0, 1, 2) and (2, 3, 0).
    void AddUIVertexQuad(const UIVertex (&quad)[4]);

    UIVertex PopulateUIVertex(int i) const { return verts_[static_cast<std::size_t>(i)]; }
    void SetUIVertex(const UIVertex& v, int i) { verts_[static_cast<std::size_t>(i)] = v; }

    const std::vector<UIVertex>& vertices() const { return verts_; }
    const std::vector<int>& indices() const { return indices_; }
    std::vector<UIVertex>& vertices() { return verts_; }
    std::vector<int>& indices() { return indices_; }

    // Writes the geometry into a mesh (positions, colours, two uv channels, one sub-mesh).
    void FillMesh(Mesh& mesh) const;

private:
    std::vector<UIVertex> verts_;
    std::vector<int> indices_;
};

}  // namespace Engine
