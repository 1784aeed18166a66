/*
 * Turns a jigsaw template into piece objects on a shared board and watches for the win. Create
 * clears the old pieces, reads the outlines through ReadPieces, builds an object for each,
 * shuffles them and either leaves them in the scrolling panel or spreads them round the picture
 * with LayOutAround. CheckCompletion reads the pieces list and OnDisable empties it, so Create has
 * to follow a switch-off, not precede it. While the board is on, LateUpdate fits the panel to its
 * row.
 */
#include "minigames/jigsaw/Jigsaw.h"

#include <algorithm>
#include <numeric>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "foundation/widgets/AnimatedLayoutGroup.h"
#include "foundation/widgets/CustomScrollRect.h"
#include "minigames/jigsaw/Piece.h"
#include "player/tree/BookData.h"
#include "player/tree/Scene.h"

namespace ZozuVeradi::Popups::Jigsaw {

namespace {

using Engine::Vector2;
using Engine::Vector3;

// Seeded from the random device on first use, then kept. Users draw from it in turn, so a
// repeatable game needs the same seed and the same order of draws.
std::mt19937& Generator() {
    static std::mt19937 generator(std::random_device{}());
    return generator;
}

// Typed corner lists as the template decoder gives them; plain lists of vectors are taken too.
template <class V>
bool ReadCorners(const MapPtr& map, std::string_view key, std::vector<V>& out) {
    // A missing key leaves out untouched, but a wrong element further down leaves it partly
    // filled, so out counts only when the result is true.
    const Value* v = BookData::Find(map, key);
    if (!v) return false;
    if constexpr (std::is_same_v<V, Vector2>) {
        if (v->Is(ValueKind::Vector2Array)) {
            out = *v->AsVector2Array();
            return true;
        }
    } else {
        if (v->Is(ValueKind::Vector3Array)) {
            out = *v->AsVector3Array();
            return true;
        }
    }
    if (!v->IsList()) return false;
    out.clear();
    for (const Value& e : *v->AsList()) {
        if constexpr (std::is_same_v<V, Vector2>) {
            if (!e.Is(ValueKind::Vector2)) return false;
            out.push_back(e.AsVector2());
        } else {
            if (!e.Is(ValueKind::Vector3)) return false;
            out.push_back(e.AsVector3());
        }
    }
    return true;
}

void Fail(std::size_t index, const std::string& why) {
    Engine::Log::Error("Jigsaw: piece " + std::to_string(index) + " left out: " + why);
}

}  // namespace

void Jigsaw::SetRandomSeed(uint32_t seed) { Generator().seed(seed); }
std::mt19937& Jigsaw::Random() { return Generator(); }

// A bad entry is logged under its template index and skipped; later outlines move up, so an index
// into the result need not match the template's.
std::vector<PieceOutline> Jigsaw::ReadPieces(const MapPtr& data) {
    std::vector<PieceOutline> out;
    ListPtr list = BookData::List(data, "pieces");
    if (!list) return out;
    const std::size_t count = list->size();
    for (std::size_t i = 0; i < count; ++i) {
        const Value& entryValue = list->at(i);
        if (!entryValue.IsMap()) {
            Fail(i, "not a table");
            continue;
        }
        const MapPtr entry = entryValue.AsMap();
        const int32_t duplicate = BookData::Int(entry, "duplicate_index", 0);
        // -1 means the entry has its own shape, 0 and up name the entry to borrow from. With 10
        // pieces, 9 passes while 10 and -2 are refused.
        if (duplicate < -1 || (duplicate >= 0 && static_cast<std::size_t>(duplicate) >= count)) {
            Fail(i, "duplicate_index " + std::to_string(duplicate) + " outside the " + std::to_string(count) + " pieces");
            continue;
        }
        // Only one step is followed: the shape entry's own duplicate_index is not looked at. If
        // entry 7 names 3, size, vertices, uv1 and opaque_data come from 3, while x, y, atlas and
        // uv0 stay those of 7.
        const Value& shapeValue = duplicate >= 0 ? list->at(static_cast<std::size_t>(duplicate)) : entryValue;
        if (!shapeValue.IsMap()) {
            Fail(i, "its shape entry is not a table");
            continue;
        }
        const MapPtr shape = shapeValue.AsMap();
        PieceOutline outline;
        outline.x = BookData::Int(entry, "x", 0);
        outline.y = BookData::Int(entry, "y", 0);
        outline.atlas = BookData::Int(entry, "atlas", 0);
        outline.width = BookData::Int(shape, "w", 0);
        outline.height = BookData::Int(shape, "h", 0);
        if (outline.width <= 0 || outline.height <= 0) {
            Fail(i, "size " + std::to_string(outline.width) + " x " + std::to_string(outline.height));
            continue;
        }
        const bool corners = ReadCorners(shape, "vertices", outline.vertices) && ReadCorners(entry, "uv0", outline.uv0) &&
                             ReadCorners(shape, "uv1", outline.uv1);
        // uv0 comes from the piece and the other two lists from the shape, so a borrowed shape
        // with 8 corners needs 8 uv0 entries as well.
        if (!corners || outline.vertices.size() < 4 || outline.uv0.size() != outline.vertices.size() ||
            outline.uv1.size() != outline.vertices.size()) {
            Fail(i, "needs four corners in vertices, uv0 and uv1, equally many");
            continue;
        }
        if (const Value* opaque = BookData::Find(shape, "opaque_data"); opaque && opaque->Is(ValueKind::Bytes))
            outline.opaqueData = std::make_shared<std::vector<uint8_t>>(*opaque->AsBytes());
        out.push_back(std::move(outline));
    }
    return out;
}

// The outline is unrolled into one line of 2 * (1024 + 768) = 3584 units; pieces are set at equal
// steps along it and pushed outwards from the edge.
Jigsaw::AroundLayout Jigsaw::LayOutAround(int count, float padding) {
    AroundLayout layout;
    if (count <= 0) return layout;
    const float outline = 2.0f * (kOutlineWidth + kOutlineHeight);
    // Four pieces give a step of 896 and the capped size of 183.33; twenty give 179.2 for both.
    // Size never exceeds step, so neighbours on a side do not overlap. The 1000 limit matters only
    // for three pieces or fewer.
    layout.step = std::min(outline / static_cast<float>(count), 1000.0f);
    layout.size = std::min(layout.step, kMaxAroundSize);
    // Half a piece plus the scaled padding, so that the inner edge and not the centre meets the
    // outline: with padding 0, a side 0 piece of size 183.33 is centred at y = -384 - 91.67 =
    // -475.67.
    const float m = layout.size * 0.5f + padding * 0.1f / 0.0305f;
    const float w = kOutlineWidth, h = kOutlineHeight;
    std::vector<int> sides;
    for (int k = 0; k < count; ++k) {
        // Middle of the k-th step: four pieces lie at 448, 1344, 2240 and 3136, one in each of the
        // ranges ending at 1024, 1792, 2816 and 3584.
        const float g = layout.step * 0.5f + static_cast<float>(k) * layout.step;
        int side;
        Vector2 p;
        if (g < w) {
            side = 0;
            p = Vector2(g - w * 0.5f, -h * 0.5f - m);
        } else if (g < w + h) {
            side = 1;
            p = Vector2(w * 0.5f + m, g - (w + h * 0.5f));
        } else if (g < 2.0f * w + h) {
            side = 2;
            p = Vector2(g - (w * 1.5f + h), h * 0.5f + m);
        } else {
            side = 3;
            p = Vector2(-w * 0.5f - m, g - (2.0f * w + h * 1.5f));
        }
        layout.positions.push_back(p);
        sides.push_back(side);
    }
    // Each side's run of pieces is centred along its side.
    std::size_t first = 0;
    // k runs one past the end so that the last run is closed too. Twenty pieces put six on side 0,
    // at x from -422.4 to 473.6; d is -25.6 and they end up from -448 to 448.
    for (std::size_t k = 1; k <= sides.size(); ++k) {
        if (k < sides.size() && sides[k] == sides[first]) continue;
        const bool horizontal = sides[first] == 0 || sides[first] == 2;
        auto axis = [horizontal](Vector2& v) -> float& { return horizontal ? v.x : v.y; };
        const float d = -(axis(layout.positions[first]) + axis(layout.positions[k - 1])) * 0.5f;
        for (std::size_t j = first; j < k; ++j) axis(layout.positions[j]) += d;
        first = k;
    }
    return layout;
}

void Jigsaw::Create(Scene* scene, std::shared_ptr<Engine::Texture> picture, const MapPtr& data,
                    const std::vector<std::shared_ptr<Engine::Material>>& atlasMaterials,
                    std::function<void()> onCompleteFn) {
    DestroyPieces();
    const MapPtr sceneData = scene ? scene->data : nullptr;
    if (panelHorizontalLayout) panelHorizontalLayout->animate = false;
    onComplete = std::move(onCompleteFn);

    if (Engine::RawImage* picture_ = image.Get()) {
        picture_->SetTexture(picture);
        const bool white = BookData::String(sceneData, "background_mode") == "white";
        Engine::Shader* s = white ? whiteImageShader : defaultImageShader;
        picture_->SetMaterial(s ? std::make_shared<Engine::Material>(s) : nullptr);
        picture_->SetColor(Engine::Color(1.0f, 1.0f, 1.0f, BookData::Float(sceneData, "background_opacity", 0.25f)));
    }

    placeAround = BookData::Bool(sceneData, "place_around", false);
    const Vector3 at = placeAround ? Vector3(0.0f, 0.0f, 0.0f) : Vector3(0.0f, kBoardRaise, 0.0f);
    if (image) image->transform()->SetLocalPosition(at);
    if (board) board->SetLocalPosition(at);
    if (panelScrollRect) panelScrollRect->gameObject()->SetActive(!placeAround);

    Engine::RectTransform* parent = placeAround ? board.Get() : panelContent.Get();
    if (!parent) return;
    const std::vector<PieceOutline> outlines = ReadPieces(data);
    if (outlines.empty()) {
        Engine::Log::Error("Jigsaw: the template has no pieces; the game cannot be won");
        return;
    }
    const int layer = gameObject()->layer();
    for (std::size_t i = 0; i < outlines.size(); ++i) {
        const PieceOutline& outline = outlines[i];
        Engine::GameObject* go = Engine::GameObject::Create<Engine::RectTransform>("piece", parent);
        go->SetLayer(layer);
        go->transform()->SetLocalScale(Vector3(1.0f, 1.0f, 1.0f));
        go->transform()->SetLocalPosition(Vector3());
        auto* piece = go->AddComponent<Piece>();
        // An atlas number with no material still makes a piece, with a null material, and it has
        // to be placed like the others for the win.
        const bool hasMaterial = outline.atlas >= 0 && static_cast<std::size_t>(outline.atlas) < atlasMaterials.size();
        piece->SetMaterial(hasMaterial ? atlasMaterials[static_cast<std::size_t>(outline.atlas)] : nullptr);
        piece->jigsaw = this;
        piece->x = outline.x;
        piece->y = outline.y;
        piece->width = outline.width;
        piece->height = outline.height;
        piece->vertices = outline.vertices;
        piece->uv1 = outline.uv1;
        piece->opaqueData = outline.opaqueData;
        piece->uv0 = outline.uv0;
        piece->SetVerticesDirty();
        auto* element = go->AddComponent<Engine::LayoutElement>();
        // PanelPreferredWidth counts this same width for each piece; the two must change together.
        element->SetMinWidth(kPieceMinSize);
        element->SetMinHeight(kPieceMinSize);
        piece->SetOnPanel(!placeAround);
        pieces.push_back(piece);
    }

    // The panel shows the pieces shuffled.
    std::vector<Engine::Ref<Piece>> order = pieces;
    // A copy is shuffled, so pieces itself keeps template order in panel mode.
    std::shuffle(order.begin(), order.end(), Generator());
    for (std::size_t k = 0; k < order.size(); ++k) order[k]->transform()->SetSiblingIndex(static_cast<int>(k));

    if (placeAround) LayOutPiecesAround(BookData::Float(sceneData, "padding", 0.0f));
}

void Jigsaw::LayOutPiecesAround(float padding) {
    // Here the list itself is shuffled, so that pieces[k] takes positions[k]; the win check does
    // not depend on the order.
    std::shuffle(pieces.begin(), pieces.end(), Generator());
    const AroundLayout layout = LayOutAround(static_cast<int>(pieces.size()), padding);
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        Engine::RectTransform* rt = pieces[k]->rectTransform();
        rt->SetAnchors(Vector2(0.5f, 0.5f), Vector2(0.5f, 0.5f));
        rt->SetSizeDelta(Vector2(layout.size, layout.size));
        rt->gameObject()->SetName(std::to_string(k));
        rt->SetLocalPosition(Vector3(layout.positions[k].x, layout.positions[k].y, 0.0f));
    }
}

