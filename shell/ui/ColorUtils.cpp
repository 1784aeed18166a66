/*
 * Converts colours to and from hexadecimal text, two digits per channel. Alpha is dropped on
 * writing.
 */
#include "shell/ui/ColorUtils.h"

#include <cstdio>

namespace {
int Digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}
std::uint8_t Byte(std::string_view hex, std::size_t at) {
  if (at + 2 > hex.size()) return 0;
  // 7F gives 7 * 16 + 15 = 127.
  return static_cast<std::uint8_t>(Digit(hex[at]) * 16 + Digit(hex[at + 1]));
}
}  // namespace

std::string ColorUtils::ColorToHex(const Engine::Color32& color) {
  // Six digits and the terminator need seven bytes.
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02X%02X%02X", color.r, color.g, color.b);
  return buf;
}

Engine::Color32 ColorUtils::HexToColor(std::string_view hex) {
  return Engine::Color32(Byte(hex, 0), Byte(hex, 2), Byte(hex, 4), 255);
}
