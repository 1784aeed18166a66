#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/text/TextGenerationSettings.h"
#include "engine/text/TextGenerator.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutInterfaces.h"

namespace Engine {

class Font;

// A text laid out in its rectangle by the engine's text generator: font, size, style, line
// spacing, alignment, wrapping and overflow, best fit, and the colour rich-text tag. Glyphs
// are rasterised at the canvas's scale so they stay sharp. Redraws itself when the font's
// atlas is rebuilt.
class Text : public Graphic, public ILayoutElement {
public:
    Text();
    Text(const Text& other);
    ENGINE_CLONEABLE(Text)

    const std::string& text() const { return text_; }
    virtual void SetText(const std::string& t);
    const std::shared_ptr<Font>& font() const { return font_; }
    void SetFont(std::shared_ptr<Font> f);
    int fontSize() const { return fontSize_; }
    void SetFontSize(int s);
    FontStyle fontStyle() const { return fontStyle_; }
    void SetFontStyle(FontStyle s);
    float lineSpacing() const { return lineSpacing_; }
    void SetLineSpacing(float v);
    bool supportRichText() const { return richText_; }
    void SetSupportRichText(bool v);
    TextAnchor alignment() const { return alignment_; }
    void SetAlignment(TextAnchor a);
    bool alignByGeometry() const { return alignByGeometry_; }
    void SetAlignByGeometry(bool v);
    bool resizeTextForBestFit() const { return bestFit_; }
    void SetResizeTextForBestFit(bool v);
    int resizeTextMinSize() const { return bestFitMin_; }
    void SetResizeTextMinSize(int v);
    int resizeTextMaxSize() const { return bestFitMax_; }
    void SetResizeTextMaxSize(int v);
    HorizontalWrapMode horizontalOverflow() const { return horizontalOverflow_; }
    void SetHorizontalOverflow(HorizontalWrapMode m);
    VerticalWrapMode verticalOverflow() const { return verticalOverflow_; }
    void SetVerticalOverflow(VerticalWrapMode m);

    // Pixels per canvas unit (the canvas's scale factor).
    float pixelsPerUnit() const;
    TextGenerationSettings GetGenerationSettings(const Vector2& extents) const;
    // The generator of the last layout.
    TextGenerator& cachedTextGenerator() { return generator_; }
    // Drops the cached layout (the font's atlas changed) and redraws.
    void FontTextureChanged();

    std::shared_ptr<Texture> mainTexture() const override;
    std::shared_ptr<Material> defaultMaterial() const override;

    void CalculateLayoutInputHorizontal() override {}
    void CalculateLayoutInputVertical() override {}
    float minWidth() const override { return 0.0f; }
    float preferredWidth() const override;
    float flexibleWidth() const override { return -1.0f; }
    float minHeight() const override { return 0.0f; }
    float preferredHeight() const override;
    float flexibleHeight() const override { return -1.0f; }

    void OnEnable() override;
    void OnDisable() override;
    void OnCanvasUpdate() override;

protected:
    void OnPopulateMesh(VertexHelper& vh) override;

private:
    std::string text_;
    std::shared_ptr<Font> font_;
    int fontSize_ = 14;
    FontStyle fontStyle_ = FontStyle::Normal;
    float lineSpacing_ = 1.0f;
    bool richText_ = true;
    TextAnchor alignment_ = TextAnchor::UpperLeft;
    bool alignByGeometry_ = false;
    bool bestFit_ = false;
    int bestFitMin_ = 10;
    int bestFitMax_ = 40;
    HorizontalWrapMode horizontalOverflow_ = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow_ = VerticalWrapMode::Truncate;
    TextGenerator generator_;
    mutable TextGenerator layoutGenerator_;
    float lastScale_ = 0.0f;
    std::uint64_t fontRevision_ = 0;
    EventHandle fontHandle_ = 0;
};

}  // namespace Engine
