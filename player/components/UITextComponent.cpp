/*
 * Turns a string into a scrollable, clipped text box with an optional nine-slice panel behind it,
 * in a collapsed and an expanded layout. The settings are read from the node's table, Prepare and
 * EnableSteps bring the component to life, and CreateMesh rebuilds one mesh whose glyph vertices
 * come first and panel vertices last. Scrolling shifts the glyph vertices from a kept, unscrolled
 * copy, and the resulting text rectangle is compared with the clip rectangle to decide which edges
 * fade. Update runs the momentum, follows camera and node movement and eases those edge fades. A
 * layout change runs as two fade tweens with the rebuild between them, and isActive holds back
 * scrolling and drags while it is false.
 */
#include "player/components/UITextComponent.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture2D.h"
#include "engine/text/Font.h"
#include "engine/text/TextGenerator.h"
#include "engine/text/Utf8.h"
#include "foundation/tween/Tween.h"
#include "foundation/tween/TweenValue.h"
#include "player/assets/FontManager.h"
#include "player/assets/FontUpdateTracker.h"
#include "player/tree/BookData.h"
#include "player/tree/Node.h"
#include "player/tree/Scene.h"
#include "player/components/CameraComponent.h"

namespace ZozuVeradi::Components {

namespace {

// Both halves of a layout change carry this tag, so one Tween::Stop ends whichever half is
// running.
constexpr const char* kFadeTag = "fade";
// CreateMesh multiplies extents and font size by a factor made from this and divides the vertices
// by it again, so it sets the pixel size glyphs are generated at, not the size of the box.
constexpr float kLayoutBase = 2.05f;
// Nine-slice of the background: the box grows by this many book pixels in all, and each
// corner cell spans this many.
constexpr float kPanelGrow = 71.0f;
constexpr float kPanelCorner = 68.5f;
// Value of a clip edge that text runs past; kHardEdge below is for an edge with nothing hidden
// behind it.
constexpr float kSoftEdge = 15.0f;
constexpr float kHardEdge = 1000.0f;
// Start value for the min/max searches. With no glyphs the bounds stay inverted, which yields a
// scroll range of 0 and hard clip edges.
constexpr float kBigCoordinate = 2147483648.0f;

// Accepts two, three or four numbers and drops the surplus ones. A missing key gives zero
// silently; a value of another kind gives zero and is noted.
Engine::Vector2 ReadVector2(const MapPtr& map, std::string_view key) {
    const Value* v = BookData::Find(map, key);
    if (!v) return {};
    if (v->kind() == ValueKind::Vector2) return v->AsVector2();
    if (v->kind() == ValueKind::Vector3) {
        const Engine::Vector3 p = v->AsVector3();
        return {p.x, p.y};
    }
    if (v->kind() == ValueKind::Vector4) {
        const Engine::Vector4 p = v->AsVector4();
        return {p.x, p.y};
    }
    BookData::NoteWrongKind(map, key, "a vector", *v);
    return {};
}

// Stricter than ReadVector2: a shorter vector is noted and replaced by zero, since a padding needs
// its four sides.
Engine::Vector4 ReadVector4(const MapPtr& map, std::string_view key) {
    const Value* v = BookData::Find(map, key);
    if (!v) return {};
    if (v->kind() != ValueKind::Vector4) {
        BookData::NoteWrongKind(map, key, "a vector of four numbers", *v);
        return {};
    }
    return v->AsVector4();
}

Engine::Vector4 Scaled(const Engine::Vector4& v, float s) { return {v.x * s, v.y * s, v.z * s, v.w * s}; }

// Clamp as the layout rules define it: below min gives min, otherwise above max gives max
// (well-defined also when min > max).
int ClampInt(int value, int min, int max) {
    if (value < min) return min;
    if (value > max) return max;
    return value;
}

// The negated test also sends NaN to 0, which a plain v <= 0 would let through.
float Clamp01(float v) {
    if (!(v > 0.0f)) return 0.0f;
    return v > 1.0f ? 1.0f : v;
}

// Strings are taken as they are and other kinds in their printed form, so table keys that aren't
// strings can still be compared as text.
std::string AsText(const Value& v) { return v.IsString() ? v.ToStdString() : v.ToString(); }

// Control characters, tab and line breaks included, count as space through the first test. The
// zero-width space 0x200B lies just past the last range and counts as part of a word.
bool IsSpace(char32_t c) {
    if (c <= 0x20) return true;
    switch (c) {
        case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
            return true;
        default:
            return c >= 0x2000 && c <= 0x200A;
    }
}

// Word number of every code point of the text (words are maximal runs of non-space);
// spaces take the number of the word before them.
std::vector<int> WordNumbers(const std::string& text) {
    // Decoded first so that the result has an entry per code point, not per byte; CreateMesh
    // indexes it with the generator's character numbers.
    const std::u32string chars = Engine::Utf8::Decode(text);
    std::vector<int> out(chars.size(), 0);
    // Starts before the first word, so spaces at the start are raised to 0 below. For " a bc" the
    // numbers are 0, 0, 0, 1, 1.
    int word = -1;
    bool inWord = false;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        if (IsSpace(chars[i])) {
            inWord = false;
            out[i] = std::max(word, 0);
        } else {
            if (!inWord) ++word;
            inWord = true;
            out[i] = word;
        }
    }
    return out;
}

// Compares squared distances, so 1e-10 means the points lie within 1e-5 units of each other.
bool SameVector(const Engine::Vector3& a, const Engine::Vector3& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz < 1e-10f;
}

// Signed distance from p to a rounded box centred at the origin.
float RoundedBoxDistance(float px, float py, float halfW, float halfH, float radius) {
    // abs folds the four quadrants into one; q is then the offset from the centre of that
    // quadrant's corner circle.
    const float qx = std::abs(px) - (halfW - radius);
    const float qy = std::abs(py) - (halfH - radius);
    const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    // The first term counts outside the corner circle's centre, the second inside it. With half
    // sizes 44 and radius 26, the point (44, 0) gives 26 + 0 - 26 = 0, on the outline, and the
    // centre gives 0 - 18 - 26 = -44.
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - radius;
}

uint8_t Byte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

std::shared_ptr<Engine::Texture2D> MakeBackground(bool shadow) {
    // Each quadrant holds one corner; the centre lines are fully inside, so the nine-slice
    // edges and centre stretch plain fill.
    constexpr int kSize = 128;
    // The margin has to hold the shadow: a width of 16 plus a drop of 3 reaches 19 pixels past the
    // box, within these 20. A wider shadow would be cut off at the texture border.
    constexpr float kMargin = 20.0f;
    constexpr float kRadius = 26.0f;
    constexpr float kShadowWidth = 16.0f;
    constexpr float kShadowDrop = 3.0f;
    auto texture = Engine::Texture2D::Create(kSize, kSize, Engine::TextureFormat::RGBA32);
    std::vector<Engine::Color32> pixels(static_cast<std::size_t>(kSize * kSize));
    const float half = kSize * 0.5f;
    const float halfBox = half - kMargin;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const float px = x + 0.5f - half;
            const float py = y + 0.5f - half;
            const float d = RoundedBoxDistance(px, py, halfBox, halfBox, kRadius);
            // Coverage falls from 1 to 0 across one pixel centred on the outline, where d = 0
            // gives 0.5; this smooths the edge.
            const float fill = Clamp01(0.5f - d);
            float r = 1.0f, g = 1.0f, b = 1.0f, a = fill;
            if (shadow) {
                // Adding the drop to py moves the shadow's box 3 pixels towards lower rows while
                // the fill stays in place.
                const float ds = RoundedBoxDistance(px, py + kShadowDrop, halfBox, halfBox, kRadius);
                const float t = Clamp01(ds / kShadowWidth);
                // Fades quadratically from 0.55 at the shadow box to 0 at kShadowWidth; halfway
                // out it is 0.55 * 0.25, about 0.14.
                const float shade = 0.55f * (1.0f - t) * (1.0f - t);
                // White where the box is filled and near black outside, so the one texture holds
                // both panel and shadow. The panel's vertex colour tints it.
                const float tone = 0.12f + 0.88f * fill;
                r = g = b = tone;
                a = std::max(fill, shade);
            }
            pixels[static_cast<std::size_t>(y * kSize + x)] = Engine::Color32(Byte(r), Byte(g), Byte(b), Byte(a));
        }
    }
    texture->SetPixels32(pixels);
    texture->SetWrapMode(Engine::TextureWrapMode::Clamp);
    texture->SetFilterMode(Engine::FilterMode::Bilinear);
    texture->Apply(false);
    return texture;
}

}  // namespace

