/*
 * Checks the easing curves against a second set of formulas kept in a table, then their lookup by
 * enum value and by name. Each table row pairs an enum value with a double-precision formula, and
 * the first test compares it with the float function that the lookup returns. The rows have to
 * stay in enum order, since that test also compares each value with its row index. The remaining
 * tests fix what the table does not show: exact end values, input outside 0 to 1, fallback for
 * unknown values and the spelling of names.
 */
#include "foundation/tween/Tween.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace {

using E = Tween::EaseType;

// Reference forms of the curves, written out independently in double.
double OutBounce(double p) {
    // Four parabolas of the same width factor, 7.5625 = 2.75 * 2.75, so the first one reaches
    // exactly 1 at p = 1 / 2.75. For p = 0.5 the second applies: 7.5625 * (0.5 - 0.54545)^2 + 0.75
    // = 0.765625.
    if (p < 1 / 2.75) return 7.5625 * p * p;
    if (p < 2 / 2.75) return 7.5625 * (p - 1.5 / 2.75) * (p - 1.5 / 2.75) + 0.75;
    if (p < 2.5 / 2.75) return 7.5625 * (p - 2.25 / 2.75) * (p - 2.25 / 2.75) + 0.9375;
    return 7.5625 * (p - 2.625 / 2.75) * (p - 2.625 / 2.75) + 0.984375;
}

const double kPi = 3.14159265358979323846;

struct Curve {
    E type;
    std::function<double(double)> f;
};

