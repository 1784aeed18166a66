#pragma once

#include <optional>
#include <string>

#include "foundation/formats/Value.h"
#include "foundation/tween/Tween.h"

namespace ZozuVeradi::Actions {

// The easing names of book data: "ease_type" is the prefix ("easeIn", "easeOut",
// "easeInOut", or "easeNone" for linear) and "ease_function" picks the curve ("Power0" is
// linear, "Power1".."Power4" are Quad..Quint, then "Sine", "Expo", "Circ", "Bounce").
// Shared by the actions that animate with a book-chosen ease.
class EaseNames {
public:
    struct Result {
        Tween::EaseType ease = Tween::EaseType::linear;
        // False when the function is missing or unknown: the caller stops reading its data
        // there, so the keys it reads after the easing names keep their defaults.
        bool readOn = true;
    };

    // The ease for a prefix and a function name (exact, case-sensitive); empty optionals
    // stand for missing keys.
    static Result Resolve(const std::optional<std::string>& prefix, const std::optional<std::string>& function);
    // Resolve over the "ease_type" and "ease_function" strings of an action's data.
    static Result Read(const MapPtr& data);
    // The member suffix of a function name ("Power2" -> "Cubic"); empty for "Power0" and
    // for names outside the vocabulary.
    static std::optional<std::string> Suffix(const std::string& function);
};

}  // namespace ZozuVeradi::Actions
