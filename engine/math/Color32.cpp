/*
 * Converts float colours to bytes and blends byte colours channel by channel; Lerp limits t and
 * leaves the blending to LerpUnclamped.
 */
#include "engine/math/Color32.h"

#include <cmath>
#include <ostream>

#include "engine/math/Mathf.h"

namespace Engine {

namespace {
// Clamping first keeps the scaled value within a byte; 0.5 becomes 127.5 and rounds to 128.
std::uint8_t ToByte(float v) {
    return static_cast<std::uint8_t>(std::lround(Mathf::Clamp01(v) * 255.0f));
}
}  // namespace

Color32::Color32(const Color& c) : r(ToByte(c.r)), g(ToByte(c.g)), b(ToByte(c.b)), a(ToByte(c.a)) {}

Color32 Color32::Lerp(const Color32& x, const Color32& y, float t) { return LerpUnclamped(x, y, Mathf::Clamp01(t)); }

Color32 Color32::LerpUnclamped(const Color32& x, const Color32& y, float t) {
    auto ch = [t](std::uint8_t p, std::uint8_t q) {
        // q - p is an int, so falling channels work; the cast below drops the fraction, so 0 to
        // 255 at t 0.5 gives 127.
        float v = p + (q - p) * t;
        return static_cast<std::uint8_t>(Mathf::Clamp(v, 0.0f, 255.0f));
    };
    return {ch(x.r, y.r), ch(x.g, y.g), ch(x.b, y.b), ch(x.a, y.a)};
}

std::ostream& operator<<(std::ostream& os, const Color32& c) {
    return os << "RGBA(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
}

}  // namespace Engine