// A new enum value needs a row at the same position here, and the count of 33 in the first test
// must follow.
const Curve kCurves[] = {
    {E::linear, [](double p) { return p; }},
    {E::clerp, [](double p) { return p; }},
    {E::spring,
     [](double p) {
         double q = std::clamp(p, 0.0, 1.0);
         return (q + std::sin(q * kPi * (0.2 + 2.5 * q * q * q)) * std::pow(1 - q, 2.2)) *
                (1 + 1.2 * (1 - q));
     }},
    {E::easeInQuad, [](double p) { return p * p; }},
    {E::easeOutQuad, [](double p) { return -p * (p - 2); }},
    {E::easeInOutQuad,
     [](double p) {
         // The in-out curves stretch p to u = 2p and switch formula at u = 1. For p = 0.75, u is
         // 1.5 and the result is -0.5 * (0.5 * -1.5 - 1) = 0.875.
         double u = 2 * p;
         return u < 1 ? 0.5 * u * u : -0.5 * ((u - 1) * (u - 3) - 1);
     }},
    {E::easeInCubic, [](double p) { return p * p * p; }},
    {E::easeOutCubic, [](double p) { return std::pow(p - 1, 3) + 1; }},
    {E::easeInOutCubic,
     [](double p) {
         double u = 2 * p;
         return u < 1 ? 0.5 * u * u * u : 0.5 * (std::pow(u - 2, 3) + 2);
     }},
    {E::easeInQuart, [](double p) { return std::pow(p, 4); }},
    {E::easeOutQuart, [](double p) { return -(std::pow(p - 1, 4) - 1); }},
    {E::easeInOutQuart,
     [](double p) {
         double u = 2 * p;
         return u < 1 ? 0.5 * std::pow(u, 4) : -0.5 * (std::pow(u - 2, 4) - 2);
     }},
    {E::easeInQuint, [](double p) { return std::pow(p, 5); }},
    {E::easeOutQuint, [](double p) { return std::pow(p - 1, 5) + 1; }},
    {E::easeInOutQuint,
     [](double p) {
         double u = 2 * p;
         return u < 1 ? 0.5 * std::pow(u, 5) : 0.5 * (std::pow(u - 2, 5) + 2);
     }},
    {E::easeInSine, [](double p) { return 1 - std::cos(p * kPi / 2); }},
    {E::easeOutSine, [](double p) { return std::sin(p * kPi / 2); }},
    {E::easeInOutSine, [](double p) { return -0.5 * (std::cos(kPi * p) - 1); }},
    {E::easeInExpo, [](double p) { return std::pow(2, 10 * (p - 1)); }},
    {E::easeOutExpo, [](double p) { return 1 - std::pow(2, -10 * p); }},
    {E::easeInOutExpo,
     [](double p) {
         double a = 2 * p - 1;
         return 2 * p < 1 ? 0.5 * std::pow(2, 10 * a) : 0.5 * (2 - std::pow(2, -10 * a));
     }},
    {E::easeInCirc, [](double p) { return -(std::sqrt(1 - p * p) - 1); }},
    {E::easeOutCirc, [](double p) { return std::sqrt(1 - (p - 1) * (p - 1)); }},
    {E::easeInOutCirc,
     [](double p) {
         double u = 2 * p;
         return u < 1 ? -0.5 * (std::sqrt(1 - u * u) - 1)
                      : 0.5 * (std::sqrt(1 - (u - 2) * (u - 2)) + 1);
     }},
    {E::easeInBounce, [](double p) { return 1 - OutBounce(1 - p); }},
    {E::easeOutBounce, [](double p) { return OutBounce(p); }},
    {E::easeInOutBounce,
     [](double p) {
         // Two half-size bounces, the first one mirrored. For p = 0.25 it takes OutBounce(0.5) =
         // 0.765625 and gives 0.5 * (1 - 0.765625) = 0.1171875.
         return p < 0.5 ? 0.5 * (1 - OutBounce(1 - 2 * p)) : 0.5 * OutBounce(2 * p - 1) + 0.5;
     }},
    {E::easeInBack, [](double p) { return p * p * (2.70158 * p - 1.70158); }},
    {E::easeOutBack,
     [](double p) {
         double q = p - 1;
         return q * q * (2.70158 * q + 1.70158) + 1;
     }},
    {E::easeInOutBack,
     [](double p) {
         // The two constants differ by exactly 1, which makes both halves give 0.5 at u = 1, so
         // the curve has no jump in the middle.
         double u = 2 * p;
         if (u < 1) return 0.5 * u * u * (3.5949094 * u - 2.5949094);
         double q = u - 2;
         return 0.5 * (q * q * (3.5949094 * q + 2.5949094) + 2);
     }},
    {E::easeInElastic,
     [](double p) {
         // The end cases are needed: at p = 0 the formula alone gives about -0.0005 instead of 0.
         if (p == 0) return 0.0;
         if (p == 1) return 1.0;
         return -(std::pow(2, 10 * (p - 1)) * std::sin((p - 1 - 0.075) * 2 * kPi / 0.3));
     }},
    {E::easeOutElastic,
     [](double p) {
         if (p == 0) return 0.0;
         // Without this case the wave would end about 0.0005 above 1.
         if (p == 1) return 1.0;
         return std::pow(2, -10 * p) * std::sin((p - 0.075) * 2 * kPi / 0.3) + 1;
     }},
    {E::easeInOutElastic,
     [](double p) {
         if (p == 0) return 0.0;
         if (2 * p == 2) return 1.0;
         double a = 2 * p - 1;
         double w = (a - 0.075) * 2 * kPi / 0.3;
         return 2 * p < 1 ? -0.5 * std::pow(2, 10 * a) * std::sin(w)
                          : 0.5 * std::pow(2, -10 * a) * std::sin(w) + 1;
     }},
};

TEST(TweenEase, EveryCurveMatchesItsFormulaAtQuarterPoints) {
    ASSERT_EQ(std::size(kCurves), 33u);
    for (std::size_t i = 0; i < std::size(kCurves); ++i) {
        const Curve& c = kCurves[i];
        // Ties each enum number to its row, so inserting or swapping a value fails here even if
        // the curve itself is right.
        ASSERT_EQ(static_cast<int>(c.type), static_cast<int>(i)) << "order of the vocabulary";
        const Tween::Ease::Function fn = Tween::Ease::Get(c.type);
        // Quarter points are exact in float, so the cast adds no error, and they include the
        // middle, where the in-out curves change formula.
        for (double p : {0.0, 0.25, 0.5, 0.75, 1.0}) {
            EXPECT_NEAR(fn(static_cast<float>(p)), c.f(p), 2e-6)
                << Tween::Ease::Name(c.type) << " at " << p;
        }
    }
}

