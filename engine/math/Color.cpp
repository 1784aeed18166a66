/*
 * Holds the Color operations that need Color32, Mathf or stream output, which keeps those includes
 * out of the header. Lerp limits t to [0, 1] and hands over to LerpUnclamped.
 */
#include "engine/math/Color.h"

#include <algorithm>
#include <cmath>
#include <ostream>

#include "engine/math/Color32.h"
#include "engine/math/Mathf.h"

namespace Engine {

Color::Color(const Color32& c) : r(c.r / 255.0f), g(c.g / 255.0f), b(c.b / 255.0f), a(c.a / 255.0f) {}

float Color::maxColorComponent() const { return std::max({r, g, b}); }

bool Color::operator==(const Color& o) const {
    float dr = r - o.r, dg = g - o.g, db = b - o.b, da = a - o.a;
    // Compares the squared distance over four channels, so colours less than about 0.00001 apart
    // are equal.
    return dr * dr + dg * dg + db * db + da * da < 1e-10f;
}

Color Color::Lerp(const Color& a, const Color& b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }

Color Color::LerpUnclamped(const Color& x, const Color& y, float t) {
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

std::ostream& operator<<(std::ostream& os, const Color& c) {
    return os << "RGBA(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

}  // namespace Engine
