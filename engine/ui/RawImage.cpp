/*
 * Builds a single textured quad over the element's rectangle. The setters mark only what their
 * change affects, and OnPopulateMesh later reads the current rectangle, colour and UVs to rebuild
 * the mesh.
 */
#include "engine/ui/RawImage.h"

#include <cmath>

#include "engine/render/Texture.h"
#include "engine/ui/RectTransform.h"

namespace Engine {

// The copy shares the texture with the original through the shared pointer; no pixels are
// duplicated.
RawImage::RawImage(const RawImage& other) : Graphic(other), texture_(other.texture_), uvRect_(other.uvRect_) {}

void RawImage::SetTexture(std::shared_ptr<Texture> t) {
    if (t == texture_) return;
    texture_ = std::move(t);
    SetVerticesDirty();
    SetMaterialDirty();
}

void RawImage::SetUvRect(const Rect& r) {
    if (r == uvRect_) return;
    uvRect_ = r;
    // The UVs live in the vertices, so the material stays valid.
    SetVerticesDirty();
}

std::shared_ptr<Texture> RawImage::mainTexture() const {
    if (texture_) return texture_;
    return Graphic::mainTexture();
}

void RawImage::SetNativeSize() {
    const std::shared_ptr<Texture> t = mainTexture();
    RectTransform* rt = rectTransform();
    if (!t || !rt) return;
    const float w = std::round(uvRect_.width * static_cast<float>(t->width()));
    const float h = std::round(uvRect_.height * static_cast<float>(t->height()));
    // Bringing the anchors together makes sizeDelta the whole size, whatever the parent's. A 256 x
    // 128 texture with a UV width of 0.5 and height of 1 gives 128 x 128.
    rt->SetAnchorMax(rt->anchorMin());
    rt->SetSizeDelta(Vector2(w, h));
}

void RawImage::OnPopulateMesh(VertexHelper& vh) {
    const Rect r = GetPixelAdjustedRect();
    const Color32 c(color());
    // A negative width or height mirrors the picture.
    const float u0 = uvRect_.x, u1 = uvRect_.x + uvRect_.width;
    const float v0 = uvRect_.y, v1 = uvRect_.y + uvRect_.height;
    // The triangles below use indices 0 to 3, which fit only if the four corners are the first
    // vertices in the helper.
    vh.Clear();
    vh.AddVert(Vector3(r.xMin(), r.yMin(), 0.0f), c, Vector2(u0, v0));
    vh.AddVert(Vector3(r.xMin(), r.yMax(), 0.0f), c, Vector2(u0, v1));
    vh.AddVert(Vector3(r.xMax(), r.yMax(), 0.0f), c, Vector2(u1, v1));
    vh.AddVert(Vector3(r.xMax(), r.yMin(), 0.0f), c, Vector2(u1, v0));
    vh.AddTriangle(0, 1, 2);
    vh.AddTriangle(2, 3, 0);
}

}  // namespace Engine
