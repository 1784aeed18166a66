#include "shell/ui/TextCase.h"

#include "foundation/formats/Value.h"

namespace VodoZadud::UI {

namespace {

char16_t UpperUnit(char16_t u) {
  if (u >= u'a' && u <= u'z') return static_cast<char16_t>(u - 0x20);
  if (u >= 0x00E0 && u <= 0x00FE && u != 0x00F7) return static_cast<char16_t>(u - 0x20);
  if (u == 0x00FF) return 0x0178;
  // Latin Extended-A pairs capital and small letters side by side; which one comes first
  // changes between its runs.
  if ((u >= 0x0100 && u <= 0x0137) || (u >= 0x014A && u <= 0x0177)) return (u & 1) ? static_cast<char16_t>(u - 1) : u;
  if ((u >= 0x0139 && u <= 0x0148) || (u >= 0x0179 && u <= 0x017E)) return (u & 1) ? u : static_cast<char16_t>(u - 1);
  if (u >= 0x03B1 && u <= 0x03C9 && u != 0x03C2) return static_cast<char16_t>(u - 0x20);
  if (u >= 0x0430 && u <= 0x044F) return static_cast<char16_t>(u - 0x20);
  if (u >= 0x0450 && u <= 0x045F) return static_cast<char16_t>(u - 0x50);
  return u;
}

}  // namespace

std::string TextCase::Upper(const std::string& text) {
  std::u16string units = Utf16::FromUtf8(text);
  for (char16_t& u : units) u = UpperUnit(u);
  return Utf16::ToUtf8(units);
}

}  // namespace VodoZadud::UI
