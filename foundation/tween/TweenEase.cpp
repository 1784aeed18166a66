/*
 * Turns a progress value into an eased one with stateless functions, and finds those functions by
 * enum value and enum values by spelling. Two tables indexed by the number of an EaseType back the
 * look-ups, so they must stay in step with the enum and with each other. Most in-out curves double
 * p to u and join an "in" half and an "out" half at p = 0.5, where both give 0.5. Results may
 * leave 0..1 on the spring, back and elastic curves, so callers cannot treat them as fractions.
 */
#include "foundation/tween/TweenEase.h"

#include <array>
#include <cmath>
#include <string>

namespace {

constexpr float kPi = 3.14159274f;
constexpr float kBackOvershoot = 1.70158f;
constexpr float kBackInOut = 2.5949094f;  // 1.70158 * 1.525
constexpr float kElasticPeriod = 0.3f;
constexpr float kElasticShift = 0.075f;  // period / 4

// Transcendentals are evaluated in double and rounded once, so results do not
// depend on the float library's own rounding.
float Sin(float x) { return static_cast<float>(std::sin(static_cast<double>(x))); }
float Cos(float x) { return static_cast<float>(std::cos(static_cast<double>(x))); }
float Sqrt(float x) { return static_cast<float>(std::sqrt(static_cast<double>(x))); }
float Pow(float b, float e) {
    return static_cast<float>(std::pow(static_cast<double>(b), static_cast<double>(e)));
}

// A sine of period 0.3, shifted a quarter period so that it is -1 at a = 0. The elastic curves
// rely on this: with the power term at 1 there, easeInElastic arrives at 1 and easeOutElastic
// leaves from 0.
float ElasticWave(float a) { return Sin((a - kElasticShift) * (2.0f * kPi) / kElasticPeriod); }

// Entry i names the EaseType numbered i. An entry too few still compiles and leaves an empty name
// at the end.
constexpr std::array<std::string_view, Tween::Ease::kCount> kNames = {
    "linear",         "clerp",           "spring",         "easeInQuad",       "easeOutQuad",
    "easeInOutQuad",  "easeInCubic",     "easeOutCubic",   "easeInOutCubic",   "easeInQuart",
    "easeOutQuart",   "easeInOutQuart",  "easeInQuint",    "easeOutQuint",     "easeInOutQuint",
    "easeInSine",     "easeOutSine",     "easeInOutSine",  "easeInExpo",       "easeOutExpo",
    "easeInOutExpo",  "easeInCirc",      "easeOutCirc",    "easeInOutCirc",    "easeInBounce",
    "easeOutBounce",  "easeInOutBounce", "easeInBack",     "easeOutBack",      "easeInOutBack",
    "easeInElastic",  "easeOutElastic",  "easeInOutElastic",
};

// Same order as kNames. An entry too few would compile too, leaving a null pointer for Get to
// return.
constexpr std::array<Tween::Ease::Function, Tween::Ease::kCount> kFunctions = {
    &Tween::Ease::linear,         &Tween::Ease::clerp,           &Tween::Ease::spring,
    &Tween::Ease::easeInQuad,     &Tween::Ease::easeOutQuad,     &Tween::Ease::easeInOutQuad,
    &Tween::Ease::easeInCubic,    &Tween::Ease::easeOutCubic,    &Tween::Ease::easeInOutCubic,
    &Tween::Ease::easeInQuart,    &Tween::Ease::easeOutQuart,    &Tween::Ease::easeInOutQuart,
    &Tween::Ease::easeInQuint,    &Tween::Ease::easeOutQuint,    &Tween::Ease::easeInOutQuint,
    &Tween::Ease::easeInSine,     &Tween::Ease::easeOutSine,     &Tween::Ease::easeInOutSine,
    &Tween::Ease::easeInExpo,     &Tween::Ease::easeOutExpo,     &Tween::Ease::easeInOutExpo,
    &Tween::Ease::easeInCirc,     &Tween::Ease::easeOutCirc,     &Tween::Ease::easeInOutCirc,
    &Tween::Ease::easeInBounce,   &Tween::Ease::easeOutBounce,   &Tween::Ease::easeInOutBounce,
    &Tween::Ease::easeInBack,     &Tween::Ease::easeOutBack,     &Tween::Ease::easeInOutBack,
    &Tween::Ease::easeInElastic,  &Tween::Ease::easeOutElastic,  &Tween::Ease::easeInOutElastic,
};

}  // namespace

float Tween::Ease::linear(float p) { return p; }

