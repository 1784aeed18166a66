/*
 * Draws a jigsaw piece as one textured quad and carries it through a drag. A piece starts on the
 * panel, where sideways movement is passed up to the scroll view and upward movement lifts it onto
 * the board; with the board's placeAround set, it grows where it lies instead. On release it snaps
 * to its target, returns to the panel row or glides to a resting place. The drag handlers share
 * the flags onPanel, dragging, picked and placed, and the animations run as tweens keyed by the
 * piece or its rect, which OnDisable stops.
 */
#include "minigames/jigsaw/Piece.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/math/Color32.h"
#include "engine/render/Material.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"
#include "foundation/tween/Tween.h"
#include "foundation/widgets/AnimatedLayoutGroup.h"
#include "foundation/widgets/CustomScrollRect.h"
#include "minigames/jigsaw/Jigsaw.h"
#include "player/audio/AudioManager.h"

namespace ZozuVeradi::Popups::Jigsaw {

namespace {

using Engine::RectTransform;
using Engine::Vector2;
using Engine::Vector3;

// Tag of the glide after a missed drop. OnBeginDrag looks for it and refuses the piece while it is
// still moving.
const char* const kMoveBack = "move-back";

Vector2 SizeOf(const RectTransform* rt) { return Vector2(rt->rect().width, rt->rect().height); }

void SetSize(RectTransform* rt, const Vector2& size) {
    rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, size.x);
    rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, size.y);
}

}  // namespace

// The test is a square, not a circle, and its edge is excluded: with x = 100, a drop at 191 is
// near enough on that axis and one at 192 is not.
bool Piece::Snaps(const Vector2& p) const {
    return std::fabs(p.x - static_cast<float>(x)) < kSnapDistance && std::fabs(p.y - static_cast<float>(y)) < kSnapDistance;
}

std::shared_ptr<Engine::Texture> Piece::mainTexture() const {
    if (hasCustomMaterial()) return material()->mainTexture();
    return Graphic::mainTexture();
}

void Piece::OnPopulateMesh(Engine::VertexHelper& vh) {
    vh.Clear();
    // The board refuses pieces that could not be drawn; a piece filled in by hand may still
    // lack them.
    if (width <= 0 || height <= 0 || vertices.size() < 4 || uv0.size() < 4 || uv1.size() < 4) return;
    const Engine::Rect r = GetPixelAdjustedRect();
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    // Fits the piece into the rect with its proportions kept. A 200 x 100 piece in a 100 x 100
    // rect gets fitH = 50 and fitW = 100, so both scales are 50, and a vertex at 1.0 lands 50
    // units from the origin. At full size the scale is 100.
    const float fitH = std::min(r.height, r.width * h / w);
    const float fitW = std::min(r.width, fitH * w / h);
    const float sx = 100.0f * fitW / w, sy = 100.0f * fitH / h;
    const Engine::Color32 tint(color());
    for (std::size_t i = 0; i < 4; ++i)
        vh.AddVert(Vector3(vertices[i].x * sx, vertices[i].y * sy, 0.0f), tint, uv0[i], uv1[i]);
    // Both triangles share the diagonal from 0 to 2, so the four vertices have to go round the
    // quad in order.
    vh.AddTriangle(0, 2, 1);
    vh.AddTriangle(0, 3, 2);
}

void Piece::OnDisable() {
    Graphic::OnDisable();
    // GrowTo and the shrinking run under the piece's key, moves and scaling under the rect's key,
    // so both have to be stopped.
    Tween::Stop(Tween::Key(this));
    Tween::Stop(Tween::Key(rectTransform()));
    for (Engine::Ref<Engine::AudioSource>* slot : {&matchAudioSource, &pickAudioSource, &rotationAudioSource}) {
        if (Engine::AudioSource* s = slot->Get()) Engine::Object::Destroy(s);
        *slot = nullptr;
    }
}

