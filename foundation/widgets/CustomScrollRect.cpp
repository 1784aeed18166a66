/*
 * Scrolls content by dragging, by inertia and elastic pull, and by tweens that page to a child or
 * a position. Drag events set the content position directly; LateUpdate then settles the content,
 * measures its speed, fades the scrollbars and reports changes. Tweened scrolls disable the
 * component while they run and restore it after the last one ends. Bounds are refreshed before
 * offsets are computed, since the overhang and child distances are derived from them. A view
 * inside another one can hand a whole drag to its parent.
 */
#include "foundation/widgets/CustomScrollRect.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/math/Mathf.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"
#include "foundation/tween/TweenValue.h"

using namespace Engine;

namespace Widgets {

namespace {
// Paging ignores a child already this close to its resting place.
constexpr float kPageThreshold = 128.0f;

float ZeroBelowOne(float v) { return std::fabs(v) < 1.0f ? 0.0f : v; }
}  // namespace

CustomScrollRect::CustomScrollRect(const CustomScrollRect& other)
    : ScrollRect(other),
      hideScrollBars_(other.hideScrollBars_),
      centerOnChild_(other.centerOnChild_),
      disableIfFits_(other.disableIfFits_) {
    SetHorizontalScrollbar(other.horizontalScrollbar_.Get());
    SetVerticalScrollbar(other.verticalScrollbar_.Get());
}

// The references are remapped in local copies, so the slots still hold the previous bars when the
// setters replace them.
void CustomScrollRect::RemapReferences(const CloneMap& map) {
    ScrollRect::RemapReferences(map);
    Ref<Scrollbar> h = horizontalScrollbar_, v = verticalScrollbar_;
    map.Remap(h);
    map.Remap(v);
    SetHorizontalScrollbar(h.Get());
    SetVerticalScrollbar(v.Get());
}

void CustomScrollRect::LinkScrollbar(Ref<Scrollbar>& slot, EventHandle& handle, Scrollbar* bar, int axis) {
    // The handle belongs to the old bar, so the listener is removed before the slot and handle are
    // overwritten.
    if (Scrollbar* old = slot.Get()) old->onValueChanged().Remove(handle);
    handle = 0;
    slot = bar;
    if (bar) {
        handle = bar->onValueChanged().Add(this, [this, axis](float v) { SetNormalizedPositionOnAxis(v, axis); });
    }
    UpdateScrollbars();
}

void CustomScrollRect::UpdateScrollbars() {
    if (!content()) return;
    const Vector3 cs = contentBounds().size(), vs = viewBounds().size();
    if (Scrollbar* bar = horizontalScrollbar_.Get()) {
        // The bar shows the visible share of the content, less the overhang: content 1000 wide in
        // a view of 400, pulled 100 past its edge, gives 0.3. Content without width gives a full
        // bar.
        bar->SetSize(cs.x > 0.0f ? std::clamp((vs.x - std::fabs(CalculateOffset(Vector2::zero).x)) / cs.x, 0.0f, 1.0f) : 1.0f);
        // Setting the value silently keeps the bar's listener from scrolling the content in
        // response.
        bar->SetValueWithoutNotify(horizontalNormalizedPosition());
    }
    if (Scrollbar* bar = verticalScrollbar_.Get()) {
        bar->SetSize(cs.y > 0.0f ? std::clamp((vs.y - std::fabs(CalculateOffset(Vector2::zero).y)) / cs.y, 0.0f, 1.0f) : 1.0f);
        bar->SetValueWithoutNotify(verticalNormalizedPosition());
    }
}

bool CustomScrollRect::IsActive() const { return isActiveAndEnabled() && content() != nullptr; }

bool CustomScrollRect::TakesPart(int axis) const {
    return axis == 0 ? horizontal() && horizontalEnabled_ : vertical() && verticalEnabled_;
}

Vector2 CustomScrollRect::GetAnchoredPosition() const {
    RectTransform* c = content();
    return c ? c->anchoredPosition() : Vector2::zero;
}

// With disableIfFits_ an axis scrolls only while the content is larger than the view: 300 in 400
// turns it off, and equal sizes do too.
void CustomScrollRect::RefreshBounds() {
    UpdateBounds();
    if (disableIfFits_) {
        const Vector3 cs = contentBounds().size(), vs = viewBounds().size();
        verticalEnabled_ = vertical() && cs.y > vs.y;
        horizontalEnabled_ = horizontal() && cs.x > vs.x;
        // When bars are hidden at rest, LateUpdate decides their visibility by movement instead.
        if (!hideScrollBars_) SetScrollBarsVisible(horizontalEnabled_ || verticalEnabled_);
    } else {
        verticalEnabled_ = horizontalEnabled_ = true;
    }
}

namespace {
Graphic* HandleGraphic(Scrollbar* bar) {
    RectTransform* handle = bar ? bar->handleRect() : nullptr;
    return handle ? handle->gameObject()->GetComponent<Graphic>() : nullptr;
}

void FadeHandle(Scrollbar* bar, float alpha, float time) {
    Graphic* g = HandleGraphic(bar);
    if (!g) return;
    // An earlier fade on this graphic must end first, or the two would write different alphas.
    Tween::Stop(g);
    if (time <= 0.0f) {
        Color c = g->color();
        c.a = alpha;
        g->SetColor(c);
        return;
    }
    const float from = g->color().a;
    Ref<Graphic> ref(g);
    auto fade = Tween::Value(time);
    fade->From(from).To(alpha).RealTime().Target(g);
    // The colour is read anew at each step, so only alpha is overwritten and a tint changed during
    // the fade survives. The Ref lets the step do nothing once the graphic is gone.
    fade->OnUpdate([ref](float a) {
        if (Graphic* gr = ref.Get()) {
            Color c = gr->color();
            c.a = a;
            gr->SetColor(c);
        }
    });
    fade->Start();
}
}  // namespace

void CustomScrollRect::SetScrollBarsVisible(bool visible) {
    // LateUpdate may ask for the same state again and again; returning here keeps a running fade
    // from restarting.
    if (visible == scrollbarsVisible_) return;
    scrollbarsVisible_ = visible;
    const float alpha = visible ? 1.0f : 0.0f, time = visible ? 0.05f : 0.1f;
    FadeHandle(verticalScrollbar_.Get(), alpha, time);
    FadeHandle(horizontalScrollbar_.Get(), alpha, time);
}

// An axis that takes no part keeps its present position. Bounds are refreshed only after a real
// move, so later offset calculations see the new place.
void CustomScrollRect::SetContentAnchoredPosition(const Vector2& position) {
    RectTransform* c = content();
    if (!c) return;
    Vector2 p = position;
    const Vector2 now = c->anchoredPosition();
    if (!TakesPart(0)) p.x = now.x;
    if (!TakesPart(1)) p.y = now.y;
    if ((p - now).sqrMagnitude() > 1e-10f) {
        c->SetAnchoredPosition(p);
        RefreshBounds();
    }
}

// The signed distance the content has to move along x. With content starting at -300 and a child
// at local x 500, the result is -200, and callers add it to the anchored position.
float CustomScrollRect::ChildOffset(Transform* child) const {
    return -child->localPosition().x - contentBounds().min().x;
}

// Picks the active child with the smallest offset, looking only in the direction of travel when
// the content moves. For offsets -200, 40 and 280, a view at rest picks 40 and one moving at -50
// picks -200. With no candidate the result is -1 and the offset 0.
int CustomScrollRect::NearestChild(int first, int last, float* offset) const {
    RectTransform* c = content();
    if (!c) return -1;
    const float vx = velocity_.x;
    int best = -1;
    float bestD = 0.0f;
    for (int i = std::max(first, 0); i <= last && i < c->childCount(); ++i) {
        Transform* child = c->GetChild(i);
        if (!child || !child->gameObject()->activeSelf()) continue;
        const float d = ChildOffset(child);
        const bool candidate = vx == 0.0f || (vx > 1.0f && d > 0.0f) || (vx < -1.0f && d < 0.0f);
        if (!candidate) continue;
        if (best < 0 || std::fabs(d) < std::fabs(bestD)) {
            best = i;
            bestD = d;
        }
    }
    if (offset) *offset = bestD;
    return best;
}

// Gives the correction that brings the content to rest. With centring on, the nearest child's
// offset replaces the horizontal overhang, and the event is raised on each call that finds a
// child, not only when the child changes.
Vector2 CustomScrollRect::CalculateChildOffset() {
    Vector2 offset = CalculateOffset(Vector2::zero);
    offset.x = ZeroBelowOne(offset.x);
    offset.y = ZeroBelowOne(offset.y);
    if (centerOnChild_ && content() && horizontal()) {
        float d = 0.0f;
        const int index = NearestChild(0, content()->childCount() - 1, &d);
        if (index >= 0) {
            offset.x = d;
            onCenterOnChild_.Raise(index);
        }
    }
    return offset;
}

void CustomScrollRect::OnEnable() {
    ScrollRect::OnEnable();
    parentScroll_ = nullptr;
    // The search starts at the parent so the view cannot find itself, and ends at the nearest
    // scroll view above.
    for (Transform* t = transform() ? transform()->parent() : nullptr; t; t = t->parent()) {
        if (auto* s = t->gameObject()->GetComponent<CustomScrollRect>()) {
            parentScroll_ = s;
            break;
        }
    }
    if (hideScrollBars_) {
        // A time of zero sets alpha at once, so hidden bars do not flash when the view is enabled.
        FadeHandle(verticalScrollbar_.Get(), 0.0f, 0.0f);
        FadeHandle(horizontalScrollbar_.Get(), 0.0f, 0.0f);
        scrollbarsVisible_ = false;
    } else {
        scrollbarsVisible_ = true;
    }
    RefreshBounds();
}

void CustomScrollRect::OnDisable() { ScrollRect::OnDisable(); }

void CustomScrollRect::OnInitializePotentialDrag(PointerEventData& e) {
    // The drag's direction is not known yet, so the parent is prepared too and both views stop
    // moving.
    if (CustomScrollRect* parent = parentScroll_.Get()) parent->OnInitializePotentialDrag(e);
    velocity_ = Vector2::zero;
}

void CustomScrollRect::OnBeginDrag(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left || dragging_) return;
    CustomScrollRect* parent = parentScroll_.Get();
    useParent_ = false;
    if (!IsActive()) {
        if (parent) {
            useParent_ = true;
            parent->OnBeginDrag(e);
        }
        return;
    }
    if (parent) {
        const float dx = std::fabs(e.delta.x), dy = std::fabs(e.delta.y);
        // The choice is made once and holds for the rest of the drag. A view scrolling only
        // horizontally passes a delta of (2, 9) to its parent and keeps (9, 2); equal amounts go
        // to the parent.
        useParent_ = (TakesPart(0) && dy >= dx) || (TakesPart(1) && dy < dx);
        if (useParent_) {
            parent->OnBeginDrag(e);
            return;
        }
    }
    RefreshBounds();
    pointerStartLocalCursor_ = Vector2::zero;
    RectTransformUtility::ScreenPointToLocalPointInRectangle(viewRect(), e.position, e.pressEventCamera(),
                                                            pointerStartLocalCursor_);
    // Pointer and content positions are saved together, because OnDrag measures the whole movement
    // from this pair instead of adding up small deltas.
    contentStartPosition_ = content()->anchoredPosition();
    dragging_ = true;
    Vector2 press;
    if (RectTransformUtility::ScreenPointToLocalPointInRectangle(content(), e.pressPosition, e.pressEventCamera(), press))
        localPressPosition_ = press;
    onScrollStart_.Raise();
}

