#pragma once
// Colours as six hexadecimal digits, red, green, blue.

#include <string>
#include <string_view>

#include "engine/math/Color32.h"

class ColorUtils {
 public:
  static std::string ColorToHex(const Engine::Color32& color);
  // Alpha 255. Digits that are not hexadecimal, or a text shorter than six, read as 0.
  static Engine::Color32 HexToColor(std::string_view hex);
};
