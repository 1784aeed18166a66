#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Rect.h"
#include "engine/text/TextGenerationSettings.h"
#include "engine/text/UICharInfo.h"
#include "engine/text/UIVertex.h"

namespace Engine {

// Lays text out into glyph quads: shaping, wrapping at spaces (over-long
// words are split), explicit line breaks, alignment inside the box, best fit,
// line spacing and the rich-text colour tag. Output is in layout units, with
// y up and the box placed around the origin by the pivot.
//
// Each visible glyph gives four vertices in the order top-left, top-right,
// bottom-right, bottom-left. `characters()` has one entry per code point of
// the text (tags included, with zero width) plus one for the end of the text.
//
// A generator keeps its last result and lays out again only when the text,
// the settings or the font's atlas changed, or after Invalidate().
class TextGenerator {
public:
    TextGenerator() = default;

    // False when the settings carry no font; the result is then empty.
    bool Populate(std::string_view text, const TextGenerationSettings& settings);
    void Invalidate() { valid_ = false; }

    // Width of the longest line without wrapping, and the height of the text
    // wrapped at the settings' width; neither touches the glyph atlas.
    float GetPreferredWidth(std::string_view text, const TextGenerationSettings& settings);
    float GetPreferredHeight(std::string_view text, const TextGenerationSettings& settings);

    const std::vector<UIVertex>& verts() const { return verts_; }
    const std::vector<UICharInfo>& characters() const { return characters_; }
    const std::vector<UILineInfo>& lines() const { return lines_; }
    // Character index of each glyph quad.
    const std::vector<int>& quadCharacters() const { return quadChars_; }

    int vertexCount() const { return int(verts_.size()); }
    int characterCount() const { return int(characters_.size()); }
    // Characters on the lines that were kept (a truncated text has fewer).
    int characterCountVisible() const { return visibleChars_; }
    int lineCount() const { return int(lines_.size()); }
    // The generation box in layout units.
    const Rect& rectExtents() const { return rect_; }
    int fontSizeUsedForBestFit() const { return bestFitSize_; }

private:
    std::string text_;
    TextGenerationSettings settings_;
    uint64_t revision_ = 0;
    bool valid_ = false;

    std::vector<UIVertex> verts_;
    std::vector<UICharInfo> characters_;
    std::vector<UILineInfo> lines_;
    std::vector<int> quadChars_;
    int visibleChars_ = 0;
    Rect rect_;
    int bestFitSize_ = 0;
};

}  // namespace Engine
