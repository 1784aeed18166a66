/*
 * Stores a rectangle as one corner plus a signed size and derives the edges on demand. The edge
 * getters put the two sides in order, so a negative width or height is allowed; position, size and
 * equality use the raw fields.
 */
#pragma once

#include <iosfwd>

#include "engine/math/Vector2.h"

namespace Engine {

// Axis-aligned rectangle: position (x, y) is its minimum corner, y grows up.
struct Rect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    constexpr Rect() = default;
    constexpr Rect(float x_, float y_, float w_, float h_) : x(x_), y(y_), width(w_), height(h_) {}
    constexpr Rect(const Vector2& position, const Vector2& size) : x(position.x), y(position.y), width(size.x), height(size.y) {}

    static const Rect zero;
    // The corners are not sorted: swapped arguments give a negative size.
    static Rect MinMaxRect(float xmin, float ymin, float xmax, float ymax) { return {xmin, ymin, xmax - xmin, ymax - ymin}; }

    // With x 10 and width -4, xMin is 6 and xMax is 10.
    float xMin() const { return width < 0 ? x + width : x; }
    float yMin() const { return height < 0 ? y + height : y; }
    float xMax() const { return width < 0 ? x : x + width; }
    float yMax() const { return height < 0 ? y : y + height; }
    // Setting one edge keeps the opposite edge in place.
    void SetXMin(float v) { float xm = x + width; x = v; width = xm - v; }
    // The far edge has to be read before y changes. With y 2 and height 3, setting 4 leaves height
    // 1; setting 7 gives height -2, and yMin then reads 5.
    void SetYMin(float v) { float ym = y + height; y = v; height = ym - v; }
    void SetXMax(float v) { width = v - x; }
    void SetYMax(float v) { height = v - y; }

    Vector2 position() const { return {x, y}; }
    Vector2 size() const { return {width, height}; }
    Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    Vector2 min() const { return {xMin(), yMin()}; }
    Vector2 max() const { return {xMax(), yMax()}; }
    void SetPosition(const Vector2& p) { x = p.x; y = p.y; }
    void SetSize(const Vector2& s) { width = s.x; height = s.y; }
    // Uses the current size, so call SetSize first when changing both.
    void SetCenter(const Vector2& c) { x = c.x - width * 0.5f; y = c.y - height * 0.5f; }

    // Minimum edges inclusive, maximum edges exclusive.
    bool Contains(const Vector2& p) const;
    bool Overlaps(const Rect& o) const;

    // Exact comparison of raw fields: (0, 0, 2, 2) and (2, 2, -2, -2) cover the same area but are
    // not equal.
    bool operator==(const Rect& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
    bool operator!=(const Rect& o) const { return !(*this == o); }
};

std::ostream& operator<<(std::ostream& os, const Rect& r);

inline const Rect Rect::zero{0.0f, 0.0f, 0.0f, 0.0f};

}  // namespace Engine
