/*
 * Turns text and its style into a mesh of glyph quads that a MeshFilter and MeshRenderer on the
 * same object draw. Setters compare, store and call MarkDirty, which puts the object on a shared
 * pending list. A render hook empties that list by calling mesh(), and mesh() runs Rebuild if the
 * dirty flag is still set. Rebuild measures and lays out the text through the generator, then
 * scales the vertices into local units. A rebuilt font atlas skips the list and rebuilds at once.
 */
#include "engine/text/TextMesh.h"

#include <vector>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/text/Font.h"

namespace Engine {

namespace {

// Holds Refs rather than raw pointers, so an entry whose object has died by flush time yields null
// and is skipped.
std::vector<Ref<TextMesh>>& Pending() {
    static std::vector<Ref<TextMesh>> pending;
    return pending;
}

// Regenerate changed text meshes just before the cameras draw.
const bool kRegistered = [] {
    App::RegisterSystem("text", [](App& app) {
        Pending().clear();
        app.AddFrameHook(FramePhase::Render, [] {
            // The list is moved out first, so a MarkDirty during the loop appends to the emptied
            // list instead of invalidating the iteration. The clear is needed because a moved-from
            // vector has unspecified contents.
            auto pending = std::move(Pending());
            Pending().clear();
            for (auto& ref : pending)
                if (TextMesh* t = ref.Get()) t->mesh();
        }, -100);
    });
    return true;
}();

}  // namespace

TextMesh::TextMesh() : mesh_(std::make_shared<Mesh>("Text Mesh")) { mesh_->MarkDynamic(); }

// The copy gets its own mesh, so rebuilding one object leaves the other's geometry alone.
// Generator, dirty and queued flags and the event handle start from their defaults; OnEnable
// subscribes and queues the copy.
TextMesh::TextMesh(const TextMesh& other)
    : Behaviour(other),
      text_(other.text_),
      font_(other.font_),
      fontSize_(other.fontSize_),
      fontStyle_(other.fontStyle_),
      characterSize_(other.characterSize_),
      lineSpacing_(other.lineSpacing_),
      anchor_(other.anchor_),
      alignment_(other.alignment_),
      color_(other.color_),
      richText_(other.richText_),
      mesh_(std::make_shared<Mesh>("Text Mesh")) {
    mesh_->MarkDynamic();
}

// The event holds a handler bound to this object, so a subscription that OnDisable has not removed
// must go here.
TextMesh::~TextMesh() {
    if (rebuiltHandle_) Font::textureRebuilt().Remove(rebuiltHandle_);
}

void TextMesh::SetText(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    MarkDirty();
}

void TextMesh::SetFont(std::shared_ptr<Font> font) {
    if (font == font_) return;
    font_ = std::move(font);
    MarkDirty();
}

void TextMesh::SetFontSize(int size) {
    if (size == fontSize_) return;
    fontSize_ = size;
    MarkDirty();
}

void TextMesh::SetFontStyle(FontStyle style) {
    if (style == fontStyle_) return;
    fontStyle_ = style;
    MarkDirty();
}

// Scales the finished vertices in Rebuild and is not part of the generator's settings.
void TextMesh::SetCharacterSize(float size) {
    if (size == characterSize_) return;
    characterSize_ = size;
    MarkDirty();
}

void TextMesh::SetLineSpacing(float spacing) {
    if (spacing == lineSpacing_) return;
    lineSpacing_ = spacing;
    MarkDirty();
}

void TextMesh::SetAnchor(TextAnchor anchor) {
    if (anchor == anchor_) return;
    anchor_ = anchor;
    MarkDirty();
}

void TextMesh::SetAlignment(TextAlignment alignment) {
    if (alignment == alignment_) return;
    alignment_ = alignment;
    MarkDirty();
}

void TextMesh::SetColor(const Color& color) {
    if (color.r == color_.r && color.g == color_.g && color.b == color_.b && color.a == color_.a) return;
    color_ = color;
    MarkDirty();
}

void TextMesh::SetRichText(bool rich) {
    if (rich == richText_) return;
    richText_ = rich;
    MarkDirty();
}

// The queued flag keeps repeated changes to one list entry. After mesh() resets it, a further
// change can add a second entry; the later flush then finds the dirty flag clear and does nothing.
void TextMesh::MarkDirty() {
    dirty_ = true;
    if (!queued_) {
        queued_ = true;
        Pending().push_back(Ref<TextMesh>(this));
    }
}

void TextMesh::Awake() { AttachToRenderer(); }

// Testing the handle prevents a double subscription.
void TextMesh::OnEnable() {
    if (!rebuiltHandle_) rebuiltHandle_ = Font::textureRebuilt().Add(this, &TextMesh::OnFontRebuilt);
    AttachToRenderer();
    MarkDirty();
}

void TextMesh::OnDisable() {
    if (rebuiltHandle_) Font::textureRebuilt().Remove(rebuiltHandle_);
    rebuiltHandle_ = 0;
}

// Safe to repeat: existing components are reused, and a renderer that already has materials keeps
// them.
void TextMesh::AttachToRenderer() {
    GameObject* go = gameObject();
    if (!go) return;
    MeshFilter* filter = go->GetComponent<MeshFilter>();
    if (!filter) filter = go->AddComponent<MeshFilter>();
    // A copied object shares its original's mesh until it takes its own here.
    if (filter->sharedMesh() != mesh_) filter->SetSharedMesh(mesh_);
    MeshRenderer* renderer = go->GetComponent<MeshRenderer>();
    if (!renderer) renderer = go->AddComponent<MeshRenderer>();
    if (renderer->sharedMaterials().empty() && font_) renderer->SetSharedMaterial(font_->material());
}

// Text and settings are unchanged here, so the generator would return its kept result unless it is
// invalidated first.
void TextMesh::OnFontRebuilt(Font* font) {
    if (!font_ || font != font_.get()) return;
    generator_.Invalidate();
    dirty_ = true;
    Rebuild();  // the old uvs point at glyphs that moved
}

const std::shared_ptr<Mesh>& TextMesh::mesh() {
    queued_ = false;
    if (dirty_) Rebuild();
    return mesh_;
}

Bounds TextMesh::bounds() { return mesh()->bounds(); }

// Clearing the mesh before the font test leaves a text without a font empty instead of showing its
// old glyphs.
void TextMesh::Rebuild() {
    dirty_ = false;
    mesh_->Clear();
    if (!font_) return;
    // Repeats the material step of AttachToRenderer, because the font may have been set after the
    // object was enabled.
    if (GameObject* go = gameObject()) {
        MeshRenderer* renderer = go->GetComponent<MeshRenderer>();
        if (renderer && renderer->sharedMaterials().empty()) renderer->SetSharedMaterial(font_->material());
    }

    TextGenerationSettings s;
    s.font = font_;
    s.fontSize = fontSize_;
    s.fontStyle = fontStyle_;
    s.lineSpacing = lineSpacing_;
    s.richText = richText_;
    s.color = color_;
    s.horizontalOverflow = HorizontalWrapMode::Overflow;
    s.verticalOverflow = VerticalWrapMode::Overflow;
    // The box is exactly the text block; the anchor picks the corner or edge
    // of it that sits at the origin.
    s.generationExtents = {generator_.GetPreferredWidth(text_, s), generator_.GetPreferredHeight(text_, s)};
    const int h = HorizontalIndex(anchor_), v = VerticalIndex(anchor_);
    // Indices 0 to 2 become pivot fractions. With y up, v = 0 must give the top edge: h = 2, v = 0
    // yields (1, 1), and h = 1, v = 2 yields (0.5, 0).
    s.pivot = {h * 0.5f, 1.0f - v * 0.5f};
    // The upper row suffices because the box is as high as the text; just the horizontal part
    // matters, for lines shorter than the widest.
    s.textAnchor = alignment_ == TextAlignment::Center ? TextAnchor::UpperCenter
                   : alignment_ == TextAlignment::Right ? TextAnchor::UpperRight
                                                        : TextAnchor::UpperLeft;
    generator_.Populate(text_, s);

    const auto& verts = generator_.verts();
    // With a character size of 2 this is 0.2, so a glyph 30 pixels wide spans 6 local units.
    const float unit = characterSize_ * kUnitsPerPixel;
    std::vector<Vector3> positions;
    std::vector<Vector3> normals;
    std::vector<Color32> colors;
    std::vector<Vector2> uvs;
    std::vector<int> tris;
    positions.reserve(verts.size());
    normals.reserve(verts.size());
    colors.reserve(verts.size());
    uvs.reserve(verts.size());
    tris.reserve(verts.size() / 4 * 6);
    for (const UIVertex& vtx : verts) {
        positions.push_back(vtx.position * unit);
        normals.push_back({0, 0, -1});
        colors.push_back(vtx.color);
        uvs.push_back({vtx.uv0.x, vtx.uv0.y});
    }
    // Splits each quad along the top-left to bottom-right diagonal. The second quad has b = 4 and
    // gives 4, 5, 6 and 6, 7, 4.
    for (int q = 0; q < int(verts.size()) / 4; ++q) {
        const int b = q * 4;
        tris.insert(tris.end(), {b, b + 1, b + 2, b + 2, b + 3, b});
    }
    mesh_->SetVertices(positions);
    mesh_->SetNormals(normals);
    mesh_->SetColors(colors);
    mesh_->SetUVs(0, uvs);
    mesh_->SetTriangles(tris, 0, true);
}

}  // namespace Engine
