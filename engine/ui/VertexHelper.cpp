/*
 * Collects vertices and triangle indices, then splits them into the separate position, colour and
 * uv arrays a mesh takes. Indices are stored unchecked as they are added and are validated in
 * FillMesh, when the final vertex count is known.
 */
#include "engine/ui/VertexHelper.h"

#include "engine/render/Mesh.h"

namespace Engine {

void VertexHelper::AddVert(const Vector3& position, const Color32& color, const Vector2& uv0) {
    UIVertex v;
    v.position = position;
    v.color = color;
    // The uv pair goes into x and y of a four-component value; z and w stay zero.
    v.uv0 = Vector4(uv0.x, uv0.y, 0.0f, 0.0f);
    verts_.push_back(v);
}

void VertexHelper::AddVert(const Vector3& position, const Color32& color, const Vector2& uv0, const Vector2& uv1) {
    UIVertex v;
    v.position = position;
    v.color = color;
    v.uv0 = Vector4(uv0.x, uv0.y, 0.0f, 0.0f);
    v.uv1 = Vector4(uv1.x, uv1.y, 0.0f, 0.0f);
    verts_.push_back(v);
}

void VertexHelper::AddTriangle(int a, int b, int c) {
    indices_.push_back(a);
    indices_.push_back(b);
    indices_.push_back(c);
}

void VertexHelper::AddUIVertexQuad(const UIVertex (&quad)[4]) {
    // Taken before the corners are added, so the indices are relative to this quad: with 4
    // vertices present, the triangles are (4, 5, 6) and (6, 7, 4).
    const int start = currentVertCount();
    for (const UIVertex& v : quad) verts_.push_back(v);
    AddTriangle(start, start + 1, start + 2);
    AddTriangle(start + 2, start + 3, start);
}

void VertexHelper::FillMesh(Mesh& mesh) const {
    mesh.Clear();
    std::vector<Vector3> pos;
    std::vector<Color32> col;
    std::vector<Vector4> uv0, uv1;
    pos.reserve(verts_.size());
    col.reserve(verts_.size());
    uv0.reserve(verts_.size());
    uv1.reserve(verts_.size());
    for (const UIVertex& v : verts_) {
        pos.push_back(v.position);
        col.push_back(v.color);
        uv0.push_back(v.uv0);
        uv1.push_back(v.uv1);
    }
    mesh.SetVertices(pos);
    mesh.SetColors(col);
    mesh.SetUVs(0, uv0, 2);
    mesh.SetUVs(1, uv1, 2);
    std::vector<int> idx;
    idx.reserve(indices_.size());
    const int n = currentVertCount();
    // Only whole triples are read; with 7 indices, the last one is ignored.
    for (std::size_t i = 0; i + 2 < indices_.size(); i += 3) {
        const int a = indices_[i], b = indices_[i + 1], c = indices_[i + 2];
        if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) continue;  // a broken triangle is left out
        idx.insert(idx.end(), {a, b, c});
    }
    mesh.SetTriangles(idx);
}

}  // namespace Engine
