#pragma once

#include <memory>
#include <string>

#include "engine/core/Object.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector4.h"

namespace Engine {

class Texture;

// A rectangle of a texture (in texture pixels, y up) with an optional border (left, bottom,
// right, top, in pixels) for nine-slice drawing, a pivot (fraction of the rectangle) and the
// number of texture pixels per world unit.
class Sprite : public Object {
public:
    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> texture, const Rect& rect,
                                          const Vector2& pivot = {0.5f, 0.5f}, float pixelsPerUnit = 100.0f,
                                          const Vector4& border = {});
    // The whole texture.
    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> texture);

    Sprite(std::shared_ptr<Texture> texture, const Rect& rect, const Vector2& pivot, float pixelsPerUnit, const Vector4& border);

    const std::shared_ptr<Texture>& texture() const { return texture_; }
    const Rect& rect() const { return rect_; }
    const Vector4& border() const { return border_; }
    bool hasBorder() const { return border_.x > 0 || border_.y > 0 || border_.z > 0 || border_.w > 0; }
    const Vector2& pivot() const { return pivot_; }
    float pixelsPerUnit() const { return pixelsPerUnit_; }
    // Texture coordinates of the rectangle (xMin, yMin, xMax, yMax).
    Vector4 outerUV() const;
    // Texture coordinates of the rectangle shrunk by the border.
    Vector4 innerUV() const;

private:
    std::shared_ptr<Texture> texture_;
    Rect rect_;
    Vector2 pivot_;
    float pixelsPerUnit_;
    Vector4 border_;
};

}  // namespace Engine