// Each texture is generated on first request and then shared through the static cache, which keeps
// it alive for the rest of the run. A name other than the two known ones returns null and isn't
// cached.
std::shared_ptr<Engine::Texture2D> UITextComponent::BackgroundTexture(const std::string& name) {
    static std::unordered_map<std::string, std::shared_ptr<Engine::Texture2D>> cache;
    auto it = cache.find(name);
    if (it != cache.end()) return it->second;
    std::shared_ptr<Engine::Texture2D> texture;
    if (name == "Textures/ui_text_background") texture = MakeBackground(false);
    else if (name == "Textures/ui_text_background_shadow") texture = MakeBackground(true);
    else return nullptr;
    cache.emplace(name, texture);
    return texture;
}

UITextComponent::UITextComponent() = default;

// OnDisable and OnDestroy clear tracked_, so this acts when neither has run since the last
// tracking. The tracker was given the raw this pointer and mustn't keep it past this point.
UITextComponent::~UITextComponent() {
    if (tracked_) UI::FontUpdateTracker::UntrackText(this);
}

// Created on first use, so callers can invalidate it before a mesh has been built.
Engine::TextGenerator& UITextComponent::cachedTextGenerator() {
    if (!mTextCache) mTextCache = std::make_unique<Engine::TextGenerator>();
    return *mTextCache;
}

// ---------------------------------------------------------------------------
// Initialisation