void CustomScrollRect::OnDrag(PointerEventData& e) {
    if (useParent_) {
        if (CustomScrollRect* parent = parentScroll_.Get()) parent->OnDrag(e);
        return;
    }
    if (!dragging_ || e.button != PointerEventData::InputButton::Left || !IsActive()) return;
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(viewRect(), e.position, e.pressEventCamera(), local))
        return;
    RefreshBounds();
    Vector2 position = contentStartPosition_ + (local - pointerStartLocalCursor_);
    const Vector2 offset = CalculateOffset(position - content()->anchoredPosition());
    // The full correction puts the content back at its edge; elastic movement then takes part of
    // it away, which lets the content be pulled beyond.
    position += offset;
    if (movementType() == MovementType::Elastic) {
        if (offset.x != 0.0f) position.x -= RubberDelta(offset.x, viewBounds().size().x);
        if (offset.y != 0.0f) position.y -= RubberDelta(offset.y, viewBounds().size().y);
    }
    SetContentAnchoredPosition(position);
}

void CustomScrollRect::OnEndDrag(PointerEventData& e) {
    if (useParent_) {
        if (CustomScrollRect* parent = parentScroll_.Get()) parent->OnEndDrag(e);
        return;
    }
    if (e.button != PointerEventData::InputButton::Left) return;
    dragging_ = false;
    onScrollEnd_.Raise();
}