void Jigsaw::CheckCompletion() {
    if (pieces.empty()) return;
    for (const auto& p : pieces)
        if (!p || !p->placed) return;
    // Once per game: two last snaps ending in one frame must not win twice.
    std::function<void()> done = std::move(onComplete);
    // A moved-from std::function may still hold a target, hence the explicit clear. The callback
    // runs from a local, so it may switch the board off or start a game that sets onComplete anew.
    onComplete = nullptr;
    if (done) done();
}

void Jigsaw::SetSortingOrder(int32_t sortingOrder) {
    if (jigsawCanvas) jigsawCanvas->SetSortingOrder(sortingOrder);
}

void Jigsaw::SetLayerOrder(bool top, int32_t sortingOrder) {
    if (!top) {
        if (imageCanvas) imageCanvas->SetSortingOrder(sortingOrder);
        return;
    }
    if (panelCanvas) panelCanvas->SetSortingOrder(sortingOrder);
    if (boardCanvas) boardCanvas->SetSortingOrder(sortingOrder);
}

float Jigsaw::PanelPreferredWidth() const {
    Engine::RectTransform* content = panelContent.Get();
    if (!content) return 0.0f;
    int shown = 0;
    for (int i = 0; i < content->childCount(); ++i)
        if (content->GetChild(i)->gameObject()->activeSelf()) ++shown;
    float width = 0.0f;
    float spacing = 0.0f;
    if (AnimatedHorizontalLayoutGroup* layout = panelHorizontalLayout.Get()) {
        width = static_cast<float>(layout->padding().horizontal());
        spacing = layout->spacing();
    }
    // Three pieces with spacing 10 and 20 of padding in total need 20 + 3 * 160 + 2 * 10 = 520.
    // The test keeps an empty row from subtracting a gap.
    if (shown > 0) width += static_cast<float>(shown) * kPieceMinSize + static_cast<float>(shown - 1) * spacing;
    return width;
}