// Starts at the parent, so the piece never calls itself, and goes on to the root without stopping
// at the first handler. Disabled behaviours are skipped. The route depends on the current parent,
// so a piece about to leave the panel must send its End before it is reparented.
void Piece::PassToAncestors(Engine::PointerEventData& e, Kind kind) {
    for (Engine::Transform* t = transform()->parent(); t; t = t->parent()) {
        Engine::GameObject* go = t->gameObject();
        for (std::size_t i = 0; i < go->componentCount(); ++i) {
            Engine::Component* c = go->componentAt(i);
            auto* b = dynamic_cast<Engine::Behaviour*>(c);
            if (b && !b->isActiveAndEnabled()) continue;
            switch (kind) {
                case Kind::Begin:
                    if (auto* h = dynamic_cast<Engine::IBeginDragHandler*>(c)) h->OnBeginDrag(e);
                    break;
                case Kind::Drag:
                    if (auto* h = dynamic_cast<Engine::IDragHandler*>(c)) h->OnDrag(e);
                    break;
                case Kind::End:
                    if (auto* h = dynamic_cast<Engine::IEndDragHandler*>(c)) h->OnEndDrag(e);
                    break;
            }
        }
    }
}

// The result is in the space of the current parent; points taken before and after a SetParent must
// not be mixed.
Vector2 Piece::ToParent(const Vector2& screen, Engine::PointerEventData& e) const {
    Vector2 local;
    auto* parent = dynamic_cast<RectTransform*>(transform()->parent());
    if (parent) Engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(parent, screen, e.pressEventCamera(), local);
    return local;
}

void Piece::PlaySound(const std::shared_ptr<Engine::AudioClip>& clip, Engine::Ref<Engine::AudioSource>& slot) {
    Jigsaw* board = jigsaw.Get();
    if (!clip || !board) return;
    // Each slot holds one source, so a new sound cuts off the previous one of its kind. The slot
    // stays empty when there is no audio manager.
    if (Engine::AudioSource* old = slot.Get()) Engine::Object::Destroy(old);
    slot = nullptr;
    if (AudioManager* audio = AudioManager::Of(board->player.Get())) slot = audio->PlaySoundShot(clip, 1.0f);
}

void Piece::GrowTo(const Vector2& size) {
    // Growth starts from sizeOnPanel, not from the current size, so callers store that first. From
    // 100 to 300, a tween value of 0.5 gives 200.
    const Vector2 from(sizeOnPanel.x, sizeOnPanel.y);
    Engine::Ref<Piece> self(this);
    Tween::Value(0.2f)
        ->Target(this)
        .OnUpdate([self, from, size](float v) {
            Piece* p = self.Get();
            if (!p) return;
            const float t = std::clamp(v, 0.0f, 1.0f);
            SetSize(p->rectTransform(), from + (size - from) * t);
        })
        .Start();
}

void Piece::OnBeginDrag(Engine::PointerEventData& e) {
    RectTransform* rt = rectTransform();
    if (placed || Tween::IsRunning(Tween::Key(rt), kMoveBack)) return;
    initialPosition = rt->anchoredPosition();
    dragPick = true;
    // Set only once the drag is accepted. OnDrag and OnEndDrag test it, so a drag refused above
    // stays without effect to its end.
    dragging = true;
    if (onPanel)
        PassToAncestors(e, Kind::Begin);
    else
        rt->SetAsLastSibling();
    Jigsaw* board = jigsaw.Get();
    if (board && board->panelHorizontalLayout) board->panelHorizontalLayout->animate = true;
    Tween::Stop(Tween::Key(rt), kMoveBack);
    if (board) PlaySound(board->pickAudio, pickAudioSource);
}