UITextSettings UITextSettings::Read(const MapPtr& data, const BaseComponent& owner) {
    UITextSettings out;
    out.backgroundColor = BookData::Color32(data, "background_color", Engine::Color32(255, 255, 255, 255));
    // The panel's alpha comes from the component's own colour in CreateMesh, so the authored alpha
    // is overridden here.
    out.backgroundColor.a = 255;
    out.size = ReadVector2(data, "size");
    // Padding is authored in steps of 14 of the units used by size: a padding of 1 takes 14 off
    // that side.
    out.padding = Scaled(ReadVector4(data, "padding"), 14.0f);
    out.hasShadow = BookData::Bool(data, "shadow", false);

    if (const Value* content = BookData::Find(data, "content")) {
        if (content->IsString()) {
            out.text = content->ToStdString();
        } else if (content->IsMap()) {
            const MapPtr& table = content->AsMap();
            BookData::NoteReadAll(table);
            if (const Value* def = table->Find("default")) out.text = AsText(*def);
            table->Remove("default");
            const std::string& locale = owner.context->locale;
            for (const auto& [key, value] : *table) {
                const std::string k = AsText(key);
                // The first two characters of the key are compared with the whole locale, so the
                // locale has to be exactly two characters long: "en-US" matches "en". With several
                // matches the last in table order wins. "default" would match "de", hence its
                // removal before the loop.
                if (k.size() >= 2 && k.compare(0, 2, locale) == 0) out.text = AsText(value);
            }
        }
    }

    out.fontSize = BookData::Int(data, "font_size", 0);
    // Without its own minimum, the authored size is the minimum.
    out.fontSizeMin = BookData::Int(data, "font_size_min", out.fontSize);
    out.fontSizeMax = BookData::Int(data, "font_size_max", 50);
    out.fontSizeStep = BookData::Int(data, "font_size_step", 2);
    // The maximum wins over a defaulted minimum: font_size 60 with nothing else given has min 60
    // and max 50, and becomes 50.
    out.fontSize = ClampInt(out.fontSize, out.fontSizeMin, out.fontSizeMax);

    // Each expanded value falls back to its collapsed counterpart, so these reads have to follow
    // the ones above. The size taken over here is the clamped one.
    out.expandFontSize = BookData::Int(data, "expand_font_size", out.fontSize);
    out.expandFontSizeMin = BookData::Int(data, "expand_font_size_min", out.fontSizeMin);
    out.expandFontSizeMax = BookData::Int(data, "expand_font_size_max", out.fontSizeMax);
    out.expandFontSizeStep = BookData::Int(data, "expand_font_size_step", out.fontSizeStep);
    out.expandFontSize = ClampInt(out.expandFontSize, out.expandFontSizeMin, out.expandFontSizeMax);

    out.expandPadding = Scaled(ReadVector4(data, "expand_padding"), 14.0f);
    out.expandPosition = ReadVector2(data, "expand_position");
    out.expandSize = ReadVector2(data, "expand_size");
    out.expandSpeed = BookData::Float(data, "expand_speed", 0.0f);
    out.roundedCorners = BookData::Bool(data, "rounded_corners", false);
    out.hasBackground = BookData::Bool(data, "has_background", false);
    out.hasExpandBackground = BookData::Bool(data, "has_expanded_background", false);

    const std::string align = BookData::String(data, "text_align", "Left");
    if (align == "Center") out.textAnchor = Engine::TextAnchor::UpperCenter;
    else if (align == "Right") out.textAnchor = Engine::TextAnchor::UpperRight;
    else out.textAnchor = Engine::TextAnchor::UpperLeft;

    // Padding is (top, right, bottom, left).
    const Engine::Vector4& p = out.padding;
    const Engine::Vector4& e = out.expandPadding;
    // Size minus padding gives the text area, and half the difference of opposite sides moves its
    // centre. With size (200, 100) and scaled padding (10, 20, 30, 40) the area is (140, 60) and
    // its centre moves by (10, 10), right and up.
    out.extents = {out.size.x - (p.y + p.w), out.size.y - (p.x + p.z)};
    out.deltaPosition = {(p.w - p.y) / 2.0f, (p.z - p.x) / 2.0f};
    out.expandExtents = {out.expandSize.x - (e.y + e.w), out.expandSize.y - (e.x + e.z)};
    out.expandDeltaPosition = {(e.w - e.y) / 2.0f, (e.z - e.x) / 2.0f};

    // Added last, so neither the clamp nor the expanded default sees it: font_size 20 becomes 28
    // here while expandFontSize defaults to 20.
    out.fontSize += 8;
    return out;
}

void UITextComponent::Prepare() {
    // -1 stands for "no size chosen yet"; CreateMesh then takes the default size of the current
    // layout.
    customFontSize = -1;
    if (FontManager* manager = FontManager::intstance) font = manager->font;
    if (!font) Engine::Log::Error("UITextComponent: no font manager with a font; the text draws nothing");
    isExpanded = false;

    // CreateMesh and OnEnable do nothing until this is set. It comes before the base step so that
    // a mesh build requested from there goes through.
    initialized_ = true;
    MeshComponent::Prepare();

    // Enabled before it was set up (an active object): do the enable steps now.
    if (isActiveAndEnabled() && !enableDone_) EnableSteps();
}

// ---------------------------------------------------------------------------
// Mesh

float UITextComponent::SceneCameraZoom() const {
    // 0 doubles as the answer for "no scene or no camera"; LayoutScale treats it like an unset
    // zoom.
    Scene* scene = NodeScene();
    CameraComponent* camera = scene ? scene->sceneCamera.Get() : nullptr;
    return camera ? camera->Zoom() : 0.0f;
}

// Zoom 2 gives 2.05 / 2 = 1.025. A smaller zoom value gives a larger factor and so glyphs
// generated at more pixels.
float UITextComponent::LayoutScale() const {
    const float zoom = SceneCameraZoom();
    // A zoom of zero or below (unset) would divide by zero: lay out as without a camera.
    return zoom > 0.0f ? kLayoutBase / zoom : kLayoutBase;
}

// Null without a scene or camera. Clipping then keeps its last state and drags don't start.
Engine::Camera* UITextComponent::SceneRenderCamera() const {
    Scene* scene = NodeScene();
    CameraComponent* camera = scene ? scene->sceneCamera.Get() : nullptr;
    return camera ? camera->RenderCamera() : nullptr;
}

// Intentionally empty as an override: Reset adds the box collider and CreateMesh sizes it to the
// current layout.
void UITextComponent::CreateCollider() {}

