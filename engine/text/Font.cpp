/*
 * Turns requested characters into glyph bitmaps, packs them into one atlas and remembers their
 * places by glyph, pixel size and style. A request adds missing glyphs, uploads the atlas if a
 * texture has been created, and then announces a rebuild if placements became stale. Lookups never
 * rasterise, so glyphs must be requested first. Texture and material are created on first use and
 * then kept, with atlasDirty_ marking atlas changes not yet uploaded.
 */
#include "engine/text/Font.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/io/Folders.h"
#include "engine/render/Material.h"
#include "engine/render/Texture2D.h"
#include "engine/text/Utf8.h"

namespace Engine {

Font::Font(std::unique_ptr<FontFace> face, std::string name, Options options)
    : Object(std::move(name)),
      face_(std::move(face)),
      options_(options),
      atlas_(options.atlasInitialSize, options.atlasMaxSize) {
    // PixelSize falls back to this value, so it has to be positive.
    if (options_.defaultSize <= 0) options_.defaultSize = 16;
}

Font::~Font() = default;

std::shared_ptr<Font> Font::CreateFromFile(const std::string& path, std::string name, Options options) {
    std::string error;
    auto face = FontFace::FromFile(path, &error);
    if (!face) {
        Log::Error("Font: " + error + " (" + path + ")");
        return nullptr;
    }
    if (name.empty()) name = face->familyName();
    return std::shared_ptr<Font>(new Font(std::move(face), std::move(name), options));
}

std::shared_ptr<Font> Font::CreateFromMemory(std::vector<uint8_t> bytes, std::string name, Options options) {
    std::string error;
    auto face = FontFace::FromBytes(std::move(bytes), &error);
    if (!face) {
        Log::Error("Font: " + error + (name.empty() ? "" : " (" + name + ")"));
        return nullptr;
    }
    if (name.empty()) name = face->familyName();
    return std::shared_ptr<Font>(new Font(std::move(face), std::move(name), options));
}

std::string Font::DefaultFontPath() { return Folders::resourcesPath() + "/fonts/DejaVuSans.ttf"; }

std::shared_ptr<Font> Font::Default() {
    // Never destroyed: at exit the renderer its texture belongs to may be gone.
    static auto* font = new std::shared_ptr<Font>(CreateFromFile(DefaultFontPath()));
    return *font;
}

Event<Font*>& Font::textureRebuilt() {
    static Event<Font*> event;
    return event;
}

int Font::PixelSize(float size) const {
    const float s = size > 0 ? size : float(options_.defaultSize);
    // With a default of 16, a size of 0 gives 16, 12.5 rounds to 13, 0.3 is raised to 1 and 600 is
    // limited to 512.
    return std::clamp(int(std::lround(s)), 1, kMaxPixelSize);
}

Font::Insert Font::InsertGlyph(uint32_t glyph, int px, FontStyle style) {
    const uint64_t key = Key(glyph, px, style);
    // A glyph already stored costs no rasterising or atlas space, so repeated characters in a
    // request are cheap.
    if (glyphs_.count(key)) return Insert::Ok;
    GlyphBitmap bm;
    if (!face_->Rasterize(glyph, px, style, bm)) return Insert::Failed;
    GlyphAtlas::Region region;
    const auto result = atlas_.Add(bm.width, bm.height, bm.rows.data(), bm.width, region);
    // Returns before the map is touched, so every stored entry has a region in the atlas.
    if (result == GlyphAtlas::AddResult::Full) return Insert::Full;
    Glyph g;
    g.x = region.x;
    g.y = region.y;
    g.width = region.width;
    g.height = region.height;
    g.left = bm.left;
    g.top = bm.top;
    g.advance = bm.advance;
    glyphs_.emplace(key, g);
    atlasDirty_ = true;
    return result == GlyphAtlas::AddResult::Grew ? Insert::Grew : Insert::Ok;
}

// Drops all earlier glyphs, including those of other sizes and styles, so pointers from FindGlyph
// become invalid. The map and atlas must be cleared together, or entries would point at reused
// space. Insertion continues after a glyph that doesn't fit, as a smaller one still may.
void Font::Repack(std::span<const uint32_t> glyphs, int px, FontStyle style) {
    glyphs_.clear();
    atlas_.Clear();
    atlasDirty_ = true;
    bool complete = true;
    for (uint32_t g : glyphs) {
        const Insert r = InsertGlyph(g, px, style);
        if (r == Insert::Full) complete = false;
    }
    if (!complete)
        Log::Warning("Font " + name() + ": the glyphs of one text do not fit a " +
                     std::to_string(atlas_.maxSize()) + " pixel atlas at size " + std::to_string(px));
}

bool Font::RequestGlyphs(std::span<const uint32_t> glyphs, int pixelSize, FontStyle style) {
    const int px = std::clamp(pixelSize, 1, kMaxPixelSize);
    bool rebuilt = false, complete = true;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const Insert r = InsertGlyph(glyphs[i], px, style);
        if (r == Insert::Grew) {
            // Growth keeps the stored pixel positions but changes the UV divisor: x = 64 is 0.25
            // in an atlas 256 wide and 0.125 in one 512 wide.
            rebuilt = true;
        } else if (r == Insert::Full) {
            // Start over with an empty atlas holding only what this request needs.
            Repack(glyphs, px, style);
            rebuilt = true;
            for (uint32_t g : glyphs)
                if (!FindGlyph(g, px, style)) complete = false;
            // Repack has already handled the entire request, including the glyphs not yet reached
            // by this loop.
            break;
        }
    }
    // The upload and the revision change come before the event, so handlers see the new atlas and
    // revision. Without a texture, the upload waits for texture().
    if (atlasDirty_ && texture_) UploadTexture();
    if (rebuilt) {
        ++revision_;
        RaiseRebuilt();
    }
    return complete;
}

