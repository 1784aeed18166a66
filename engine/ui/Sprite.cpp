/*
 * Describes a rectangular part of a shared texture, with pivot, scale and border, and converts its
 * pixel edges to texture coordinates. The constructor cleans up its input, so the UV methods can
 * use the border as it is.
 */
#include "engine/ui/Sprite.h"

#include <algorithm>

#include "engine/render/Texture.h"

namespace Engine {

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture> texture, const Rect& rect, const Vector2& pivot,
                                       float pixelsPerUnit, const Vector4& border) {
    return std::make_shared<Sprite>(std::move(texture), rect, pivot, pixelsPerUnit, border);
}

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture> texture) {
    // The size has to be read before the next line moves the texture away; a null texture gives an
    // empty rectangle.
    const Rect r(0, 0, texture ? static_cast<float>(texture->width()) : 0.0f, texture ? static_cast<float>(texture->height()) : 0.0f);
    return Create(std::move(texture), r);
}

// A pixelsPerUnit of zero or less becomes 100, and negative borders become 0.
Sprite::Sprite(std::shared_ptr<Texture> texture, const Rect& rect, const Vector2& pivot, float pixelsPerUnit, const Vector4& border)
    : texture_(std::move(texture)),
      rect_(rect),
      pivot_(pivot),
      pixelsPerUnit_(pixelsPerUnit > 0.0f ? pixelsPerUnit : 100.0f),
      border_(std::max(border.x, 0.0f), std::max(border.y, 0.0f), std::max(border.z, 0.0f), std::max(border.w, 0.0f)) {}

Vector4 Sprite::outerUV() const {
    // Falls back to the full texture range, which also avoids dividing by zero.
    if (!texture_ || texture_->width() <= 0 || texture_->height() <= 0) return {0, 0, 1, 1};
    const float w = static_cast<float>(texture_->width()), h = static_cast<float>(texture_->height());
    return {rect_.xMin() / w, rect_.yMin() / h, rect_.xMax() / w, rect_.yMax() / h};
}

Vector4 Sprite::innerUV() const {
    if (!texture_ || texture_->width() <= 0 || texture_->height() <= 0) return {0, 0, 1, 1};
    const float w = static_cast<float>(texture_->width()), h = static_cast<float>(texture_->height());
    // Example: rectangle 0 to 64 in a 128 wide texture with borders of 8 gives 0.0625 to 0.4375,
    // inside the outer 0 to 0.5.
    return {(rect_.xMin() + border_.x) / w, (rect_.yMin() + border_.y) / h, (rect_.xMax() - border_.z) / w,
            (rect_.yMax() - border_.w) / h};
}

}  // namespace Engine
