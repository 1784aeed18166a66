#pragma once

#include <memory>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "engine/math/Bounds.h"
#include "engine/math/Color.h"
#include "engine/text/FontStyle.h"
#include "engine/text/TextAnchor.h"
#include "engine/text/TextGenerator.h"

namespace Engine {

class Font;
class Mesh;

// Text as a mesh in the 3D scene. It fills the mesh of the object's MeshFilter
// (adding a MeshFilter and a MeshRenderer when missing; a renderer without
// materials gets the font's). One glyph pixel is characterSize / 10 local
// units. The anchor is the point of the text block that sits at the object's
// origin; the alignment places the lines among themselves.
//
// Changes are collected and the mesh is regenerated once before the frame is
// drawn, or at once by mesh() and bounds(). A rebuilt glyph atlas regenerates
// it immediately.
class TextMesh : public Behaviour {
public:
    static constexpr float kUnitsPerPixel = 0.1f;

    TextMesh();
    TextMesh(const TextMesh& other);
    ~TextMesh() override;
    ENGINE_CLONEABLE(TextMesh)

    const std::string& text() const { return text_; }
    void SetText(std::string text);
    const std::shared_ptr<Font>& font() const { return font_; }
    void SetFont(std::shared_ptr<Font> font);
    // 0: the font's default size.
    int fontSize() const { return fontSize_; }
    void SetFontSize(int size);
    FontStyle fontStyle() const { return fontStyle_; }
    void SetFontStyle(FontStyle style);
    float characterSize() const { return characterSize_; }
    void SetCharacterSize(float size);
    float lineSpacing() const { return lineSpacing_; }
    void SetLineSpacing(float spacing);
    TextAnchor anchor() const { return anchor_; }
    void SetAnchor(TextAnchor anchor);
    TextAlignment alignment() const { return alignment_; }
    void SetAlignment(TextAlignment alignment);
    const Color& color() const { return color_; }
    void SetColor(const Color& color);
    bool richText() const { return richText_; }
    void SetRichText(bool rich);

    // The generated mesh, brought up to date first.
    const std::shared_ptr<Mesh>& mesh();
    // Local bounds of the generated mesh.
    Bounds bounds();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void MarkDirty();
    void Rebuild();
    void OnFontRebuilt(Font* font);
    void AttachToRenderer();
    static void FlushPending();

    std::string text_;
    std::shared_ptr<Font> font_;
    int fontSize_ = 0;
    FontStyle fontStyle_ = FontStyle::Normal;
    float characterSize_ = 1.0f;
    float lineSpacing_ = 1.0f;
    TextAnchor anchor_ = TextAnchor::UpperLeft;
    TextAlignment alignment_ = TextAlignment::Left;
    Color color_ = Color::white;
    bool richText_ = true;

    TextGenerator generator_;
    std::shared_ptr<Mesh> mesh_;
    bool dirty_ = true;
    bool queued_ = false;
    EventHandle rebuiltHandle_ = 0;
};

}  // namespace Engine