void CustomScrollRect::LateUpdate() {
    RectTransform* c = content();
    if (!c) return;
    RefreshBounds();
    const float dt = Time::unscaledDeltaTime();
    const Vector2 offset = CalculateChildOffset();
    // Settling waits until the drag ends, and a frame without elapsed time is skipped.
    if (!dragging_ && (offset != Vector2::zero || velocity_ != Vector2::zero) && dt > 0.0f) {
        Vector2 position = c->anchoredPosition();
        for (int axis = 0; axis < 2; ++axis) {
            if (movementType() == MovementType::Elastic && offset[axis] != 0.0f) {
                // The last two units are covered in one step with the speed cleared, so the spring
                // comes to a definite end.
                if (std::fabs(offset[axis]) <= 2.0f) {
                    position[axis] += offset[axis];
                    velocity_[axis] = 0.0f;
                    continue;
                }
                float speed = velocity_[axis];
                const float cur = c->anchoredPosition()[axis];
                // The speed goes in and comes back updated, so the spring carries on from it in
                // the next frame.
                position[axis] = Mathf::SmoothDamp(cur, cur + offset[axis], speed, elasticity(), dt,
                                                   std::numeric_limits<float>::infinity());
                velocity_[axis] = speed;
            } else if (inertia()) {
                // Raising the rate to the elapsed time makes the slowing independent of frame
                // rate: at 0.25, two half-second frames each halve the speed, as one full second
                // would quarter it.
                velocity_[axis] *= std::pow(decelerationRate(), dt);
                if (std::fabs(velocity_[axis]) < 1.0f) velocity_[axis] = 0.0f;
                position[axis] += velocity_[axis] * dt;
            } else {
                velocity_[axis] = 0.0f;
            }
        }
        // Overshoot is removed before the position is written, so clamped content does not show
        // past its edge.
        if (movementType() == MovementType::Clamped) position += CalculateOffset(position - c->anchoredPosition());
        SetContentAnchoredPosition(position);
    }
    if (dragging_ && inertia() && dt > 0.0f) {
        // This needs the previous frame's lastPosition_, so it comes before the update below. At
        // 0.02 seconds the speed moves 40 percent towards the observed one, and from 0.05 seconds
        // it takes it over fully.
        const Vector2 observed = (c->anchoredPosition() - lastPosition_) / dt;
        velocity_ += (observed - velocity_) * std::clamp(20.0f * dt, 0.0f, 1.0f);
    }
    if (hideScrollBars_ && (horizontalScrollbar_ || verticalScrollbar_)) {
        // The squared speed is compared, so 9 stands for a speed of 3.
        const bool moving = dragging_ || velocity_.sqrMagnitude() > 9.0f;
        SetScrollBarsVisible(moving && movementType() != MovementType::Clamped);
    }
    if (viewBounds() != lastViewBounds_ || contentBounds() != lastContentBounds_ || c->anchoredPosition() != lastPosition_) {
        lastPosition_ = c->anchoredPosition();
        lastViewBounds_ = viewBounds();
        lastContentBounds_ = contentBounds();
        UpdateScrollbars();
        onValueChanged().Raise(normalizedPosition());
    }
}