bool Font::RequestCharactersInTexture(std::string_view utf8, int size, FontStyle style) {
    return RequestCharactersInTexture(Utf8::Decode(utf8), size, style);
}

bool Font::RequestCharactersInTexture(std::u32string_view chars, int size, FontStyle style) {
    std::vector<uint32_t> glyphs;
    glyphs.reserve(chars.size());
    for (char32_t c : chars) glyphs.push_back(face_->GlyphIndex(c));
    // PixelSize maps 0 to the default size here; RequestGlyphs called directly would clamp 0 to 1.
    return RequestGlyphs(glyphs, PixelSize(float(size)), style);
}

const Font::Glyph* Font::FindGlyph(uint32_t glyphIndex, int pixelSize, FontStyle style) const {
    // The size is used as given, without clamping. A request at 600 is stored under 512 and must
    // be looked up as 512.
    auto it = glyphs_.find(Key(glyphIndex, pixelSize, style));
    return it == glyphs_.end() ? nullptr : &it->second;
}

void Font::GlyphUV(const Glyph& g, Vector2& bottomLeft, Vector2& topRight) const {
    const float w = float(atlas_.width()), h = float(atlas_.height());
    bottomLeft = {float(g.x) / w, float(g.y) / h};
    topRight = {float(g.x + g.width) / w, float(g.y + g.height) / h};
}

bool Font::GetCharacterInfo(char32_t ch, CharacterInfo& info, int size, FontStyle style) const {
    const int px = PixelSize(float(size));
    const Glyph* g = FindGlyph(face_->GlyphIndex(ch), px, style);
    if (!g) return false;
    info.index = ch;
    info.size = px;
    info.style = style;
    info.advance = g->advance;
    info.minX = g->left;
    // With left 1, width 8, top 10 and height 12, the box spans x 1 to 9 and y -2 to 10, the
    // negative part lying below the baseline.
    info.maxX = g->left + g->width;
    info.maxY = g->top;
    info.minY = g->top - g->height;
    GlyphUV(*g, info.uvBottomLeft, info.uvTopRight);
    return true;
}

std::shared_ptr<Texture2D> Font::texture() {
    if (!texture_) {
        texture_ = Texture2D::Create(atlas_.width(), atlas_.height(), TextureFormat::Alpha8, false);
        texture_->SetName("Font Texture " + name());
        texture_->SetFilterMode(FilterMode::Bilinear);
        texture_->SetWrapMode(TextureWrapMode::Clamp);
        atlasDirty_ = true;
        UploadTexture();
    }
    return texture_;
}

void Font::UploadTexture() {
    // The texture object stays the same when the atlas grows, so materials
    // that took it keep drawing the current glyphs.
    if (texture_->width() != atlas_.width() || texture_->height() != atlas_.height())
        texture_->Reinitialize(atlas_.width(), atlas_.height(), TextureFormat::Alpha8, false);
    // The load demands an exact byte count, so any resize has to come first. Apply keeps the
    // texture readable.
    texture_->LoadRawTextureData(atlas_.pixels());
    texture_->Apply(false);
    atlasDirty_ = false;
}

std::shared_ptr<Material> Font::material() {
    if (!material_) {
        material_ = Material::Create("Engine/Text");
        // If creation fails, material_ stays null and the next call tries again.
        if (material_) {
            material_->SetName("Font Material " + name());
            material_->SetMainTexture(texture());
        }
    }
    return material_;
}

void Font::RaiseRebuilt() {
    // A handler that regenerates its text may rebuild the atlas again; that
    // rebuild is announced after the current round instead of recursing.
    if (raising_) {
        raisePending_ = true;
        return;
    }
    raising_ = true;
    int rounds = 0;
    do {
        raisePending_ = false;
        textureRebuilt().Raise(this);
    } while (raisePending_ && ++rounds < 8);
    // At most eight rounds run per outer call, which stops handlers that keep displacing each
    // other's glyphs from looping forever.
    if (raisePending_) Log::Warning("Font " + name() + ": glyph atlas keeps rebuilding; texts may show stale glyphs");
    raising_ = false;
    raisePending_ = false;
}

}  // namespace Engine