// Rebuilds everything from the current text, font, colour and layout, then puts the scroll
// position and clipping back. It is the single place where the mesh streams are filled, so a
// change to any of those inputs has to be followed by a call here.
void UITextComponent::CreateMesh() {
    if (!initialized_) return;
    if (!mesh) {
        mesh = Engine::Mesh::Create(gameObject() ? gameObject()->name() : std::string());
        mesh->MarkDynamic();
    }

    // From here on, the code works with the values of the current layout, so isExpanded has to be
    // switched before the call.
    const Engine::Vector2 ext = isExpanded ? expandExtents : extents;
    const Engine::Vector2 delta = isExpanded ? expandDeltaPosition : deltaPosition;
    const Engine::Vector2 box = isExpanded ? expandSize : size;
    const int defaultSize = isExpanded ? expandFontSize : fontSize;
    const float k = LayoutScale();

    Engine::TextGenerationSettings settings;
    settings.font = font;
    settings.color = Engine::Color(color);
    settings.lineSpacing = 1.0f;
    settings.richText = false;
    settings.scaleFactor = 1.0f;
    settings.fontStyle = Engine::FontStyle::Normal;
    settings.textAnchor = (gameObject() && gameObject()->name() == "VeruNameText") ? Engine::TextAnchor::MiddleCenter
                                                                                   : textAnchor;
    settings.alignByGeometry = true;
    settings.resizeTextForBestFit = false;
    settings.verticalOverflow = Engine::VerticalWrapMode::Overflow;
    settings.horizontalOverflow = Engine::HorizontalWrapMode::Wrap;
    // Extents and font size are scaled by the same k, so apart from the rounding of the font size,
    // lines break as they would at k = 1.
    settings.generationExtents = {ext.x * k, ext.y * k};
    settings.pivot = {0.5f, 0.5f};
    if (font && font->dynamic()) {
        const int fs = customFontSize >= 1 ? customFontSize : defaultSize;
        // Generated at a whole number of pixels: size 28 at k = 1.025 is 28.7 and becomes 29.
        // Dividing the vertices by k later brings it back to about 28.3.
        const int px = static_cast<int>(std::lround(k * static_cast<float>(fs)));
        settings.fontSize = px;
        settings.resizeTextMinSize = px;
        settings.resizeTextMaxSize = px;
        // Stores the size really used in place of -1, because IncreaseTextSize and
        // DecreaseTextSize step from this field.
        customFontSize = fs;
    } else if (font) {
        // A font that isn't dynamic has one fixed size, so customFontSize is left out of it.
        settings.fontSize = font->fontSize();
    }

    Engine::TextGenerator& generator = cachedTextGenerator();
    if (font) generator.Populate(text, settings);
    else generator.Invalidate();
    const std::vector<Engine::UIVertex> none;
    const std::vector<Engine::UIVertex>& verts = font ? generator.verts() : none;
    const std::vector<int>& quadChars = generator.quadCharacters();
    const std::vector<int> words = WordNumbers(text);

    // Four vertices make a glyph; an incomplete group at the end is dropped.
    const std::size_t glyphVerts = verts.size() - verts.size() % 4;
    const std::size_t total = glyphVerts + kBackgroundVertices;
    std::vector<Engine::Vector3> positions;
    std::vector<Engine::Color32> colors;
    std::vector<Engine::Vector2> uv0;
    std::vector<Engine::Vector2> uv1;
    positions.reserve(total);
    colors.reserve(total);
    uv0.reserve(total);
    uv1.reserve(total);
    std::vector<int> glyphTriangles;
    glyphTriangles.reserve(glyphVerts / 4 * 6);

    float maxY = -kBigCoordinate;
    float minY = kBigCoordinate;
    for (std::size_t i = 0; i < glyphVerts; ++i) {
        Engine::UIVertex v = verts[i];
        // Undoes the layout factor, moves the text to the centre of its padded area and converts
        // to world units.
        v.position = {(delta.x + v.position.x / k) * kPixel, (delta.y + v.position.y / k) * kPixel,
                      (v.position.z / k) * kPixel};
        if (maxY < v.position.y) maxY = v.position.y + 0.001f;
        if (minY > v.position.y) minY = v.position.y - 0.001f;
        const std::size_t quad = i / 4;
        // A quad without a known character gets -1 and falls back to word 0. The word number
        // travels to the mesh as the x of the second UV set.
        const int ch = quad < quadChars.size() ? quadChars[quad] : -1;
        const int word = (ch >= 0 && static_cast<std::size_t>(ch) < words.size()) ? words[static_cast<std::size_t>(ch)] : 0;
        v.uv1 = {static_cast<float>(word), 0.0f, 0.0f, 0.0f};
        // Vertices are gathered in fours and appended when the quad is complete, so its indices
        // can be written relative to one base.
        m_TempVerts[i % 4] = v;
        if (i % 4 == 3) {
            const int base = static_cast<int>(positions.size());
            for (const Engine::UIVertex& q : m_TempVerts) {
                positions.push_back(q.position);
                colors.push_back(q.color);
                uv0.push_back({q.uv0.x, q.uv0.y});
                uv1.push_back({q.uv1.x, q.uv1.y});
            }
            glyphTriangles.insert(glyphTriangles.end(), {base, base + 1, base + 2, base + 2, base + 3, base});
        }
    }
    // Index of the first panel vertex. The panel has to stay at the end, since SetScrollPosition
    // leaves the last kBackgroundVertices in place; that constant has to equal the 9 * 4 = 36
    // added below.
    const int n = static_cast<int>(positions.size());

    // Nine-slice background panel.
    const float W = box.x + kPanelGrow;
    const float H = box.y + kPanelGrow;
    // Grid lines from left to right around the centre. A box 100 wide gives W = 171 and lines at
    // -85.5, -17, 17 and 85.5, before kPixel is applied.
    const float xs[4] = {-W * kPixel / 2, -W * kPixel / 2 + kPanelCorner * kPixel,
                         W * kPixel / 2 - kPanelCorner * kPixel, W * kPixel / 2};
    const float ys[4] = {-H * kPixel / 2, -H * kPixel / 2 + kPanelCorner * kPixel,
                         H * kPixel / 2 - kPanelCorner * kPixel, H * kPixel / 2};
    // The two inner lines share 0.5, so the middle column and row stretch a single texture line
    // while the corners keep their shape.
    const float uvs[4] = {0.0f, 0.5f, 0.5f, 1.0f};
    // Takes the text's alpha so that panel and text fade together.
    const Engine::Color32 panelColor(backgroundColor.r, backgroundColor.g, backgroundColor.b, color.a);
    std::vector<int> panelTriangles;
    panelTriangles.reserve(9 * 6);
    for (int q = 0; q < 9; ++q) {
        const int c = q % 3;
        const int r = q / 3;
        // Cells run row by row from the bottom left: q = 5 is column 2, row 1. Corners go bottom
        // left, bottom right, top right, top left.
        const int corners[4][2] = {{c, r}, {c + 1, r}, {c + 1, r + 1}, {c, r + 1}};
        for (const auto& g : corners) {
            positions.push_back({xs[g[0]], ys[g[1]], 0.0f});
            colors.push_back(panelColor);
            uv0.push_back({uvs[g[0]], uvs[g[1]]});
            uv1.push_back({0.0f, 0.0f});
        }
        const int b = n + 4 * q;
        panelTriangles.insert(panelTriangles.end(), {b + 1, b, b + 2, b + 2, b, b + 3});
    }
    // Just the indices are dropped when this layout has no background. The vertices remain, so the
    // count from the end still holds.
    if (!(isExpanded ? hasExpandBackground : hasBackground)) panelTriangles.clear();

    if (isExpanded) {
        // expandPosition is the box's top left corner with y pointing down, while the mesh has y
        // up. Position (10, 20) and size (100, 60) put the centre at (60, -50) pixels.
        const Engine::Vector3 o((expandPosition.x + expandSize.x / 2) * kPixel,
                                -(expandPosition.y + expandSize.y / 2) * kPixel, 0.0f);
        // Moves glyphs and panel alike, before the vertices are copied to initialVertices, so
        // scrolling starts from the shifted layout.
        for (Engine::Vector3& p : positions) p = {p.x + o.x, p.y + o.y, p.z};
        if (Engine::BoxCollider* c = boxCollider.Get()) {
            c->SetCenter({o.x, o.y, 0.0f});
            c->SetSize({expandSize.x * kPixel, expandSize.y * kPixel, 0.01f});
        }
    } else if (Engine::BoxCollider* c = boxCollider.Get()) {
        c->SetCenter({0.0f, 0.0f, 0.0f});
        // Collapsed, the collider covers the grown panel; expanded, it covers expandSize alone.
        c->SetSize({W * kPixel, H * kPixel, 0.01f});
    }

    mesh->Clear();
    mesh->SetVertices(positions);
    mesh->SetColors(colors);
    mesh->SetUVs(0, uv0);
    mesh->SetUVs(1, uv1);
    // Submesh numbers pair with the entries of materials: 0 is the panel, 1 the glyphs. This is
    // the reverse of the vertex order.
    mesh->SetSubMeshCount(2);
    mesh->SetTriangles(std::span<const int>(panelTriangles), 0, false);
    mesh->SetTriangles(std::span<const int>(glyphTriangles), 1, false);
    mesh->RecalculateBounds();

    // Materials are made once and survive later rebuilds, along with the clip values set on them.
    // The panel texture is therefore chosen at the first build.
    if (materials.empty()) {
        MaterialPtr panel = Engine::Material::Create("ZozuVeradi/Default");
        if (roundedCorners)
            panel->SetMainTexture(BackgroundTexture(std::string("Textures/ui_text_background") +
                                                    (hasShadow ? "_shadow" : "")));
        MaterialPtr glyphs = Engine::Material::Create("ZozuVeradi/Font");
        materials = {panel, glyphs};
    }
    // The atlas texture follows the font (it may be replaced when the atlas is rebuilt).
    if (font && materials.size() > 1 && materials[1]) {
        std::shared_ptr<Engine::Texture> atlas = font->material() ? font->material()->mainTexture() : nullptr;
        if (!atlas) atlas = font->texture();
        if (materials[1]->mainTexture() != atlas) materials[1]->SetMainTexture(atlas);
        // When a cloned set exists it needs the same atlas, or glyph UVs would point into the
        // wrong texture.
        if (materialsClone && materialsClone->size() > 1 && (*materialsClone)[1] &&
            (*materialsClone)[1]->mainTexture() != atlas)
            (*materialsClone)[1]->SetMainTexture(atlas);
    }

    // The unscrolled positions. Each scroll starts from this copy, so offsets don't add up.
    initialVertices = mesh->vertices();
    minValue = 0.0f;
    // The range is the text height that doesn't fit: text 3 units high in an area of 2 gives 1.
    // Text that fits, or no glyphs at all, gives 0.
    const float m = std::max(maxY - minY - ext.y * kPixel, 0.0f);
    maxValue = m < 0.001f ? 0.0f : m;

    // Forced because progress itself hasn't changed, yet the new vertices are unscrolled. It also
    // refreshes textRect, which UpdateClipping needs for the edge fades.
    SetProgress(progress, true);
    UpdateScrollVisibility();
    UpdateClipping();
}