void Piece::OnDrag(Engine::PointerEventData& e) {
    if (placed || !dragging) return;
    RectTransform* rt = rectTransform();
    Jigsaw* board = jigsaw.Get();
    Vector2 cur = ToParent(e.position, e);
    Vector2 press = ToParent(e.pressPosition, e);
    if (onPanel) {
        const float dx = std::fabs(cur.x - press.x), dy = cur.y - press.y;
        // A clearly sideways drag gives up lifting for the rest of the gesture: 60 across and 40
        // up only scrolls from then on. With 30 across and 12 up the piece is lifted.
        if (dx > 50.0f && dx > std::fabs(dy)) {
            dragPick = false;
        } else if (dy > 10.0f && dragPick && board && board->board) {
            onPanel = false;
            // The scroll view gets its End while it is still an ancestor; after SetParent the walk
            // would no longer reach it.
            PassToAncestors(e, Kind::End);
            rt->SetParent(board->board.Get(), true);
            // The start position is taken again because the anchored position now refers to the
            // board.
            initialPosition = rt->anchoredPosition();
            const Vector2 size = SizeOf(rt);
            sizeOnPanel = Vector3(size.x, size.y, 0.0f);
            const Vector3 scale = board->board->localScale();
            GrowTo(Vector2(scale.x * static_cast<float>(width), scale.y * static_cast<float>(height)));
            // The finger's way so far counts in the board's space from now on.
            cur = ToParent(e.position, e);
            press = ToParent(e.pressPosition, e);
        }
    }
    if (!onPanel) {
        // The first drag event in this mode only records position and size and starts the growth;
        // later ones move the piece. OnEndDrag clears picked, so each drag records afresh.
        if (!picked && board && board->placeAround) {
            picked = true;
            PassToAncestors(e, Kind::End);
            initialPosition = rt->anchoredPosition();
            const Vector2 size = SizeOf(rt);
            sizeOnPanel = Vector3(size.x, size.y, 0.0f);
            GrowTo(Vector2(static_cast<float>(width), static_cast<float>(height)));
        } else {
            // Adding the finger's way to the start position keeps the grabbed point under the
            // finger.
            rt->SetAnchoredPosition(initialPosition + (cur - press));
        }
    }
    if (onPanel) PassToAncestors(e, Kind::Drag);
}

void Piece::ScrollGapAway() {
    Jigsaw* board = jigsaw.Get();
    Widgets::CustomScrollRect* scroll = board ? board->panelScrollRect.Get() : nullptr;
    if (!scroll || !scroll->isActiveAndEnabled()) return;
    const float a = scroll->GetAnchoredPosition().x;
    // With a scroll position of -300, end is 2220. A row 2000 wide falls short of it and is
    // scrolled by 220; a row 2500 wide stays as it is.
    const float end = 1920.0f - a;
    const float preferred = board->PanelPreferredWidth();
    if (preferred < end) scroll->AddScroll(end - preferred, 0.0f);
}

// Runs after a snap and after a glide alike. For a snapped piece, placed is already set when the
// completion check looks at the board.
void Piece::Settle() {
    transform()->SetAsFirstSibling();
    if (Jigsaw* board = jigsaw.Get()) board->CheckCompletion();
}

// The caller has to make sure that the board and its panelContent exist; neither is checked here.
void Piece::BackToPanel() {
    Jigsaw* board = jigsaw.Get();
    RectTransform* rt = rectTransform();
    RectTransform* content = board->panelContent.Get();
    const float s = rt->rect().width;
    rt->SetParent(content, true);
    const Vector3 local = rt->localPosition();
    rt->SetAnchoredPosition(Vector2(local.x, local.y));
    SetSize(rt, Vector2(sizeOnPanel.x, sizeOnPanel.y));
    // The piece takes its panel size at once but is scaled up to look unchanged, then shrinks to
    // scale 1. Dropped 300 wide with a panel width of 100, it starts at scale 3.
    const float k = sizeOnPanel.x > 0.0f ? s / sizeOnPanel.x : 1.0f;
    rt->SetLocalScale(Vector3(k, k, 1.0f));

    // Back in the row next to the panel piece nearest to where it was let go.
    Piece* nearest = nullptr;
    float best = std::numeric_limits<float>::infinity();
    const float ax = rt->anchoredPosition().x;
    for (const auto& other : board->pieces) {
        Piece* p = other.Get();
        if (!p || p == this || !p->onPanel) continue;
        const float d = std::fabs(p->rectTransform()->anchoredPosition().x - ax);
        if (d < best) {
            best = d;
            nearest = p;
        }
    }
    int index = 0;
    if (nearest) {
        const int i = nearest->transform()->GetSiblingIndex();
        // With the nearest piece at index 2 and x = 400, a drop at 430 goes to index 3 and one at
        // 380 to index 2. Without any other panel piece the index stays 0.
        index = ax > nearest->rectTransform()->anchoredPosition().x ? i + 1 : i;
    }
    rt->SetSiblingIndex(index);
    onPanel = true;
    Tween::Scale(Tween::Key(rt), 0.2f)->To(1.0f, 1.0f, 1.0f).Start();
}

