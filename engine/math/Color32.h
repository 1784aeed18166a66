/*
 * Holds a colour as four bytes that default to zero, alpha included, and converts implicitly from
 * the float Color.
 */
#pragma once

#include <cstdint>
#include <iosfwd>

#include "engine/math/Color.h"

namespace Engine {

// RGBA colour of bytes.
struct Color32 {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;

    constexpr Color32() = default;
    constexpr Color32(std::uint8_t r_, std::uint8_t g_, std::uint8_t b_, std::uint8_t a_)
        : r(r_), g(g_), b(b_), a(a_) {}
    // Each channel clamped to [0, 1] and rounded to the nearest byte.
    Color32(const Color& c);

    // Indices 0, 1 and 2 pick r, g and b; every other index, negative ones included, reaches a.
    std::uint8_t& operator[](int i) { return i == 0 ? r : (i == 1 ? g : (i == 2 ? b : a)); }
    std::uint8_t operator[](int i) const { return i == 0 ? r : (i == 1 ? g : (i == 2 ? b : a)); }

    bool operator==(const Color32& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    bool operator!=(const Color32& o) const { return !(*this == o); }

    // t is clamped to [0, 1] here, while LerpUnclamped extrapolates and then clamps each channel
    // to the byte range.
    static Color32 Lerp(const Color32& a, const Color32& b, float t);
    static Color32 LerpUnclamped(const Color32& a, const Color32& b, float t);
};

std::ostream& operator<<(std::ostream& os, const Color32& c);

}  // namespace Engine
