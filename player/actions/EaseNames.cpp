/*
 * Turns the two easing strings of book data into one tween ease by mapping the function to a
 * member suffix, joining it to the prefix and parsing the result. A step that fails leaves the
 * ease linear, and a missing or unknown function also clears readOn.
 */
#include "player/actions/EaseNames.h"

#include <array>
#include <string_view>
#include <utility>

#include "player/tree/BookData.h"

namespace ZozuVeradi::Actions {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kSuffixes = {{
    {"Power1", "Quad"},
    {"Power2", "Cubic"},
    {"Power3", "Quart"},
    {"Power4", "Quint"},
    {"Sine", "Sine"},
    {"Expo", "Expo"},
    {"Circ", "Circ"},
    {"Bounce", "Bounce"},
}};

// A value of another kind counts as missing.
std::optional<std::string> StringAt(const MapPtr& data, std::string_view key) {
    const Value* v = BookData::Find(data, key);
    if (!v || !v->IsString()) return std::nullopt;
    return v->ToStdString();
}

}  // namespace

std::optional<std::string> EaseNames::Suffix(const std::string& function) {
    for (const auto& [name, suffix] : kSuffixes)
        if (function == name) return std::string(suffix);
    return std::nullopt;
}

EaseNames::Result EaseNames::Resolve(const std::optional<std::string>& prefix,
                                     const std::optional<std::string>& function) {
    Result r;
    // Checked before the suffix lookup: "Power0" has no entry in kSuffixes and "easeNone" needs no
    // function, so either could otherwise clear readOn.
    if ((prefix && *prefix == "easeNone") || (function && *function == "Power0")) return r;
    const std::optional<std::string> suffix = function ? Suffix(*function) : std::nullopt;
    if (!suffix) {
        r.readOn = false;
        return r;
    }
    // A prefix that names no member with this suffix (missing, or not one of the three)
    // keeps the linear ease; the function itself was valid, so reading goes on.
    if (prefix) {
        // For example, "easeOut" with "Power2" parses "easeOutCubic".
        if (std::optional<Tween::EaseType> member = Tween::Ease::Parse(*prefix + *suffix)) r.ease = *member;
    }
    return r;
}

EaseNames::Result EaseNames::Read(const MapPtr& data) {
    return Resolve(StringAt(data, "ease_type"), StringAt(data, "ease_function"));
}

}  // namespace ZozuVeradi::Actions
