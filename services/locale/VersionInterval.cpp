/*
 * Tests whether a dotted version lies in a closed range. All three texts are split and validated
 * first, then compared position by position as digit strings.
 */
#include "services/locale/VersionInterval.h"

#include <stdexcept>
#include <vector>

#include "services/locale/VersionText.h"

namespace VodoZadud {

namespace {

std::vector<std::string> Components(const std::string& text, int depth) {
  std::vector<std::string> parts;
  std::string::size_type from = 0;
  while (true) {
    auto dot = text.find('.', from);
    parts.push_back(text.substr(from, dot == std::string::npos ? std::string::npos : dot - from));
    if (dot == std::string::npos) break;
    from = dot + 1;
  }
  // Only the first depth components are checked: "1.2.beta" is accepted at depth 2 and throws at
  // depth 3.
  if (static_cast<int>(parts.size()) < depth)
    throw std::invalid_argument("version \"" + text + "\" has fewer than " + std::to_string(depth) +
                                " components");
  for (int i = 0; i < depth; ++i)
    if (!VersionText::IsNumber(parts[i]))
      throw std::invalid_argument("version \"" + text + "\" has a non-numeric component");
  return parts;
}

}  // namespace

bool VersionInterval::Contains(const std::string& version, int depth) const {
  if (depth <= 0) return true;
  const auto lo = Components(Start, depth);
  const auto v = Components(version, depth);
  const auto hi = Components(End, depth);
  for (int i = 0; i < depth; ++i) {
    // Each position must fit by itself, which differs from version order: with Start 1.5, End 2.9
    // and depth 2, version 2.0 is refused because 0 is below 5.
    if (VersionText::CompareNumbers(v[i], lo[i]) < 0) return false;
    if (VersionText::CompareNumbers(v[i], hi[i]) > 0) return false;
  }
  return true;
}

}  // namespace VodoZadud