void Piece::OnEndDrag(Engine::PointerEventData& e) {
    if (placed || !dragging) return;
    dragging = false;
    picked = false;
    RectTransform* rt = rectTransform();
    // Never lifted: the scroll view's drag is ended and the piece eases back to the height of the
    // row.
    if (onPanel) {
        PassToAncestors(e, Kind::End);
        Tween::Move(Tween::Key(rt), 0.5f)->Anchored().ToY(kPanelRowY).Start();
        return;
    }
    Jigsaw* board = jigsaw.Get();
    if (!board) return;
    ScrollGapAway();

    // Changing the anchors would shift the piece, so its world position is saved and put back. The
    // tests below read the local position while the tweens move the anchored one; centred anchors
    // let the two agree.
    const Vector3 world = rt->position();
    rt->SetAnchors(Vector2(0.5f, 0.5f), Vector2(0.5f, 0.5f));
    rt->SetPosition(world);
    const Vector3 local = rt->localPosition();
    const Vector2 p(local.x, local.y);

    Engine::Ref<Piece> self(this);
    auto settle = [self] {
        if (Piece* piece = self.Get()) piece->Settle();
    };
    // Set before the movement ends, so the piece cannot be grabbed again on its way to the target.
    placed = Snaps(p);
    if (placed) {
        PlaySound(board->matchAudio, matchAudioSource);
        Tween::Move(Tween::Key(rt), 0.25f)
            ->Anchored()
            .To(static_cast<float>(x), static_cast<float>(y))
            .OnComplete(settle)
            .Start();
        return;
    }
    PlaySound(board->rotationAudio, rotationAudioSource);
    if (!board->placeAround && p.y < kPanelDropY && board->panelContent) {
        BackToPanel();
        return;
    }
    Vector2 to;
    // A missed piece goes back to where the drag began and shrinks to the size it had there.
    if (board->placeAround) {
        sizeOnPanel.z = 0.0f;
        const Vector2 from = SizeOf(rt);
        const Vector2 back(sizeOnPanel.x, sizeOnPanel.y);
        Engine::Ref<Piece> shrink(this);
        Tween::Value(0.2f)
            ->Target(this)
            .OnUpdate([shrink, from, back](float v) {
                if (Piece* piece = shrink.Get())
                    SetSize(piece->rectTransform(), from + (back - from) * std::clamp(v, 0.0f, 1.0f));
            })
            .Start();
        to = initialPosition;
    } else {
        // A drop at (700, -385) is still above the panel limit of -390 and comes to rest at (630,
        // -380).
        to = Vector2(std::clamp(p.x, -kBoardHalfWidth, kBoardHalfWidth), std::clamp(p.y, -kBoardHalfHeight, kBoardHalfHeight));
    }
    Tween::Move(Tween::Key(rt), 0.25f)->Anchored().To(to.x, to.y).Tags({kMoveBack}).OnComplete(settle).Start();
}

}  // namespace ZozuVeradi::Popups::Jigsaw
