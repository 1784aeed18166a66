/*
 * Turns a string and its font settings into glyph quads, and reports the size the text would like
 * to have. The setters store a value and mark vertices and layout dirty; glyphs are laid out
 * later, when OnPopulateMesh passes the current settings to the generator. Measuring uses a second
 * generator, so a size query leaves the drawn layout alone. While enabled, the text listens for
 * font atlas rebuilds, and OnCanvasUpdate compares scale and font revision to catch changes that
 * came through no setter.
 */
#include "engine/ui/Text.h"

#include <algorithm>

#include "engine/render/Material.h"
#include "engine/render/Texture2D.h"
#include "engine/text/Font.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace Engine {

Text::Text() = default;

// Both generators, the last scale, the font revision and the event handle are left at their
// defaults, so a copy builds its own layout and subscribes for itself in OnEnable.
Text::Text(const Text& other)
    : Graphic(other),
      text_(other.text_),
      font_(other.font_),
      fontSize_(other.fontSize_),
      fontStyle_(other.fontStyle_),
      lineSpacing_(other.lineSpacing_),
      richText_(other.richText_),
      alignment_(other.alignment_),
      alignByGeometry_(other.alignByGeometry_),
      bestFit_(other.bestFit_),
      bestFitMin_(other.bestFitMin_),
      bestFitMax_(other.bestFitMax_),
      horizontalOverflow_(other.horizontalOverflow_),
      verticalOverflow_(other.verticalOverflow_) {}

void Text::SetText(const std::string& t) {
    if (t == text_) return;
    text_ = t;
    SetVerticesDirty();
    SetLayoutDirty();
}

void Text::SetFont(std::shared_ptr<Font> f) {
    if (f == font_) return;
    font_ = std::move(f);
    // The font also supplies the texture and the default material, so more than vertices and
    // layout must be refreshed.
    SetAllDirty();
}

// Setting an equal value returns early and costs no new layout, so callers may set the same value
// every frame.
#define PB_TEXT_SETTER(Name, field, Type) \
    void Text::Name(Type v) {             \
        if (field == v) return;           \
        field = v;                        \
        SetVerticesDirty();               \
        SetLayoutDirty();                 \
    }
PB_TEXT_SETTER(SetFontSize, fontSize_, int)
PB_TEXT_SETTER(SetFontStyle, fontStyle_, FontStyle)
PB_TEXT_SETTER(SetLineSpacing, lineSpacing_, float)
PB_TEXT_SETTER(SetSupportRichText, richText_, bool)
PB_TEXT_SETTER(SetAlignment, alignment_, TextAnchor)
PB_TEXT_SETTER(SetAlignByGeometry, alignByGeometry_, bool)
PB_TEXT_SETTER(SetResizeTextForBestFit, bestFit_, bool)
PB_TEXT_SETTER(SetResizeTextMinSize, bestFitMin_, int)
PB_TEXT_SETTER(SetResizeTextMaxSize, bestFitMax_, int)
PB_TEXT_SETTER(SetHorizontalOverflow, horizontalOverflow_, HorizontalWrapMode)
PB_TEXT_SETTER(SetVerticalOverflow, verticalOverflow_, VerticalWrapMode)
#undef PB_TEXT_SETTER

float Text::pixelsPerUnit() const {
    const Canvas* c = canvas();
    // Without a canvas, one unit counts as one pixel.
    return c ? c->scaleFactor() : 1.0f;
}

// The caller picks the extents: the rectangle's size for drawing, zero or a width alone for
// measuring.
TextGenerationSettings Text::GetGenerationSettings(const Vector2& extents) const {
    TextGenerationSettings s;
    s.font = font_;
    s.color = color();
    s.fontSize = fontSize_;
    s.lineSpacing = lineSpacing_;
    s.richText = richText_;
    s.scaleFactor = pixelsPerUnit();
    s.fontStyle = fontStyle_;
    s.textAnchor = alignment_;
    s.alignByGeometry = alignByGeometry_;
    s.resizeTextForBestFit = bestFit_;
    s.resizeTextMinSize = bestFitMin_;
    s.resizeTextMaxSize = bestFitMax_;
    s.verticalOverflow = verticalOverflow_;
    s.horizontalOverflow = horizontalOverflow_;
    s.generationExtents = extents;
    const RectTransform* rt = rectTransform();
    s.pivot = rt ? rt->pivot() : Vector2(0.5f, 0.5f);
    return s;
}

std::shared_ptr<Texture> Text::mainTexture() const {
    // Glyph coordinates refer to the font's atlas, so it comes first; the base texture serves when
    // there is no font or it has no texture.
    if (font_) {
        if (auto t = font_->texture()) return t;
    }
    return Graphic::mainTexture();
}

std::shared_ptr<Material> Text::defaultMaterial() const {
    if (font_) {
        if (auto m = font_->material()) return m;
    }
    return Graphic::defaultMaterial();
}

void Text::FontTextureChanged() {
    // Text and settings have not changed here, so the cached layout must be dropped explicitly
    // before the redraw.
    generator_.Invalidate();
    SetVerticesDirty();
}

void Text::OnEnable() {
    Graphic::OnEnable();
    // Atlas rebuilds that happened while disabled were not heard, so the old layout can't be
    // relied on.
    generator_.Invalidate();
    // The event covers every font, hence the pointer comparison. The handler captures a raw this,
    // which OnDisable has to take back.
    fontHandle_ = Font::textureRebuilt().Add(this, [this](Font* f) {
        if (f && f == font_.get()) FontTextureChanged();
    });
}

void Text::OnDisable() {
    Font::textureRebuilt().Remove(fontHandle_);
    fontHandle_ = 0;
    Graphic::OnDisable();
}

void Text::OnCanvasUpdate() {
    const float s = pixelsPerUnit();
    // lastScale_ starts at 0, so the first update with a non-zero scale marks the vertices dirty.
    if (s != lastScale_) {
        lastScale_ = s;
        SetVerticesDirty();
    }
    // A layout made against an older atlas has stale glyph coordinates.
    if (font_ && font_->revision() != fontRevision_) SetVerticesDirty();
}

void Text::OnPopulateMesh(VertexHelper& vh) {
    vh.Clear();
    if (!font_) return;
    const Rect r = GetPixelAdjustedRect();
    const TextGenerationSettings settings = GetGenerationSettings(r.size());
    generator_.Populate(text_, settings);
    // Read after Populate, so the stored revision includes any atlas change the layout itself
    // caused and OnCanvasUpdate does not ask for another redraw because of it.
    fontRevision_ = font_->revision();
    const auto& verts = generator_.verts();
    // The generator lays the box out around the pivot, which is the rectangle's local origin.
    for (std::size_t i = 0; i + 3 < verts.size(); i += 4) {
        // Four vertices make one glyph quad; an incomplete tail is ignored, so 10 vertices give
        // two quads.
        const UIVertex quad[4] = {verts[i], verts[i + 1], verts[i + 2], verts[i + 3]};
        vh.AddUIVertexQuad(quad);
    }
}

float Text::preferredWidth() const {
    if (!font_) return 0.0f;
    return layoutGenerator_.GetPreferredWidth(text_, GetGenerationSettings(Vector2::zero));
}

float Text::preferredHeight() const {
    if (!font_) return 0.0f;
    // The height depends on where lines wrap, so the current width is passed in.
    return layoutGenerator_.GetPreferredHeight(text_, GetGenerationSettings(Vector2(GetPixelAdjustedRect().width, 0.0f)));
}

}  // namespace Engine