// Undoes the narrowing of the last showing and lets LateUpdate narrow the view again, once at most
// and only until the quarter-second timer fires.
void Jigsaw::OnEnable() {
    if (panelView) panelView->SetSizeWithCurrentAnchors(Engine::RectTransform::Axis::Horizontal, kPanelViewWidth);
    if (panelContent) panelContent->SetSizeDelta(Vector2(0.0f, kPanelHeight));
    if (panelScrollRect) panelScrollRect->SetHorizontalNormalizedPosition(0.0f);
    sizeUpdated = false;
    Engine::Ref<Jigsaw> self(this);
    if (sizeTimer_) sizeTimer_->Stop();
    sizeTimer_ = Tween::Delay(0.25f, [self] {
                     if (Jigsaw* j = self.Get()) j->sizeUpdated = true;
                 })->Start();
}

void Jigsaw::LateUpdate() {
    Engine::RectTransform* content = panelContent.Get();
    Engine::RectTransform* view = panelView.Get();
    if (!content || !view) return;
    // The content is as wide as its row of pieces (it stretches with the view, so its size
    // delta is what it needs beyond the view).
    const float viewWidth = view->rect().width;
    content->SetSizeDelta(Vector2(PanelPreferredWidth() - viewWidth, content->sizeDelta().y));
    // From here on the view keeps its width, while the content goes on following the row.
    if (sizeUpdated) return;
    const float spare = content->sizeDelta().x;
    // Five pieces without padding or spacing need 800, so spare is 800 - 1694 = -894 and the view
    // shrinks to 800. Ten need 1600; -94 is within the margin and the view stays.
    if (spare < -100.0f) {
        view->SetSizeWithCurrentAnchors(Engine::RectTransform::Axis::Horizontal, viewWidth + spare);
        content->SetSizeDelta(Vector2(0.0f, content->sizeDelta().y));
        sizeUpdated = true;
    }
}

void Jigsaw::OnDisable() {
    if (sizeTimer_) sizeTimer_->Stop();
    sizeTimer_.reset();
    DestroyPieces();
}

void Jigsaw::DestroyPieces() {
    for (Engine::RectTransform* holder : {board.Get(), panelContent.Get()}) {
        if (!holder) continue;
        std::vector<Engine::GameObject*> children;
        // Collected first, because unparenting a child changes the list being walked. Everything
        // under the two holders goes, not just what pieces lists.
        for (int i = 0; i < holder->childCount(); ++i) children.push_back(holder->GetChild(i)->gameObject());
        for (Engine::GameObject* child : children) {
            // Out of the layout and the win check at once; the object itself goes at the end of
            // the frame.
            child->SetActive(false);
            child->transform()->SetParent(nullptr, false);
            Engine::Object::Destroy(child);
        }
    }
    pieces.clear();
}

}  // namespace ZozuVeradi::Popups::Jigsaw
