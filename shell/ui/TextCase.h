#pragma once
// Capital letters of UTF-8 text for labels and fields: Latin (with Latin-1 and Latin
// Extended-A), Greek and Cyrillic; other characters stay as they are.

#include <string>

namespace VodoZadud::UI {

struct TextCase {
  static std::string Upper(const std::string& text);
};

}  // namespace VodoZadud::UI
