#pragma once

#include <memory>

#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/text/FontStyle.h"
#include "engine/text/TextAnchor.h"

namespace Engine {

class Font;

// Wrap: lines break at spaces to stay inside the width (over-long words are
// split). Overflow: only explicit line breaks start a new line.
enum class HorizontalWrapMode { Wrap = 0, Overflow = 1 };

// Truncate: lines that do not fit the height entirely are dropped.
// Overflow: every line is kept.
enum class VerticalWrapMode { Truncate = 0, Overflow = 1 };

// What the generator is asked to lay out. Sizes (font size, extents) are in
// layout units; glyphs are rasterised at fontSize x scaleFactor pixels so the
// result stays sharp on a scaled canvas.
struct TextGenerationSettings {
    std::shared_ptr<Font> font;
    Color color = Color::white;
    int fontSize = 0;  // 0 or less: the font's default size
    float lineSpacing = 1.0f;
    bool richText = true;  // <color=#rrggbb> / <color=#rrggbbaa> ... </color>
    float scaleFactor = 1.0f;
    FontStyle fontStyle = FontStyle::Normal;
    TextAnchor textAnchor = TextAnchor::UpperLeft;
    // Align lines by the ink of their glyphs instead of their advances.
    bool alignByGeometry = false;
    // Pick the largest size in [resizeTextMinSize, resizeTextMaxSize] that fits.
    bool resizeTextForBestFit = false;
    int resizeTextMinSize = 10;
    int resizeTextMaxSize = 40;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    Vector2 generationExtents;
    // The box spans -pivot x extents to (1 - pivot) x extents around the origin.
    Vector2 pivot{0.5f, 0.5f};

    bool operator==(const TextGenerationSettings& o) const;
    bool operator!=(const TextGenerationSettings& o) const { return !(*this == o); }
};

}  // namespace Engine