// ---------------------------------------------------------------------------
// Scrolling

void UITextComponent::SetScrollPosition(float f) {
    if (!mesh) return;
    const int count = static_cast<int>(initialVertices.size());
    // The glyph vertices are what remains once the trailing panel is taken off; the panel doesn't
    // scroll.
    const int glyphs = std::max(count - kBackgroundVertices, 0);
    std::vector<Engine::Vector3> moved(initialVertices);
    float xMin = kBigCoordinate, yMin = kBigCoordinate, xMax = -kBigCoordinate, yMax = -kBigCoordinate;
    for (int i = 0; i < glyphs; ++i) {
        Engine::Vector3& p = moved[static_cast<std::size_t>(i)];
        p.y += f;
        xMin = std::min(xMin, p.x);
        xMax = std::max(xMax, p.x);
        yMin = std::min(yMin, p.y);
        yMax = std::max(yMax, p.y);
    }
    // Positions are replaced just when the count still matches, as colours, UVs and indices belong
    // to the same vertices.
    if (mesh->vertexCount() == count) {
        mesh->SetVertices(moved);
        mesh->RecalculateBounds();
    }
    // The bounds of the scrolled text, in the same local units as clipRect, so that the two can be
    // compared.
    textRect = Engine::Rect::MinMaxRect(xMin, yMin, xMax, yMax);
    UpdateClippingFade();
}

void UITextComponent::SetProgress(float value, bool force) {
    // Without force, changes up to 0.001 and calls while isActive is false are ignored.
    if (!force && (!isActive || std::abs(progress - value) <= 0.001f)) return;
    // The raw value is kept, overshoot included; just the drawn position is damped. Beyond the
    // ends it moves a third as far: 1.3 is drawn at 1.1 and -0.3 at -0.1.
    progress = value;
    float v = value;
    if (value < 0.0f) v = value / 3.0f;
    else if (value > 1.0f) v = (value - 1.0f) / 3.0f + 1.0f;
    SetScrollPosition(minValue + v * (maxValue - minValue));
    if (IScrollThumb* t = scrollButton.Get()) t->SetProgress(v);
    if (IScrollThumb* t = expandedScrollButton.Get()) t->SetProgress(v);
}