void CustomScrollRect::ScrollStarted() {
    // Scrolls may overlap. Only the first saves the enabled state, since a second would save the
    // disabled state set by the first; the last to finish restores it.
    if (scrollsRunning_++ == 0) enabledBeforeScroll_ = enabled();
    velocity_ = Vector2::zero;
    // A disabled view fails IsActive, so no new drag can begin during the scroll.
    SetEnabled(false);
    onScrollStart_.Raise();
}

void CustomScrollRect::ScrollFinished() {
    if (scrollsRunning_ > 0 && --scrollsRunning_ == 0) SetEnabled(enabledBeforeScroll_);
}

// The tween runs from 0 to 1 and each step blends between the saved start and the target. Clamping
// keeps an ease that overshoots from leaving that range.
std::shared_ptr<Tween::Base> CustomScrollRect::AnimateTo(const Vector2& target, float time, Tween::EaseType ease,
                                                         bool endFirst) {
    const Vector2 from = GetAnchoredPosition();
    ScrollStarted();
    auto tween = Tween::Value(time);
    tween->From(0.0f).To(1.0f).Ease(ease).Target(this);
    // The view may be destroyed while its scroll runs.
    Ref<CustomScrollRect> self(this);
    tween->OnUpdate([self, from, target](float v) {
        CustomScrollRect* me = self.Get();
        if (!me) return;
        me->StepScroll(Vector2::Lerp(from, target, std::clamp(v, 0.0f, 1.0f)));
    });
    // A raw pointer is enough to identify the tween later, and a shared one held in its own
    // callback would keep it alive.
    Tween::Base* raw = tween.get();
    tween->OnFinal([self, raw, endFirst] {
        if (CustomScrollRect* me = self.Get()) me->EndScroll(raw, endFirst);
    });
    tween->Start();
    return tween;
}

