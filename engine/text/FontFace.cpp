/*
 * Opens a font from memory or disk and turns its outlines into metrics, shaped glyph runs and
 * 8-bit coverage bitmaps. FromFile reads the bytes and hands them to FromBytes, which builds a
 * FreeType face and a HarfBuzz font on top of that same face. Metrics, Shape and Rasterize share
 * the face and its current pixel size, so they go through SetSize before reading it. Bold and
 * italic are made from the plain outlines, and shaping and rasterising widen advances by the same
 * BoldExtra so that layout and bitmaps agree.
 */
#include "engine/text/FontFace.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

namespace Engine {

namespace {

// One FreeType library for the process; faces are used on the main thread only.
FT_Library Library() {
    // The lambda runs once; a failed start is kept as null, so later FromBytes calls report it
    // too.
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) l = nullptr;
        return l;
    }();
    return lib;
}

// HarfBuzz and Rasterize both use these flags, so shaped advances come from the same hinting as
// the bitmaps.
constexpr FT_Int32 kLoadFlags = FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT;
constexpr float kSlant = 0.2f;

}  // namespace

struct FontFace::Impl {
    std::vector<uint8_t> bytes;  // FreeType reads the face from here for its whole life
    FT_Face face = nullptr;
    hb_font_t* hbFont = nullptr;
    hb_buffer_t* buffer = nullptr;
    int currentSize = 0;

    // The members are released after this body, so the bytes outlive the face that reads them.
    // Null checks let a half-built Impl be destroyed.
    ~Impl() {
        if (buffer) hb_buffer_destroy(buffer);
        if (hbFont) hb_font_destroy(hbFont);
        if (face) FT_Done_Face(face);
    }

    // HarfBuzz caches the scale of the face, so it must be told after a size change. Needs face
    // and hbFont to be set.
    void SetSize(int px) {
        if (px == currentSize) return;
        FT_Set_Pixel_Sizes(face, 0, FT_UInt(px));
        currentSize = px;
        hb_ft_font_changed(hbFont);
    }
};