TEST(TweenEase, EndsOfCurves) {
    // Expo has no end cases: its ends are exact powers of two off.
    EXPECT_EQ(Tween::Ease::easeInExpo(0.0f), 0.0009765625f);
    EXPECT_EQ(Tween::Ease::easeInExpo(1.0f), 1.0f);
    EXPECT_EQ(Tween::Ease::easeOutExpo(0.0f), 0.0f);
    // 1 - 2^-10 = 0.9990234375. The expected values in this group are exact in float, so they are
    // compared without a tolerance.
    EXPECT_EQ(Tween::Ease::easeOutExpo(1.0f), 0.9990234375f);
    EXPECT_EQ(Tween::Ease::easeInOutExpo(0.0f), 0.00048828125f);
    // 0.5 * (2 - 2^-10): half the gap of easeOutExpo, because the in-out form scales each half by
    // 0.5.
    EXPECT_EQ(Tween::Ease::easeInOutExpo(1.0f), 0.99951171875f);
    // Every other curve runs exactly from 0 to 1.
    for (const Curve& c : kCurves) {
        if (c.type == E::easeInExpo || c.type == E::easeOutExpo || c.type == E::easeInOutExpo)
            continue;
        const auto fn = Tween::Ease::Get(c.type);
        EXPECT_NEAR(fn(0.0f), 0.0f, 1e-6) << Tween::Ease::Name(c.type);
        EXPECT_NEAR(fn(1.0f), 1.0f, 1e-6) << Tween::Ease::Name(c.type);
    }
    // A move of 1000 units with easeOutExpo ends 0.9765625 short.
    EXPECT_FLOAT_EQ(1000.0f - 1000.0f * Tween::Ease::easeOutExpo(1.0f), 0.9765625f);
}

TEST(TweenEase, BounceIsContinuousAtTheMiddle) {
    // At exactly 0.5 the second half applies: 0.5 * OutBounce(0) + 0.5. The two checks below
    // approach the join from either side.
    EXPECT_FLOAT_EQ(Tween::Ease::easeInOutBounce(0.5f), 0.5f);
    EXPECT_NEAR(Tween::Ease::easeInOutBounce(0.4999f), 0.5f, 1e-3);
    EXPECT_NEAR(Tween::Ease::easeInOutBounce(0.5001f), 0.5f, 1e-3);
}

TEST(TweenEase, CurvesAreNotClamped) {
    // The back curve dips first: 0.0625 * (2.70158 * 0.25 - 1.70158) is about -0.064. Code using
    // these curves must cope with values below 0 and above 1.
    EXPECT_LT(Tween::Ease::easeInBack(0.25f), 0.0f);
    EXPECT_GT(Tween::Ease::easeOutBack(0.75f), 1.0f);
    // 2^-1 * sin(30 degrees) + 1 = 1.25, a quarter past the target.
    EXPECT_GT(Tween::Ease::easeOutElastic(0.1f), 1.0f);
    EXPECT_FLOAT_EQ(Tween::Ease::easeInQuad(2.0f), 4.0f);
    // spring clamps its input.
    EXPECT_FLOAT_EQ(Tween::Ease::spring(2.0f), 1.0f);
    EXPECT_FLOAT_EQ(Tween::Ease::spring(-1.0f), 0.0f);
}

TEST(TweenEase, OutOfRangeTypesGiveInOutQuad) {
    // 5 is easeInOutQuad itself and serves as the plain case. The valid numbers run from 0 to 32,
    // so 33 is the first one past the end.
    for (int v : {5, -1, 33, 1000}) {
        auto fn = Tween::GetEaseFunction(static_cast<E>(v));
        for (float p : {0.1f, 0.3f, 0.7f})
            EXPECT_EQ(fn(p), Tween::Ease::easeInOutQuad(p)) << v;
    }
    EXPECT_EQ(Tween::GetEaseFunction(E::easeInCubic)(0.5f), 0.125f);
}

TEST(TweenEase, NamesRoundTripExactly) {
    for (int i = 0; i < Tween::Ease::kCount; ++i) {
        const auto type = static_cast<E>(i);
        const auto name = Tween::Ease::Name(type);
        ASSERT_FALSE(name.empty());
        EXPECT_EQ(Tween::Ease::Parse(name), type);
    }
    EXPECT_EQ(Tween::Ease::Name(E::easeInOutElastic), "easeInOutElastic");
    // Parsing is case-sensitive, and an unknown or empty name gives no value rather than a default
    // curve.
    EXPECT_FALSE(Tween::Ease::Parse("EaseInQuad").has_value());
    EXPECT_FALSE(Tween::Ease::Parse("").has_value());
    // Name reports an unknown number with an empty string, while the function lookup falls back to
    // easeInOutQuad for it.
    EXPECT_TRUE(Tween::Ease::Name(static_cast<E>(40)).empty());
}

}  // namespace