void CustomScrollRect::StepScroll(const Vector2& position) {
    RectTransform* c = content();
    if (!c) return;
    c->SetAnchoredPosition(position);
    RefreshBounds();
    UpdateScrollbars();
    // Called only for its centring event; the offset is not applied during a tweened scroll.
    CalculateChildOffset();
}

void CustomScrollRect::EndScroll(const Tween::Base* tween, bool endFirst) {
    // A later ScrollTo may have filled the slot already, so only the tween's own entry is cleared.
    if (scrollTween_.get() == tween) scrollTween_.reset();
    // With endFirst the listeners run before this scroll gives up its hold on the view; otherwise
    // they run after the enabled state has been restored, if no other scroll remains.
    if (endFirst) onScrollEnd_.Raise();
    ScrollFinished();
    if (!endFirst) onScrollEnd_.Raise();
}

std::shared_ptr<Tween::Base> CustomScrollRect::ScrollTo(float x, float y, float time) {
    if (scrollTween_) {
        // The slot is emptied before Stop, so code run by stopping does not find the old tween
        // there; the local pointer keeps it alive meanwhile.
        auto running = std::move(scrollTween_);
        scrollTween_.reset();
        running->Stop();
    }
    onScrollTo_.Raise(Vector2(x, y));
    auto tween = AnimateTo({x, y}, time, Tween::EaseType::easeOutExpo, false);
    // A tween that is already over, as a very short one may be, is not kept as the running scroll.
    if (!tween->stop) scrollTween_ = tween;
    return tween;
}

// The tween is not stored in scrollTween_, so a following ScrollTo does not stop it.
std::shared_ptr<Tween::Base> CustomScrollRect::AddScroll(float x, float y) {
    return AnimateTo(GetAnchoredPosition() + Vector2(x, y), 0.25f, Tween::EaseType::easeInOutQuad, true);
}

bool CustomScrollRect::ScrollNext() {
    RectTransform* c = content();
    if (!centerOnChild_ || !c || !horizontal()) return false;
    RefreshBounds();
    // The last child is left out so that winner + 1 exists; with one child the range is empty and
    // nothing scrolls.
    const int winner = NearestChild(0, c->childCount() - 2, nullptr);
    if (winner < 0) return false;
    const float d = ChildOffset(c->GetChild(winner + 1));
    if (std::fabs(d) <= kPageThreshold) return false;
    const Vector2 now = GetAnchoredPosition();
    // From x -100 with a child offset of -300, the content travels to -400 in one second, while y
    // is corrected for any overhang.
    ScrollTo(now.x + d, now.y + ZeroBelowOne(CalculateOffset(Vector2::zero).y), 1.0f);
    return true;
}

bool CustomScrollRect::ScrollPrevious() {
    RectTransform* c = content();
    if (!centerOnChild_ || !c || !horizontal()) return false;
    RefreshBounds();
    // Starting at 1 guarantees a child before the winner.
    const int winner = NearestChild(1, c->childCount() - 1, nullptr);
    if (winner < 1) return false;
    const float d = ChildOffset(c->GetChild(winner - 1));
    if (std::fabs(d) <= kPageThreshold) return false;
    const Vector2 now = GetAnchoredPosition();
    ScrollTo(now.x + d, now.y + ZeroBelowOne(CalculateOffset(Vector2::zero).y), 1.0f);
    return true;
}

bool CustomScrollRect::ScrollTo(int index) {
    RectTransform* c = content();
    if (!centerOnChild_ || !c || !horizontal() || index < 0 || index >= c->childCount()) return false;
    RefreshBounds();
    const float d = ChildOffset(c->GetChild(index));
    if (std::fabs(d) <= kPageThreshold) return false;
    const Vector2 now = GetAnchoredPosition();
    // Jumps with a duration of zero and leaves y as it is, unlike the two paging methods.
    ScrollTo(now.x + d, now.y, 0.0f);
    return true;
}

}  // namespace Widgets