FontFace::FontFace(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because unique_ptr needs the complete Impl to delete it.
FontFace::~FontFace() = default;

std::unique_ptr<FontFace> FontFace::FromBytes(std::vector<uint8_t> bytes, std::string* error) {
    FT_Library lib = Library();
    if (!lib) {
        if (error) *error = "FreeType could not start";
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    // Moved in before the face is opened, because FreeType keeps pointing at this buffer.
    impl->bytes = std::move(bytes);
    if (impl->bytes.empty() ||
        FT_New_Memory_Face(lib, impl->bytes.data(), FT_Long(impl->bytes.size()), 0, &impl->face) != 0) {
        impl->face = nullptr;
        if (error) *error = "not a font file";
        return nullptr;
    }
    // Bitmap-only fonts are refused: arbitrary pixel sizes, slanting and emboldening need
    // outlines.
    if (!FT_IS_SCALABLE(impl->face)) {
        if (error) *error = "font has no outlines";
        return nullptr;
    }
    FT_Select_Charmap(impl->face, FT_ENCODING_UNICODE);
    impl->hbFont = hb_ft_font_create_referenced(impl->face);
    hb_ft_font_set_load_flags(impl->hbFont, kLoadFlags);
    impl->buffer = hb_buffer_create();
    // Comes after hbFont exists, since SetSize notifies it.
    impl->SetSize(16);
    return std::unique_ptr<FontFace>(new FontFace(std::move(impl)));
}

std::unique_ptr<FontFace> FontFace::FromFile(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot open " + path;
        return nullptr;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return FromBytes(std::move(bytes), error);
}

std::string FontFace::familyName() const {
    return impl_->face->family_name ? impl_->face->family_name : "";
}

uint32_t FontFace::GlyphIndex(char32_t ch) const { return FT_Get_Char_Index(impl_->face, FT_ULong(ch)); }

FaceMetrics FontFace::Metrics(int pixelSize) {
    impl_->SetSize(pixelSize);
    const FT_Size_Metrics& m = impl_->face->size->metrics;
    FaceMetrics out;
    out.ascent = float(m.ascender) / 64.0f;
    out.descent = float(m.descender) / 64.0f;
    out.lineHeight = float(m.height) / 64.0f;
    // Ascent 12 and descent -4 give a fallback height of 16.
    if (out.lineHeight <= 0) out.lineHeight = out.ascent - out.descent;
    return out;
}

// At 12 px the result is 1, the floor; at 48 px it is 2.
float FontFace::BoldExtra(int pixelSize) { return std::max(1.0f, float(pixelSize) / 24.0f); }

std::vector<ShapedGlyph> FontFace::Shape(std::u32string_view text, int pixelSize, FontStyle style) {
    std::vector<ShapedGlyph> out;
    if (text.empty()) return out;
    impl_->SetSize(pixelSize);
    hb_buffer_t* buf = impl_->buffer;
    hb_buffer_clear_contents(buf);
    hb_buffer_add_utf32(buf, reinterpret_cast<const uint32_t*>(text.data()), int(text.size()), 0, int(text.size()));
    // Keeps a separate cluster value per character, in rising order, so a glyph can be traced to
    // its own code point.
    hb_buffer_set_cluster_level(buf, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_CHARACTERS);
    // Fills in script, language and direction from the text, so the forced direction has to be set
    // afterwards.
    hb_buffer_guess_segment_properties(buf);
    // Lines are laid out left to right; mixed-direction reordering is not done.
    hb_buffer_set_direction(buf, HB_DIRECTION_LTR);
    static const hb_feature_t features[] = {
        {HB_TAG('l', 'i', 'g', 'a'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
        {HB_TAG('c', 'l', 'i', 'g'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
        {HB_TAG('k', 'e', 'r', 'n'), 1, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
    };
    hb_shape(impl_->hbFont, buf, features, 3);
    unsigned n = 0;
    hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
    hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
    out.resize(n);
    const float extra = IsBold(style) ? BoldExtra(pixelSize) : 0.0f;
    for (unsigned i = 0; i < n; ++i) {
        out[i].glyphIndex = info[i].codepoint;
        out[i].cluster = info[i].cluster;
        // Positions are in 1/64 pixel: 640 is 10 px, or 12 px in bold at size 48. Zero-advance
        // glyphs such as combining marks stay at zero so they do not push the pen.
        out[i].xAdvance = float(pos[i].x_advance) / 64.0f + (pos[i].x_advance != 0 ? extra : 0.0f);
        out[i].xOffset = float(pos[i].x_offset) / 64.0f;
        out[i].yOffset = float(pos[i].y_offset) / 64.0f;
    }
    return out;
}

bool FontFace::Rasterize(uint32_t glyphIndex, int pixelSize, FontStyle style, GlyphBitmap& out) {
    impl_->SetSize(pixelSize);
    FT_Face face = impl_->face;
    // Embedded bitmaps are skipped so that the outline styling below can apply.
    if (FT_Load_Glyph(face, glyphIndex, kLoadFlags | FT_LOAD_NO_BITMAP) != 0) return false;
    FT_GlyphSlot slot = face->glyph;
    float advance = float(slot->advance.x) / 64.0f;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        if (IsItalic(style)) {
            FT_Matrix shear;
            shear.xx = 0x10000;
            // 16.16 fixed point: x moves right by 0.2 of the height, so a point 20 px above the
            // baseline shifts 4 px.
            shear.xy = FT_Fixed(kSlant * 0x10000);
            shear.yx = 0;
            shear.yy = 0x10000;
            FT_Outline_Transform(&slot->outline, &shear);
        }
        if (IsBold(style)) {
            const FT_Pos strength = FT_Pos(BoldExtra(pixelSize) * 64.0f);
            FT_Outline_EmboldenXY(&slot->outline, strength, strength);
            // Changing the outline leaves the slot's advance alone, so the bold extra is added by
            // hand, under the same zero rule as in Shape.
            if (slot->advance.x != 0) advance += BoldExtra(pixelSize);
        }
    }
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return false;
    const FT_Bitmap& bm = slot->bitmap;
    out.width = int(bm.width);
    out.height = int(bm.rows);
    out.left = slot->bitmap_left;
    out.top = slot->bitmap_top;
    out.advance = advance;
    // Rows are packed without padding. A blank glyph gives an empty vector and still succeeds with
    // its advance.
    out.rows.assign(size_t(out.width) * size_t(out.height), 0);
    for (int r = 0; r < out.height; ++r) {
        // A negative pitch means the rows are stored bottom-up: with height 3, output row 0 reads
        // stored row 2.
        const unsigned char* src = bm.pitch >= 0 ? bm.buffer + ptrdiff_t(r) * bm.pitch
                                                 : bm.buffer + ptrdiff_t(out.height - 1 - r) * (-bm.pitch);
        std::copy(src, src + out.width, out.rows.begin() + ptrdiff_t(r) * out.width);
    }
    return true;
}

}  // namespace Engine
