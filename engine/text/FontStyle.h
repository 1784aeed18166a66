#pragma once

namespace Engine {

// Bold and italic are synthesised from the one face (outline emboldening and
// a slant), so every font offers all four.
enum class FontStyle { Normal = 0, Bold = 1, Italic = 2, BoldAndItalic = 3 };

inline bool IsBold(FontStyle s) { return s == FontStyle::Bold || s == FontStyle::BoldAndItalic; }
inline bool IsItalic(FontStyle s) { return s == FontStyle::Italic || s == FontStyle::BoldAndItalic; }

}  // namespace Engine
