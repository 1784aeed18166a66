/*
 * Builds the mesh and the layout sizes for a sprite drawn in a UI rectangle. Setters store a value
 * and mark the graphic dirty; the geometry itself is made in OnPopulateMesh, which picks a single
 * quad or a nine-slice. pixelsPerUnit converts sprite pixels to canvas units for the preferred
 * size, the native size and the slice borders alike. Without a sprite, drawing falls back to
 * Graphic and the preferred size is zero.
 */
#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Material.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Sprite.h"

namespace Engine::UI {

Image::Image(const Image& other)
    : Graphic(other),
      sprite_(other.sprite_),
      type_(other.type_),
      preserveAspect_(other.preserveAspect_),
      fillCenter_(other.fillCenter_),
      pixelsPerUnitMultiplier_(other.pixelsPerUnitMultiplier_) {}

void Image::SetSprite(std::shared_ptr<Sprite> s) {
    if (s == sprite_) return;
    sprite_ = std::move(s);
    // A new sprite can change the texture and the preferred size as well as the mesh.
    SetAllDirty();
}

void Image::SetType(Type t) {
    if (t == type_) return;
    type_ = t;
    SetVerticesDirty();
}

void Image::SetPreserveAspect(bool v) {
    if (v == preserveAspect_) return;
    preserveAspect_ = v;
    SetVerticesDirty();
}

void Image::SetFillCenter(bool v) {
    if (v == fillCenter_) return;
    fillCenter_ = v;
    SetVerticesDirty();
}

void Image::SetPixelsPerUnitMultiplier(float v) {
    // The floor keeps pixelsPerUnit() from reaching zero through the multiplier, since other
    // methods divide by it.
    pixelsPerUnitMultiplier_ = std::max(0.01f, v);
    SetVerticesDirty();
}

float Image::pixelsPerUnit() const {
    float spritePpu = sprite_ ? sprite_->pixelsPerUnit() : 100.0f;
    float reference = 100.0f;
    if (const Canvas* c = canvas()) reference = c->referencePixelsPerUnit();
    // A sprite at 200 with a canvas reference of 100 and multiplier 1 gives 2, so 64 sprite pixels
    // span 32 canvas units.
    return spritePpu / std::max(reference, 1e-6f) * pixelsPerUnitMultiplier_;
}

bool Image::hasBorder() const { return sprite_ && sprite_->hasBorder(); }

std::shared_ptr<Texture> Image::mainTexture() const {
    if (sprite_ && sprite_->texture()) return sprite_->texture();
    return Graphic::mainTexture();
}

void Image::SetNativeSize() {
    if (!sprite_) return;
    RectTransform* rt = rectTransform();
    if (!rt) return;
    const float ppu = pixelsPerUnit();
    // Bringing the anchors together makes the size delta the full size, not an amount added to a
    // stretched span.
    rt->SetAnchorMax(rt->anchorMin());
    rt->SetSizeDelta(Vector2(sprite_->rect().width / ppu, sprite_->rect().height / ppu));
    SetAllDirty();
}

float Image::preferredWidth() const { return sprite_ ? sprite_->rect().width / pixelsPerUnit() : 0.0f; }
float Image::preferredHeight() const { return sprite_ ? sprite_->rect().height / pixelsPerUnit() : 0.0f; }

void Image::OnPopulateMesh(VertexHelper& vh) {
    if (!sprite_) {
        Graphic::OnPopulateMesh(vh);
        return;
    }
    // A sliced image whose sprite has no border is drawn as a simple one, so preserveAspect
    // applies to it as well.
    if (type_ == Type::Sliced && hasBorder()) PopulateSliced(vh);
    else PopulateSimple(vh);
}

// Needs a sprite; OnPopulateMesh returns earlier when there is none.
void Image::PopulateSimple(VertexHelper& vh) {
    Rect r = GetPixelAdjustedRect();
    if (preserveAspect_ && sprite_->rect().height > 0.0f && r.height != 0.0f) {
        const float spriteRatio = sprite_->rect().width / sprite_->rect().height;
        const float rectRatio = r.width / r.height;
        const RectTransform* rt = rectTransform();
        const Vector2 pivot = rt ? rt->pivot() : Vector2(0.5f, 0.5f);
        // The sprite is wider in shape than the rectangle, so width is kept and height cut. A
        // 200x100 sprite in a 100x100 rectangle gets height 50, and pivot.y 0.5 moves it up by 25.
        // The other branch does the same for width.
        if (spriteRatio > rectRatio) {
            const float h = r.width / spriteRatio;
            r.y += (r.height - h) * pivot.y;
            r.height = h;
        } else {
            const float w = r.height * spriteRatio;
            r.x += (r.width - w) * pivot.x;
            r.width = w;
        }
    }
    const Vector4 uv = sprite_->outerUV();
    const Color32 c(color());
    vh.Clear();
    vh.AddVert(Vector3(r.xMin(), r.yMin(), 0.0f), c, Vector2(uv.x, uv.y));
    vh.AddVert(Vector3(r.xMin(), r.yMax(), 0.0f), c, Vector2(uv.x, uv.w));
    vh.AddVert(Vector3(r.xMax(), r.yMax(), 0.0f), c, Vector2(uv.z, uv.w));
    vh.AddVert(Vector3(r.xMax(), r.yMin(), 0.0f), c, Vector2(uv.z, uv.y));
    // The two triangles share the diagonal between vertices 0 and 2 and wind the same way.
    vh.AddTriangle(0, 1, 2);
    vh.AddTriangle(2, 3, 0);
}

void Image::PopulateSliced(VertexHelper& vh) {
    const Rect r = GetPixelAdjustedRect();
    const Vector4 outer = sprite_->outerUV();
    const Vector4 inner = sprite_->innerUV();
    const float ppu = pixelsPerUnit();
    Vector4 b = sprite_->border();
    // Border sizes go from sprite pixels to canvas units: x and z are taken from the left and
    // right edges, y and w from the yMin and yMax edges.
    b = Vector4(b.x / ppu, b.y / ppu, b.z / ppu, b.w / ppu);
    // A rectangle smaller than its borders shrinks them in proportion.
    const float w = std::fabs(r.width), h = std::fabs(r.height);
    if (b.x + b.z > w && b.x + b.z > 0.0f) {
        // Borders of 30 and 10 in a width of 20 give k = 0.5, so 15 and 5, which fill the width
        // and leave the middle column empty.
        const float k = w / (b.x + b.z);
        b.x *= k;
        b.z *= k;
    }
    if (b.y + b.w > h && b.y + b.w > 0.0f) {
        const float k = h / (b.y + b.w);
        b.y *= k;
        b.w *= k;
    }
    // Four cut positions per axis pair with four texture coordinates, so one index names the same
    // cut in both.
    const float xs[4] = {r.xMin(), r.xMin() + b.x, r.xMax() - b.z, r.xMax()};
    const float ys[4] = {r.yMin(), r.yMin() + b.y, r.yMax() - b.w, r.yMax()};
    const float us[4] = {outer.x, inner.x, inner.z, outer.z};
    const float vs[4] = {outer.y, inner.y, inner.w, outer.w};
    const Color32 c(color());
    vh.Clear();
    for (int x = 0; x < 3; ++x) {
        for (int y = 0; y < 3; ++y) {
            if (!fillCenter_ && x == 1 && y == 1) continue;
            // Cells with no area, such as those of a missing border or a squeezed middle, add no
            // vertices.
            if (xs[x + 1] - xs[x] <= 0.0f || ys[y + 1] - ys[y] <= 0.0f) continue;
            // Cells do not share vertices, so each one's triangles count from its own first
            // vertex.
            const int s = vh.currentVertCount();
            vh.AddVert(Vector3(xs[x], ys[y], 0.0f), c, Vector2(us[x], vs[y]));
            vh.AddVert(Vector3(xs[x], ys[y + 1], 0.0f), c, Vector2(us[x], vs[y + 1]));
            vh.AddVert(Vector3(xs[x + 1], ys[y + 1], 0.0f), c, Vector2(us[x + 1], vs[y + 1]));
            vh.AddVert(Vector3(xs[x + 1], ys[y], 0.0f), c, Vector2(us[x + 1], vs[y]));
            vh.AddTriangle(s, s + 1, s + 2);
            vh.AddTriangle(s + 2, s + 3, s);
        }
    }
}

}  // namespace Engine::UI
