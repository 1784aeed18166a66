/*
 * Splits dotted version texts into digit strings and orders them from the left, the first
 * differing component deciding. No component is converted to an integer, so its length has no
 * limit.
 */
#include "services/locale/VersionText.h"

#include "engine/core/Log.h"

namespace VodoZadud {

bool VersionText::IsNumber(std::string_view digits) {
  if (digits.empty()) return false;
  for (char c : digits)
    if (c < '0' || c > '9') return false;
  return true;
}

// One digit is kept when zeros are stripped, so "000" becomes "0". After that the longer string is
// the larger number and equal lengths compare as text: "10" beats "9", and "007" equals "7".
int VersionText::CompareNumbers(std::string_view a, std::string_view b) {
  while (a.size() > 1 && a.front() == '0') a.remove_prefix(1);
  while (b.size() > 1 && b.front() == '0') b.remove_prefix(1);
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

std::optional<std::vector<std::string>> VersionText::Parse(std::string_view text) {
  std::vector<std::string> parts;
  std::string_view::size_type from = 0;
  while (true) {
    auto dot = text.find('.', from);
    std::string_view part = text.substr(from, dot == std::string_view::npos ? std::string_view::npos : dot - from);
    // An empty part fails too, which rejects empty text, doubled dots and a dot at either end.
    if (!IsNumber(part)) return std::nullopt;
    parts.emplace_back(part);
    if (dot == std::string_view::npos) break;
    from = dot + 1;
  }
  return parts;
}

int VersionText::Compare(std::string_view a, std::string_view b) {
  auto pa = Parse(a);
  auto pb = Parse(b);
  if (!pa) Engine::Log::Error("not a version text: \"" + std::string(a) + "\"");
  if (!pb) Engine::Log::Error("not a version text: \"" + std::string(b) + "\"");
  if (!pa || !pb) return pa ? 1 : (pb ? -1 : 0);
  const std::size_t n = std::max(pa->size(), pb->size());
  for (std::size_t i = 0; i < n; ++i) {
    // The shorter version is padded with "0": 1.2 against 1.2.1 compares 0 with 1 and gives -1.
    std::string_view x = i < pa->size() ? std::string_view((*pa)[i]) : std::string_view("0");
    std::string_view y = i < pb->size() ? std::string_view((*pb)[i]) : std::string_view("0");
    if (int c = CompareNumbers(x, y)) return c;
  }
  return 0;
}

}  // namespace VodoZadud
