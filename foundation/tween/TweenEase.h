#pragma once

#include "foundation/tween/Tween.h"

#include <optional>
#include <string_view>

// The easing vocabulary. Book data selects eases by these names and numbers,
// so both the spelling and the order are fixed.
enum class Tween::EaseType : int {
    linear = 0,
    clerp,
    spring,
    easeInQuad,
    easeOutQuad,
    easeInOutQuad,
    easeInCubic,
    easeOutCubic,
    easeInOutCubic,
    easeInQuart,
    easeOutQuart,
    easeInOutQuart,
    easeInQuint,
    easeOutQuint,
    easeInOutQuint,
    easeInSine,
    easeOutSine,
    easeInOutSine,
    easeInExpo,
    easeOutExpo,
    easeInOutExpo,
    easeInCirc,
    easeOutCirc,
    easeInOutCirc,
    easeInBounce,
    easeOutBounce,
    easeInOutBounce,
    easeInBack,
    easeOutBack,
    easeInOutBack,
    easeInElastic,
    easeOutElastic,
    easeInOutElastic,
};

// The easing functions, each mapping progress p (not clamped) to the eased
// value. Computed in single precision with the constants of the classic
// normalised easing equations; expo has no end cases, so its ends are 2^-10
// away from 0 and 1.
class Tween::Ease {
public:
    using Function = float (*)(float);

    static constexpr int kCount = 33;

    static float linear(float p);
    static float clerp(float p);
    static float spring(float p);
    static float easeInQuad(float p);
    static float easeOutQuad(float p);
    static float easeInOutQuad(float p);
    static float easeInCubic(float p);
    static float easeOutCubic(float p);
    static float easeInOutCubic(float p);
    static float easeInQuart(float p);
    static float easeOutQuart(float p);
    static float easeInOutQuart(float p);
    static float easeInQuint(float p);
    static float easeOutQuint(float p);
    static float easeInOutQuint(float p);
    static float easeInSine(float p);
    static float easeOutSine(float p);
    static float easeInOutSine(float p);
    static float easeInExpo(float p);
    static float easeOutExpo(float p);
    static float easeInOutExpo(float p);
    static float easeInCirc(float p);
    static float easeOutCirc(float p);
    static float easeInOutCirc(float p);
    static float easeInBounce(float p);
    static float easeOutBounce(float p);
    static float easeInOutBounce(float p);
    static float easeInBack(float p);
    static float easeOutBack(float p);
    static float easeInOutBack(float p);
    static float easeInElastic(float p);
    static float easeOutElastic(float p);
    static float easeInOutElastic(float p);

    // The function of an ease type; anything outside 0..32 gives easeInOutQuad.
    static Function Get(EaseType type);

    // Exact, case-sensitive name of an ease type ("" outside the list) and
    // the reverse look-up.
    static std::string_view Name(EaseType type);
    static std::optional<EaseType> Parse(std::string_view name);
};