void UITextComponent::UpdateScrollVisibility() {
    for (IScrollThumb* t : {scrollButton.Get(), expandedScrollButton.Get()}) {
        if (!t) continue;
        if (Engine::GameObject* thumb = t->ThumbObject()) {
            // The thumb's parent is switched, not the thumb alone, so the whole scroll control
            // goes away when there is nothing to scroll.
            if (Engine::Transform* parent = thumb->transform()->parent())
                parent->gameObject()->SetActive(maxValue != minValue);
        }
        if (Node* track = t->TrackNode()) {
            track->SetVisible(true);
            track->SetOpacity(1.0f);
        }
    }
}

// ---------------------------------------------------------------------------
// Clipping

void UITextComponent::SetFontMaterialVector(const char* name, const Engine::Vector4& value) {
    // Index 1 is the glyph material. A cloned set gets the same value so that both clip alike.
    if (materials.size() > 1 && materials[1]) materials[1]->SetVector(name, value);
    if (materialsClone && materialsClone->size() > 1 && (*materialsClone)[1]) (*materialsClone)[1]->SetVector(name, value);
}

void UITextComponent::SetFontMaterialFloat(const char* name, float value) {
    if (materials.size() > 1 && materials[1]) materials[1]->SetFloat(name, value);
    if (materialsClone && materialsClone->size() > 1 && (*materialsClone)[1]) (*materialsClone)[1]->SetFloat(name, value);
}

void UITextComponent::UpdateClipping() {
    if (!node || !NodeScene()) return;
    Engine::Camera* camera = SceneRenderCamera();
    if (!camera) return;

    Engine::Vector2 c = deltaPosition;
    Engine::Vector2 e = extents;
    // The text area follows the expanded box. y is subtracted because expandPosition counts
    // downwards.
    if (isExpanded) {
        const Engine::Vector2 p(expandPosition.x + expandSize.x / 2, expandPosition.y + expandSize.y / 2);
        c = {expandDeltaPosition.x + p.x, expandDeltaPosition.y - p.y};
        e = expandExtents;
    }
    clipRect = Engine::Rect::MinMaxRect((c.x - e.x / 2) * kPixel, (c.y - e.y / 2) * kPixel, (c.x + e.x / 2) * kPixel,
                                        (c.y + e.y / 2) * kPixel);

    const Engine::Transform* t = node->transform();
    const Engine::Vector3 P = t->position();
    // The x scale serves both axes, so the node is taken to be scaled uniformly.
    const float s = t->lossyScale().x;
    const Engine::Vector3 vMin = camera->WorldToViewportPoint(
        {P.x + clipRect.xMin() * s, P.y + clipRect.yMin() * s, P.z});
    const Engine::Vector3 vMax = camera->WorldToViewportPoint(
        {P.x + clipRect.xMax() * s, P.y + clipRect.yMax() * s, P.z});
    // Viewport coordinates run from 0 to 1 and are mapped to -1 to 1: 0.25 becomes -0.5.
    SetFontMaterialVector("_TextClipRect",
                          {2 * vMin.x - 1, 2 * vMin.y - 1, 2 * vMax.x - 1, 2 * vMax.y - 1});
    // The corners above are computed without the node's rotation, so the angle is passed on
    // separately.
    SetFontMaterialFloat("_Angle", -t->eulerAngles().z);
    UpdateClippingFade();
}

void UITextComponent::UpdateClippingFade() {
    // An edge turns soft when the text reaches past it, a hint that there is more to see. The
    // right edge allows an overhang of 1 unit before that, the others 0.05. This sets the target;
    // Update moves the current value towards it.
    clipFadeTarget = {clipRect.xMin() > textRect.xMin() + 0.05f ? kSoftEdge : kHardEdge,
                      clipRect.yMin() > textRect.yMin() + 0.05f ? kSoftEdge : kHardEdge,
                      clipRect.xMax() < textRect.xMax() - 1.0f ? kSoftEdge : kHardEdge,
                      clipRect.yMax() < textRect.yMax() - 0.05f ? kSoftEdge : kHardEdge};
}

// ---------------------------------------------------------------------------
// Font sizes and layouts

void UITextComponent::IncreaseTextSize() {
    const int step = isExpanded ? expandFontSizeStep : fontSizeStep;
    const int min = isExpanded ? expandFontSizeMin : fontSizeMin;
    const int max = isExpanded ? expandFontSizeMax : fontSizeMax;
    // Steps from the size stored by the last CreateMesh. At 49 with step 2 and max 50 the result
    // is 50; a further call changes nothing and skips the rebuild.
    const int next = ClampInt(customFontSize + step, min, max);
    const int old = customFontSize;
    customFontSize = next;
    if (next != old) CreateMesh();
}

void UITextComponent::DecreaseTextSize() {
    const int step = isExpanded ? expandFontSizeStep : fontSizeStep;
    const int min = isExpanded ? expandFontSizeMin : fontSizeMin;
    const int max = isExpanded ? expandFontSizeMax : fontSizeMax;
    // A step below the minimum lands on the minimum.
    const int next = ClampInt(customFontSize - step, min, max);
    const int old = customFontSize;
    customFontSize = next;
    if (next != old) CreateMesh();
}

void UITextComponent::ShowChildrenForLayout() {
    Node* n = node.Get();
    if (!n) return;
    for (const Engine::Ref<BaseBehaviour>& ref : n->children) {
        auto* child = dynamic_cast<Node*>(ref.Get());
        if (!child) continue;
        const bool expandedChild = BookData::Bool(child->data, "ui_text_expanded", false);
        // A child belongs to one layout: flagged children show while expanded, the others while
        // collapsed. Children that aren't nodes are passed over.
        child->SetVisible(expandedChild == isExpanded);
        if (child->Visible()) child->SetOpacity(1.0f);
    }
}

