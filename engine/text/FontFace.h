#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/text/FontStyle.h"

namespace Engine {

// One glyph of a shaped run, in pixels at the run's size.
struct ShapedGlyph {
    uint32_t glyphIndex = 0;
    uint32_t cluster = 0;  // index of the first code point of the run this glyph draws
    float xAdvance = 0;
    float xOffset = 0;
    float yOffset = 0;
};

// A rasterised glyph: coverage rows from the top, and its box relative to the
// pen on the baseline (y up).
struct GlyphBitmap {
    int width = 0;
    int height = 0;
    int left = 0;   // pen x to the bitmap's left edge
    int top = 0;    // baseline to the bitmap's top edge
    float advance = 0;
    std::vector<uint8_t> rows;
};

// Vertical metrics of a face at one pixel size, in pixels (descent negative).
struct FaceMetrics {
    float ascent = 0;
    float descent = 0;
    float lineHeight = 0;
};

// The FreeType face and HarfBuzz font behind a Font: metrics, shaping and
// rasterising, without any atlas or texture. Main thread only.
class FontFace {
public:
    // Null when the bytes are not a font FreeType can open (error text set).
    static std::unique_ptr<FontFace> FromBytes(std::vector<uint8_t> bytes, std::string* error = nullptr);
    static std::unique_ptr<FontFace> FromFile(const std::string& path, std::string* error = nullptr);

    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    std::string familyName() const;
    uint32_t GlyphIndex(char32_t ch) const;  // 0 when the face has no glyph for ch

    FaceMetrics Metrics(int pixelSize);

    // Shapes one left-to-right run with kerning; ligatures are off so that
    // each visible character keeps its own glyph.
    std::vector<ShapedGlyph> Shape(std::u32string_view text, int pixelSize, FontStyle style);

    bool Rasterize(uint32_t glyphIndex, int pixelSize, FontStyle style, GlyphBitmap& out);

    // Extra advance that synthetic bold adds to every glyph at this size.
    static float BoldExtra(int pixelSize);

private:
    struct Impl;
    explicit FontFace(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace Engine
