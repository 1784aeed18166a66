#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/math/Vector2.h"
#include "engine/text/FontFace.h"
#include "engine/text/FontStyle.h"
#include "engine/text/GlyphAtlas.h"

namespace Engine {

class Material;
class Texture2D;

// Metrics of one character at one size and style, in pixels; the box is
// relative to the pen on the baseline, y up.
struct CharacterInfo {
    char32_t index = 0;
    int size = 0;
    FontStyle style = FontStyle::Normal;
    float advance = 0;
    int minX = 0;
    int maxX = 0;
    int minY = 0;
    int maxY = 0;
    Vector2 uvBottomLeft;
    Vector2 uvTopRight;

    int glyphWidth() const { return maxX - minX; }
    int glyphHeight() const { return maxY - minY; }
};

struct FontOptions {
    int defaultSize = 16;        // size used for a requested size of 0 or less
    int atlasInitialSize = 256;  // square, in pixels
    int atlasMaxSize = 4096;
};

// A dynamic font: glyphs are rasterised on request, at any size, into one
// Alpha8 atlas texture per font. When a request makes the atlas grow, or
// repacks it because it is full at its largest size, the glyph positions of
// earlier texts are stale and `textureRebuilt` is raised once for that request.
class Font : public Object {
public:
    using Options = FontOptions;

    static constexpr int kMaxPixelSize = 512;

    // Null (and an error logged) when the file is missing or not a font.
    static std::shared_ptr<Font> CreateFromFile(const std::string& path, std::string name = {},
                                                Options options = {});
    static std::shared_ptr<Font> CreateFromMemory(std::vector<uint8_t> bytes, std::string name,
                                                  Options options = {});
    // resources/fonts/DejaVuSans.ttf, loaded once and shared.
    static std::shared_ptr<Font> Default();
    static std::string DefaultFontPath();

    // Process-wide: raised with the font whose atlas was rebuilt.
    static Event<Font*>& textureRebuilt();

    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    bool dynamic() const { return true; }
    int fontSize() const { return options_.defaultSize; }
    // Pixel size used for a requested size (0 or less: the default size).
    int PixelSize(float size) const;

    FaceMetrics Metrics(int pixelSize) { return face_->Metrics(pixelSize); }
    float LineHeight(int pixelSize) { return Metrics(pixelSize).lineHeight; }
    bool HasCharacter(char32_t ch) const { return face_->GlyphIndex(ch) != 0; }
    std::vector<ShapedGlyph> Shape(std::u32string_view text, int pixelSize, FontStyle style) {
        return face_->Shape(text, pixelSize, style);
    }

    // Puts the glyphs of these characters into the atlas (see the class note on
    // textureRebuilt). Returns false when some of them did not fit.
    bool RequestCharactersInTexture(std::string_view utf8, int size = 0, FontStyle style = FontStyle::Normal);
    bool RequestCharactersInTexture(std::u32string_view chars, int size = 0, FontStyle style = FontStyle::Normal);
    bool RequestGlyphs(std::span<const uint32_t> glyphs, int pixelSize, FontStyle style);

    // From the glyphs already in the atlas only.
    bool GetCharacterInfo(char32_t ch, CharacterInfo& info, int size = 0, FontStyle style = FontStyle::Normal) const;

    struct Glyph {
        int x = 0, y = 0, width = 0, height = 0;  // atlas pixels, y from the bottom
        int left = 0, top = 0;                    // bitmap box relative to the pen
        float advance = 0;
    };
    const Glyph* FindGlyph(uint32_t glyphIndex, int pixelSize, FontStyle style) const;
    // UV corners of a glyph in the current atlas.
    void GlyphUV(const Glyph& g, Vector2& bottomLeft, Vector2& topRight) const;

    // Counts atlas rebuilds; a text generated at an older revision is stale.
    uint64_t revision() const { return revision_; }
    const GlyphAtlas& atlas() const { return atlas_; }

    // The atlas as an Alpha8 texture, uploaded after every request that added glyphs.
    std::shared_ptr<Texture2D> texture();
    // The material that draws this font's glyphs (its main texture is the atlas).
    std::shared_ptr<Material> material();

private:
    Font(std::unique_ptr<FontFace> face, std::string name, Options options);

    static uint64_t Key(uint32_t glyph, int px, FontStyle style) {
        return (uint64_t(glyph) << 32) | (uint64_t(uint32_t(px)) << 8) | uint64_t(int(style));
    }
    enum class Insert { Ok, Grew, Full, Failed };
    Insert InsertGlyph(uint32_t glyph, int px, FontStyle style);
    void Repack(std::span<const uint32_t> glyphs, int px, FontStyle style);
    void UploadTexture();
    void RaiseRebuilt();

    std::unique_ptr<FontFace> face_;
    Options options_;
    GlyphAtlas atlas_;
    std::unordered_map<uint64_t, Glyph> glyphs_;
    uint64_t revision_ = 0;
    bool atlasDirty_ = true;
    bool raising_ = false;
    bool raisePending_ = false;
    std::shared_ptr<Texture2D> texture_;
    std::shared_ptr<Material> material_;
};

}  // namespace Engine