float Tween::Ease::clerp(float p) { return p; }

float Tween::Ease::spring(float p) {
    // Without the clamp, p above 1 would give Pow a negative base with a fractional exponent,
    // which is NaN.
    const float q = p < 0.0f ? 0.0f : (p > 1.0f ? 1.0f : p);
    // The sine term fades out as q nears 1, so the end is exactly 1. On the way the curve
    // overshoots: q = 0.5 gives about 1.05.
    return (q + Sin(q * kPi * (0.2f + 2.5f * q * q * q)) * Pow(1.0f - q, 2.2f)) *
           (1.0f + 1.2f * (1.0f - q));
}

float Tween::Ease::easeInQuad(float p) { return p * p; }

// Equals 1 - (1 - p)^2, so p = 0.5 gives 0.75.
float Tween::Ease::easeOutQuad(float p) { return -p * (p - 2.0f); }

float Tween::Ease::easeInOutQuad(float p) {
    const float u = p * 2.0f;
    if (u < 1.0f) return 0.5f * u * u;
    // Mirrors the first half: p = 0.25 gives 0.125 and p = 0.75 gives 0.875.
    return -0.5f * ((u - 1.0f) * (u - 3.0f) - 1.0f);
}

float Tween::Ease::easeInCubic(float p) { return p * p * p; }

float Tween::Ease::easeOutCubic(float p) {
    // q runs from -1 to 0, so the odd power is negative and climbs to 0: p = 0.5 gives -0.125 + 1
    // = 0.875.
    const float q = p - 1.0f;
    return q * q * q + 1.0f;
}

float Tween::Ease::easeInOutCubic(float p) {
    float u = p * 2.0f;
    if (u < 1.0f) return 0.5f * u * u * u;
    // Moves the second half to -1..0, the range the "out" form needs: p = 0.75 gives u = -0.5 and
    // a result of 0.9375.
    u -= 2.0f;
    return 0.5f * (u * u * u + 2.0f);
}

float Tween::Ease::easeInQuart(float p) { return p * p * p * p; }

float Tween::Ease::easeOutQuart(float p) {
    const float q = p - 1.0f;
    // An even power loses the sign of q, hence the negation that the cubic and quintic forms do
    // without.
    return -(q * q * q * q - 1.0f);
}

float Tween::Ease::easeInOutQuart(float p) {
    float u = p * 2.0f;
    if (u < 1.0f) return 0.5f * u * u * u * u;
    u -= 2.0f;
    return -0.5f * (u * u * u * u - 2.0f);
}

float Tween::Ease::easeInQuint(float p) { return p * p * p * p * p; }

float Tween::Ease::easeOutQuint(float p) {
    const float q = p - 1.0f;
    return q * q * q * q * q + 1.0f;
}

float Tween::Ease::easeInOutQuint(float p) {
    float u = p * 2.0f;
    if (u < 1.0f) return 0.5f * u * u * u * u * u;
    u -= 2.0f;
    return 0.5f * (u * u * u * u * u + 2.0f);
}

float Tween::Ease::easeInSine(float p) { return 1.0f - Cos(p * (kPi / 2.0f)); }

float Tween::Ease::easeOutSine(float p) { return Sin(p * (kPi / 2.0f)); }

float Tween::Ease::easeInOutSine(float p) { return -0.5f * (Cos(kPi * p) - 1.0f); }

float Tween::Ease::easeInExpo(float p) { return Pow(2.0f, 10.0f * (p - 1.0f)); }

float Tween::Ease::easeOutExpo(float p) { return -Pow(2.0f, -10.0f * p) + 1.0f; }

float Tween::Ease::easeInOutExpo(float p) {
    const float u = p * 2.0f;
    // a is 0 at the midpoint, where both branches give 0.5. The halving also applies to the gap at
    // the ends, which is 2^-11 here.
    const float a = u - 1.0f;
    if (u < 1.0f) return 0.5f * Pow(2.0f, 10.0f * a);
    return 0.5f * (-Pow(2.0f, -10.0f * a) + 2.0f);
}

// Needs p within -1..1; beyond that the root of a negative number gives NaN.
float Tween::Ease::easeInCirc(float p) { return -(Sqrt(1.0f - p * p) - 1.0f); }

float Tween::Ease::easeOutCirc(float p) {
    const float q = p - 1.0f;
    return Sqrt(1.0f - q * q);
}

