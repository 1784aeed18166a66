/*
 * Defines a four-channel float colour with channelwise arithmetic, conversions to and from
 * Vector4, and named constants. Operators do not clamp, so results may leave [0, 1]. The compound
 * operators and the scalar-first product reuse the basic ones, so a change to those carries over.
 */
#pragma once

#include <iosfwd>

#include "engine/math/Vector4.h"

namespace Engine {

// A declaration is enough, since the header only takes Color32 by reference.
struct Color32;

// RGBA colour of floats, usually in [0, 1]. == compares within a small tolerance.
struct Color {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    // A default Color is therefore fully transparent, like clear, whereas the three-value
    // constructor sets alpha to 1.
    float a = 0.0f;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    Color(const Color32& c);
    constexpr explicit Color(const Vector4& v) : r(v.x), g(v.y), b(v.z), a(v.w) {}

    static const Color white, black, red, green, blue, yellow, cyan, magenta, gray, grey, clear;

    constexpr operator Vector4() const { return {r, g, b, a}; }

    // Indices other than 0, 1 and 2 fall through to alpha, so 3 is alpha and so is 7; there is no
    // range check.
    float& operator[](int i) { return i == 0 ? r : (i == 1 ? g : (i == 2 ? b : a)); }
    float operator[](int i) const { return i == 0 ? r : (i == 1 ? g : (i == 2 ? b : a)); }

    // The weights add up to 1, so white gives 1 and pure red 0.299. Alpha is ignored.
    float grayscale() const { return 0.299f * r + 0.587f * g + 0.114f * b; }
    float maxColorComponent() const;

    Color operator+(const Color& o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
    Color operator-(const Color& o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }
    Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    // Alpha is scaled too: opaque white times 0.5 is also half transparent.
    Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
    Color operator/(float s) const { return {r / s, g / s, b / s, a / s}; }
    Color& operator*=(const Color& o) { *this = *this * o; return *this; }
    Color& operator+=(const Color& o) { *this = *this + o; return *this; }
    bool operator==(const Color& o) const;
    bool operator!=(const Color& o) const { return !(*this == o); }

    static Color Lerp(const Color& a, const Color& b, float t);
    static Color LerpUnclamped(const Color& a, const Color& b, float t);
};

inline Color operator*(float s, const Color& c) { return c * s; }
std::ostream& operator<<(std::ostream& os, const Color& c);

// Defined after the class because its type must be complete; inline allows the definitions in
// several translation units.
inline const Color Color::white{1, 1, 1, 1};
inline const Color Color::black{0, 0, 0, 1};
inline const Color Color::red{1, 0, 0, 1};
inline const Color Color::green{0, 1, 0, 1};
inline const Color Color::blue{0, 0, 1, 1};
inline const Color Color::yellow{1, 0.92156863f, 0.015686275f, 1};
inline const Color Color::cyan{0, 1, 1, 1};
inline const Color Color::magenta{1, 0, 1, 1};
inline const Color Color::gray{0.5f, 0.5f, 0.5f, 1};
inline const Color Color::grey{0.5f, 0.5f, 0.5f, 1};
inline const Color Color::clear{0, 0, 0, 0};

}  // namespace Engine
