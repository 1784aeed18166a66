/*
 * Tests points and rectangles against the ordered edges, so negative sizes work too.
 */
#include "engine/math/Rect.h"

#include <ostream>

namespace Engine {

bool Rect::Contains(const Vector2& p) const {
    return p.x >= xMin() && p.x < xMax() && p.y >= yMin() && p.y < yMax();
}

// The strict comparisons mean that rectangles sharing just an edge do not overlap.
bool Rect::Overlaps(const Rect& o) const {
    return o.xMax() > xMin() && o.xMin() < xMax() && o.yMax() > yMin() && o.yMin() < yMax();
}

std::ostream& operator<<(std::ostream& os, const Rect& r) {
    return os << "(x:" << r.x << ", y:" << r.y << ", width:" << r.width << ", height:" << r.height << ")";
}

}  // namespace Engine