// Fades the node out during half of expandSpeed, then lets SwapLayout change the layout and fade
// back in. Requests for the current layout, or made while isActive is false, are dropped and not
// queued.
void UITextComponent::SetIsExpanded(bool value) {
    if (value == isExpanded || !isActive) return;
    isActive = false;
    Tween::Stop(Tween::Key(this), kFadeTag);
    Node* n = node.Get();
    // Starts from the present opacity so that a node already partly faded doesn't jump.
    const float from = n ? n->Opacity() : 1.0f;
    // The callbacks hold a Ref and check it at each run, because the component may be gone before
    // the tween ends.
    Engine::Ref<UITextComponent> self(this);
    Tween::Value(expandSpeed * 0.5f)
        ->From(from)
        .To(0.0f)
        .Target(Tween::Key(this))
        .Tags({kFadeTag})
        .OnUpdate(std::function<void(float)>([self](float v) {
            if (UITextComponent* c = self.Get())
                if (Node* nn = c->node.Get()) nn->SetOpacity(v);
        }))
        .OnComplete([self, value] {
            if (UITextComponent* c = self.Get()) c->SwapLayout(value);
        })
        .OnFinal([self] {
            if (UITextComponent* c = self.Get()) c->isActive = true;
        })
        .Start();
}

void UITextComponent::SwapLayout(bool value) {
    isActive = false;
    // Has to change before the calls below, which read it to pick children, extents and sizes.
    isExpanded = value;
    ShowChildrenForLayout();
    // Drops a size chosen in the other layout, so each switch starts from the new layout's
    // default.
    customFontSize = -1;
    CreateMesh();
    SetProgress(progress, true);
    // Raised when the new layout is in place but still transparent; onCompleteAnimation follows
    // after the fade-in.
    if (isExpanded) onExpand.Raise();
    else onCollapse.Raise();

    Engine::Ref<UITextComponent> self(this);
    Tween::Value(expandSpeed * 0.5f)
        ->From(0.0f)
        .To(1.0f)
        .Target(Tween::Key(this))
        .Tags({kFadeTag})
        .OnUpdate(std::function<void(float)>([self](float v) {
            if (UITextComponent* c = self.Get())
                if (Node* nn = c->node.Get()) nn->SetOpacity(v);
        }))
        .OnFinal([self] {
            UITextComponent* c = self.Get();
            if (!c) return;
            // Ends a drag or momentum left from the old layout, whose scroll range may have been
            // different.
            c->scrolling = false;
            c->speed = 0.0f;
            c->isActive = true;
            c->onCompleteAnimation.Raise();
        })
        .Start();
}

// ---------------------------------------------------------------------------
// Life cycle

void UITextComponent::Reset() {
    MeshComponent::Reset();
    // The old collider is replaced, so repeated resets don't pile up colliders on the object.
    if (Engine::BoxCollider* old = boxCollider.Get()) Engine::Destroy(old);
    boxCollider = nullptr;
    if (gameObject()) {
        auto* box = gameObject()->AddComponent<Engine::BoxCollider>();
        box->SetCenter({0.0f, 0.0f, 0.0f});
        box->SetSize({size.x * kPixel, size.y * kPixel, 0.01f});
        boxCollider = box;
    }
    SetColliderReferenceCount(1);
    ApplyBoxColliderState();
    UpdateScrollVisibility();
    customFontSize = -1;
    clipFadeCurrent = clipFadeTarget = {kHardEdge, kHardEdge, kHardEdge, kHardEdge};
    // Has to come before SetIsExpanded, which returns at once while isActive is false.
    isActive = true;
    SetIsExpanded(false);
    speed = 0.0f;
    scrolling = false;
    progress = 0.0f;
    SetScrollPosition(0.0f);
}

void UITextComponent::ApplyBoxColliderState() {
    // The collider takes part when it has at least one user and the node is both visible and
    // internally visible, so hidden text catches no pointer.
    if (Engine::BoxCollider* c = boxCollider.Get())
        c->SetEnabled(colliderReferenceCount > 0 && visible && internalVisible);
}

void UITextComponent::UpdateVisibility(bool visibleInTree, float opacity) {
    MeshComponent::UpdateVisibility(visibleInTree, opacity);
    ApplyBoxColliderState();
    // The base step recoloured every vertex; the rebuild restores the panel colours.
    if (visibleInTree) CreateMesh();
}

void UITextComponent::SetVisible(bool value) {
    MeshComponent::SetVisible(value);
    // Visibility is one of the collider's three conditions, so it is worked out again here.
    ApplyBoxColliderState();
}

void UITextComponent::OnEnable() {
    // An object can be enabled before its settings are in; Prepare then runs EnableSteps itself.
    if (!initialized_) return;
    EnableSteps();
}

void UITextComponent::EnableSteps() {
    // Tells Prepare that these steps have run, so they aren't done twice for the same enable.
    enableDone_ = true;
    MeshComponent::OnEnable();
    cachedTextGenerator().Invalidate();
    // tracked_ keeps the registration single; OnDisable, OnDestroy and the destructor rely on it
    // to undo exactly that.
    if (font && !tracked_) {
        UI::FontUpdateTracker::TrackText(this);
        tracked_ = true;
    }
    CreateMesh();
    // Text that was expanded when disabled goes back to the collapsed layout, through the usual
    // fade.
    SetIsExpanded(false);
    ShowChildrenForLayout();
    if (const Engine::Transform* t = transform()) savedPosition = t->position();
    UpdateClipping();
    if (!materials.empty() && materials[0]) {
        // Jumps straight to the target, so freshly shown text doesn't ease its edges in.
        clipFadeCurrent = clipFadeTarget;
        SetFontMaterialVector("_ClipFade", clipFadeCurrent);
        if (const Engine::Transform* t = transform()) SetFontMaterialFloat("_Angle", -t->eulerAngles().z);
    }
}

void UITextComponent::OnDisable() {
    enableDone_ = false;
    // While disabled, the text isn't told of atlas changes. EnableSteps makes up for that by
    // invalidating the generator and rebuilding.
    if (tracked_) {
        UI::FontUpdateTracker::UntrackText(this);
        tracked_ = false;
    }
    MeshComponent::OnDisable();
}

void UITextComponent::OnDestroy() {
    MeshComponent::OnDestroy();
    Tween::Stop(Tween::Key(this), kFadeTag);
    // Makes a late FontTextureChanged unregister instead of rebuilding the mesh.
    destroyed_ = true;
    if (tracked_) {
        UI::FontUpdateTracker::UntrackText(this);
        tracked_ = false;
    }
}

