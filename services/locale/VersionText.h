#pragma once
// Ordering of dotted version texts ("1.2.10") by their numeric components. Components are
// compared as digit strings, so any length works without overflow; missing trailing
// components count as 0 ("1.2" equals "1.2.0").

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace VodoZadud {

class VersionText {
 public:
  // The components of a version text: one or more runs of decimal digits joined by single
  // dots, nothing else. nullopt for anything else ("", "abc", "1.2.0-rc1", "1..2", ".1").
  static std::optional<std::vector<std::string>> Parse(std::string_view text);
  static bool IsValid(std::string_view text) { return Parse(text).has_value(); }

  // -1, 0 or 1. A text that is not a version logs an error and orders below every version
  // (two such texts are equal to each other).
  static int Compare(std::string_view a, std::string_view b);
  static bool IsNewer(std::string_view a, std::string_view b) { return Compare(a, b) > 0; }

  // Decimal digit strings only, at least one digit.
  static bool IsNumber(std::string_view digits);
  // Compares two digit strings by value (leading zeros ignored).
  static int CompareNumbers(std::string_view a, std::string_view b);
};

}  // namespace VodoZadud