float Tween::Ease::easeInOutCirc(float p) {
    float u = p * 2.0f;
    if (u < 1.0f) return -0.5f * (Sqrt(1.0f - u * u) - 1.0f);
    u -= 2.0f;
    return 0.5f * (Sqrt(1.0f - u * u) + 1.0f);
}

// The "out" curve turned by half a turn, so the small bounces come first.
float Tween::Ease::easeInBounce(float p) { return 1.0f - easeOutBounce(1.0f - p); }

float Tween::Ease::easeOutBounce(float p) {
    // Four parabolas of the same steepness. As 7.5625 is 2.75 squared, the first reaches 1 at p =
    // 1 / 2.75. Each later one is centred between its limits and lifted so that it touches 1 at
    // both: the second dips to 0.75 at p = 1.5 / 2.75 and is back at 0.25 + 0.75 = 1 at 2 / 2.75.
    if (p < 1.0f / 2.75f) return 7.5625f * p * p;
    if (p < 2.0f / 2.75f) {
        const float q = p - 1.5f / 2.75f;
        return 7.5625f * q * q + 0.75f;
    }
    if (p < 2.5f / 2.75f) {
        const float q = p - 2.25f / 2.75f;
        return 7.5625f * q * q + 0.9375f;
    }
    const float q = p - 2.625f / 2.75f;
    return 7.5625f * q * q + 0.984375f;
}

float Tween::Ease::easeInOutBounce(float p) {
    if (p < 0.5f) return 0.5f * (1.0f - easeOutBounce(1.0f - p * 2.0f));
    return 0.5f * easeOutBounce(p * 2.0f - 1.0f) + 0.5f;
}

float Tween::Ease::easeInBack(float p) {
    // Negative until p passes about 0.63, which is the pull back before the move: p = 0.5 gives
    // about -0.088.
    return p * p * ((kBackOvershoot + 1.0f) * p - kBackOvershoot);
}

float Tween::Ease::easeOutBack(float p) {
    const float q = p - 1.0f;
    return q * q * ((kBackOvershoot + 1.0f) * q + kBackOvershoot) + 1.0f;
}

float Tween::Ease::easeInOutBack(float p) {
    float u = p * 2.0f;
    // The larger constant deepens the pull back, which halving would otherwise shrink: p = 0.25
    // gives about -0.1.
    if (u < 1.0f) return 0.5f * (u * u * ((kBackInOut + 1.0f) * u - kBackInOut));
    u -= 2.0f;
    return 0.5f * (u * u * ((kBackInOut + 1.0f) * u + kBackInOut) + 2.0f);
}

float Tween::Ease::easeInElastic(float p) {
    // The formula alone would start at about -0.0005 rather than 0.
    if (p == 0.0f) return 0.0f;
    if (p == 1.0f) return 1.0f;
    const float a = p - 1.0f;
    return -(Pow(2.0f, 10.0f * a) * ElasticWave(a));
}

float Tween::Ease::easeOutElastic(float p) {
    if (p == 0.0f) return 0.0f;
    // Here the far end needs the exact case, as the formula gives about 1.0005 at p = 1.
    if (p == 1.0f) return 1.0f;
    return Pow(2.0f, -10.0f * p) * ElasticWave(p) + 1.0f;
}

float Tween::Ease::easeInOutElastic(float p) {
    if (p == 0.0f) return 0.0f;
    const float u = p * 2.0f;
    if (u == 2.0f) return 1.0f;
    const float a = u - 1.0f;
    if (u < 1.0f) return -0.5f * (Pow(2.0f, 10.0f * a) * ElasticWave(a));
    return Pow(2.0f, -10.0f * a) * ElasticWave(a) * 0.5f + 1.0f;
}

Tween::Ease::Function Tween::Ease::Get(EaseType type) {
    const int i = static_cast<int>(type);
    // An enum can hold a number outside its list, so the range is checked before the number
    // becomes an unsigned index.
    if (i < 0 || i >= kCount) return &easeInOutQuad;
    return kFunctions[static_cast<std::size_t>(i)];
}

std::string_view Tween::Ease::Name(EaseType type) {
    const int i = static_cast<int>(type);
    if (i < 0 || i >= kCount) return {};
    return kNames[static_cast<std::size_t>(i)];
}

std::optional<Tween::EaseType> Tween::Ease::Parse(std::string_view name) {
    // The position in the table is the enum value. A miss gives nullopt, which cannot be confused
    // with linear, whose value is 0.
    for (std::size_t i = 0; i < kNames.size(); ++i)
        if (kNames[i] == name) return static_cast<EaseType>(i);
    return std::nullopt;
}