Engine::Font* UITextComponent::GetFont() const { return font.get(); }

void UITextComponent::FontTextureChanged() {
    if (destroyed_) {
        UI::FontUpdateTracker::UntrackText(this);
        tracked_ = false;
        return;
    }
    // Glyph coordinates cached from the old atlas no longer fit, so they have to go before
    // CreateMesh fills the generator again.
    cachedTextGenerator().Invalidate();
    CreateMesh();
}

void UITextComponent::Update() {
    if (!isActive) return;
    UpdateClipping();

    const Engine::Transform* t = transform();
    // Text position, camera position and zoom are folded into one vector, so a single comparison
    // notices movement or zooming.
    Engine::Vector3 key = t->position();
    Scene* scene = NodeScene();
    if (CameraComponent* camera = scene ? scene->sceneCamera.Get() : nullptr) {
        if (const Engine::Transform* ct = camera->transform()) {
            const Engine::Vector3 cp = ct->position();
            key = {key.x + cp.x, key.y + cp.y, key.z + cp.z + camera->Zoom()};
        }
    }
    const Engine::Vector3 scale = t->lossyScale();
    if (!SameVector(key, savedPosition) || !SameVector(scale, savedScale)) {
        // A new scale needs a full rebuild, while plain movement just needs the clip rectangle.
        if (!SameVector(scale, savedScale)) CreateMesh();
        else UpdateClipping();
        savedPosition = key;
        savedScale = scale;
    }

    const float dt = Engine::Time::deltaTime();
    if (scrolling) {
        // speed is progress per frame, smoothed by half each time: a steady 0.1 per frame gives
        // 0.05, then 0.075. It becomes the momentum when the drag ends.
        speed = speed + (progress - prevProgress - speed) * 0.5f;
        prevProgress = progress;
    } else {
        // Coasting loses 5 percent per frame, and a further 10 percent beyond either end.
        speed *= 0.95f;
        float p = progress + speed;
        if (p < 0.0f) {
            // Pulls an overshoot back to the end: at dt = 0.02 k is 0.2, so -0.1 becomes -0.08.
            const float k = Clamp01(dt * 10.0f);
            speed *= 0.9f;
            p = p - p * k;
        } else if (p > 1.0f) {
            const float k = Clamp01(dt * 10.0f);
            speed *= 0.9f;
            p = p - (p - 1.0f) * k;
        }
        if (p != progress) SetProgress(p, false);
        // Cuts off the tail of the decay, which would otherwise go on shrinking without reaching
        // 0.
        if (std::abs(speed) < 0.001f) speed = 0.0f;
    }

    const float dx = clipFadeCurrent.x - clipFadeTarget.x, dy = clipFadeCurrent.y - clipFadeTarget.y;
    const float dz = clipFadeCurrent.z - clipFadeTarget.z, dw = clipFadeCurrent.w - clipFadeTarget.w;
    if (dx * dx + dy * dy + dz * dz + dw * dw >= 1e-10f) {
        // Covers a share of the remaining distance per frame: at dt = 0.02 k is 0.5, taking 1000
        // towards 15 to 507.5. From dt = 0.04 on it lands at once.
        const float k = Clamp01(dt * 25.0f);
        clipFadeCurrent = {clipFadeCurrent.x + (clipFadeTarget.x - clipFadeCurrent.x) * k,
                           clipFadeCurrent.y + (clipFadeTarget.y - clipFadeCurrent.y) * k,
                           clipFadeCurrent.z + (clipFadeTarget.z - clipFadeCurrent.z) * k,
                           clipFadeCurrent.w + (clipFadeTarget.w - clipFadeCurrent.w) * k};
        SetFontMaterialVector("_ClipFade", clipFadeCurrent);
    }
}

// ---------------------------------------------------------------------------
// Drags

bool UITextComponent::PointerToParentSpace(const Engine::Vector2& screen, Engine::Vector3& out) const {
    Engine::Camera* camera = SceneRenderCamera();
    if (!camera) return false;
    const Engine::Vector3 world = camera->ScreenToWorldPoint({screen.x, screen.y, 0.0f});
    const Engine::Transform* parent = transform() ? transform()->parent() : nullptr;
    // The parent's space is used because it doesn't turn with the text; OnDrag accounts for the
    // text's own rotation.
    out = parent ? parent->InverseTransformPoint(world) : world;
    return true;
}

void UITextComponent::OnBeginDrag(Engine::PointerEventData& eventData) {
    // Text that fits has no range, so no drag starts.
    if (minValue == maxValue || !isActive) return;
    Engine::Vector3 q;
    if (!PointerToParentSpace(eventData.position, q)) return;
    pressPosition = q;
    // prevProgress is set too, or the first Update of the drag would read the gap to an old value
    // as speed.
    pressProgress = prevProgress = progress;
    scrolling = true;
}

void UITextComponent::OnDrag(Engine::PointerEventData& eventData) {
    if (!scrolling || !isActive) return;
    Engine::Vector3 q;
    if (!PointerToParentSpace(eventData.position, q)) return;
    // Projects the pointer's path on the text's own up axis. Unrotated, that is the plain y
    // movement; turned by 90 degrees, it is the negative x movement.
    const float a = -transform()->eulerAngles().z * 0.017453292f;
    const float d = (q.x - pressPosition.x) * std::sin(a) + (q.y - pressPosition.y) * std::cos(a);
    const float range = maxValue - minValue;
    // A rebuild during the drag can leave nothing to scroll, and the division below needs a range.
    if (range == 0.0f) return;
    // Measured from the press and not from the last event, so small errors don't add up. Moving up
    // by 0.5 with a range of 2 adds 0.25, which shifts the text by the same 0.5 and keeps it under
    // the pointer.
    SetProgress(pressProgress + d / range, false);
}

void UITextComponent::OnEndDrag(Engine::PointerEventData& eventData) {
    (void)eventData;
    // From the next Update on, the text coasts with the speed gathered during the drag.
    scrolling = false;
}

}  // namespace ZozuVeradi::Components
