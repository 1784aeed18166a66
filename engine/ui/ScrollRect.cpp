/*
 * Moves a content rectangle within a view by dragging, coasting and springing back. UpdateBounds
 * measures both in the view's local space, and CalculateOffset and the normalised positions read
 * those cached bounds, so it has to run before them. OnBeginDrag records the start from which
 * OnDrag derives its positions, while LateUpdate turns the drag into a velocity and spends it
 * after release. LateUpdate also compares the result with the last stored snapshot and raises the
 * change event.
 */
#include "engine/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/math/Mathf.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"

namespace Engine {

// Copies the settings but no runtime state: velocity, drag flag, bounds and the event are left at
// their defaults in the copy.
ScrollRect::ScrollRect(const ScrollRect& other)
    : Behaviour(other),
      content_(other.content_),
      viewport_(other.viewport_),
      horizontal_(other.horizontal_),
      vertical_(other.vertical_),
      movementType_(other.movementType_),
      elasticity_(other.elasticity_),
      inertia_(other.inertia_),
      decelerationRate_(other.decelerationRate_),
      scrollSensitivity_(other.scrollSensitivity_) {}

void ScrollRect::RemapReferences(const CloneMap& map) {
    map.Remap(content_);
    map.Remap(viewport_);
}

RectTransform* ScrollRect::viewRect() const {
    if (RectTransform* v = viewport_.Get()) return v;
    return dynamic_cast<RectTransform*>(transform());
}

bool ScrollRect::IsActive() const { return isActiveAndEnabled() && content_.Get() != nullptr; }

// Const so that the getters can call it; it writes just the mutable bounds. Without a view it
// returns early and the previous bounds stay.
void ScrollRect::UpdateBounds() const {
    RectTransform* view = viewRect();
    RectTransform* c = content_.Get();
    if (!view) return;
    const Rect vr = view->rect();
    viewBounds_ = Bounds(Vector3(vr.center().x, vr.center().y, 0.0f), Vector3(vr.width, vr.height, 0.0f));
    if (!c) {
        contentBounds_ = Bounds();
        return;
    }
    // Going through world space takes in the content's scale, rotation and parents; the resulting
    // box is axis-aligned in view space.
    const auto corners = c->GetWorldCorners();
    const Matrix4x4 toView = view->worldToLocalMatrix();
    Vector3 mn = toView.MultiplyPoint3x4(corners[0]), mx = mn;
    for (const Vector3& w : corners) {
        const Vector3 p = toView.MultiplyPoint3x4(w);
        mn = Vector3::Min(mn, p);
        mx = Vector3::Max(mx, p);
    }
    Bounds b;
    b.SetMinMax(mn, mx);
    // Content smaller than the view is treated as filling it, anchored at its pivot.
    Vector3 size = b.size();
    Vector3 centre = b.center;
    const Vector2 pivot = c->pivot();
    const Vector3 excess = viewBounds_.size() - size;
    // Example: view 100 wide, content from -50 to 10 with pivot 0. The excess is 40, the centre
    // moves from -20 to 0 and the box becomes -50 to 50, so the pivot edge stays put.
    if (excess.x > 0.0f) {
        centre.x -= excess.x * (pivot.x - 0.5f);
        size.x = viewBounds_.size().x;
    }
    if (excess.y > 0.0f) {
        centre.y -= excess.y * (pivot.y - 0.5f);
        size.y = viewBounds_.size().y;
    }
    contentBounds_ = Bounds(centre, size);
}

Vector2 ScrollRect::CalculateOffset(const Vector2& delta) const {
    Vector2 offset;
    if (movementType_ == MovementType::Unrestricted) return offset;
    Vector2 mn(contentBounds_.min().x, contentBounds_.min().y);
    Vector2 mx(contentBounds_.max().x, contentBounds_.max().y);
    if (horizontal_) {
        mn.x += delta.x;
        mx.x += delta.x;
        const float maxOffset = viewBounds_.max().x - mx.x;
        const float minOffset = viewBounds_.min().x - mn.x;
        // Example: content -150 to 150, view -50 to 50, delta 120. The left edge lands at -30,
        // minOffset is -20 and the content is pulled back by 20. As UpdateBounds widens small
        // content to the view's size, a gap opens at one end at a time.
        if (minOffset < -0.001f) offset.x = minOffset;
        else if (maxOffset > 0.001f) offset.x = maxOffset;
    }
    if (vertical_) {
        mn.y += delta.y;
        mx.y += delta.y;
        const float maxOffset = viewBounds_.max().y - mx.y;
        const float minOffset = viewBounds_.min().y - mn.y;
        if (maxOffset > 0.001f) offset.y = maxOffset;
        else if (minOffset < -0.001f) offset.y = minOffset;
    }
    return offset;
}

// Keeps the sign of over and grows ever more slowly towards viewSize. With over 100 and a view of
// 200: 100 * 0.55 / 200 = 0.275, 1 - 1 / 1.275 is about 0.216, and times 200 that gives about 43.
float ScrollRect::RubberDelta(float over, float viewSize) {
    if (viewSize <= 0.0f) return 0.0f;
    return (1.0f - 1.0f / ((std::fabs(over) * 0.55f / viewSize) + 1.0f)) * viewSize * Mathf::Sign(over);
}

// Dragging and LateUpdate both place the content through here, so a locked axis keeps its
// coordinate whatever they computed. A real move refreshes the bounds at once, so that later reads
// in the same frame are not stale.
void ScrollRect::SetContentAnchoredPosition(const Vector2& position) {
    RectTransform* c = content_.Get();
    if (!c) return;
    Vector2 p = position;
    const Vector2 now = c->anchoredPosition();
    if (!horizontal_) p.x = now.x;
    if (!vertical_) p.y = now.y;
    if ((p - now).sqrMagnitude() > 1e-10f) {
        c->SetAnchoredPosition(p);
        UpdateBounds();
    }
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    velocity_ = Vector2::zero;
}

void ScrollRect::OnBeginDrag(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left || !IsActive()) return;
    UpdateBounds();
    pointerStartLocalCursor_ = Vector2::zero;
    RectTransformUtility::ScreenPointToLocalPointInRectangle(viewRect(), e.position, e.pressEventCamera(), pointerStartLocalCursor_);
    // OnDrag adds the whole pointer travel since this moment to this position, so clamping in one
    // event does not build up in the next.
    contentStartPosition_ = content_->anchoredPosition();
    dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& e) {
    if (!dragging_ || e.button != PointerEventData::InputButton::Left || !IsActive()) return;
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(viewRect(), e.position, e.pressEventCamera(), local)) return;
    UpdateBounds();
    Vector2 position = contentStartPosition_ + (local - pointerStartLocalCursor_);
    // The correction is worked out for the wanted position, so delta is the distance from where
    // the content is now.
    const Vector2 offset = CalculateOffset(position - content_->anchoredPosition());
    position += offset;
    if (movementType_ == MovementType::Elastic) {
        // The position has just been pulled fully back to the edge; this returns part of the
        // overshoot. Dragged 100 too far in a 200 view, the offset is -100 and RubberDelta about
        // -43, so the content shows about 43 past its end.
        if (offset.x != 0.0f) position.x -= RubberDelta(offset.x, viewBounds_.size().x);
        if (offset.y != 0.0f) position.y -= RubberDelta(offset.y, viewBounds_.size().y);
    }
    SetContentAnchoredPosition(position);
}

void ScrollRect::OnEndDrag(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    dragging_ = false;
}

void ScrollRect::LateUpdate() {
    RectTransform* c = content_.Get();
    if (!c) return;
    UpdateBounds();
    const float dt = Time::unscaledDeltaTime();
    const Vector2 offset = CalculateOffset(Vector2::zero);
    if (!dragging_ && (offset != Vector2::zero || velocity_ != Vector2::zero) && dt > 0.0f) {
        Vector2 position = c->anchoredPosition();
        for (int axis = 0; axis < 2; ++axis) {
            if (movementType_ == MovementType::Elastic && offset[axis] != 0.0f) {
                float speed = velocity_[axis];
                const float cur = c->anchoredPosition()[axis];
                // Past an end the spring replaces coasting on that axis and starts from the
                // current velocity. Speeds under 1 are then cut to zero so that the motion comes
                // to rest.
                position[axis] = Mathf::SmoothDamp(cur, cur + offset[axis], speed, elasticity_, dt);
                if (std::fabs(speed) < 1.0f) speed = 0.0f;
                velocity_[axis] = speed;
            } else if (inertia_) {
                // Raising to the power dt makes the decay independent of frame rate: at 0.135, a
                // velocity of 1000 is 135 after one second and about 367 after half a second.
                velocity_[axis] *= std::pow(decelerationRate_, dt);
                if (std::fabs(velocity_[axis]) < 1.0f) velocity_[axis] = 0.0f;
                position[axis] += velocity_[axis] * dt;
            } else {
                velocity_[axis] = 0.0f;
            }
        }
        if (movementType_ == MovementType::Clamped) {
            // Correcting the target before it is applied stops coasting at the end without a frame
            // of overshoot.
            const Vector2 o = CalculateOffset(position - c->anchoredPosition());
            position += o;
        }
        SetContentAnchoredPosition(position);
    }
    if (dragging_ && inertia_ && dt > 0.0f) {
        // Needs the old prevPosition_, so it must come before UpdatePrevData. The blend smooths
        // jerky frames: at dt 0.02 the new velocity counts for 0.2.
        const Vector2 newVelocity = (c->anchoredPosition() - prevPosition_) / dt;
        velocity_ = Vector2::Lerp(velocity_, newVelocity, dt * 10.0f);
    }
    if (viewBounds_ != prevViewBounds_ || contentBounds_ != prevContentBounds_ || c->anchoredPosition() != prevPosition_) {
        // Raised before the snapshot is stored, so content moves made by a listener are included
        // in it and cause no further event next frame.
        onValueChanged_.Raise(normalizedPosition());
        UpdatePrevData();
    }
}

void ScrollRect::UpdatePrevData() {
    if (RectTransform* c = content_.Get()) prevPosition_ = c->anchoredPosition();
    prevViewBounds_ = viewBounds_;
    prevContentBounds_ = contentBounds_;
}

void ScrollRect::OnEnable() {
    UpdateBounds();
    // Without this snapshot the first LateUpdate could report a change that is merely the result
    // of enabling.
    UpdatePrevData();
}

void ScrollRect::OnDisable() {
    dragging_ = false;
    velocity_ = Vector2::zero;
}

float ScrollRect::horizontalNormalizedPosition() const {
    UpdateBounds();
    const float cs = contentBounds_.size().x, vs = viewBounds_.size().x;
    // With nothing hidden there is no range to divide by, so the answer snaps to 0 or 1.
    if (cs <= vs || std::fabs(cs - vs) < 1e-6f) return viewBounds_.min().x > contentBounds_.min().x ? 1.0f : 0.0f;
    return (viewBounds_.min().x - contentBounds_.min().x) / (cs - vs);
}

float ScrollRect::verticalNormalizedPosition() const {
    UpdateBounds();
    const float cs = contentBounds_.size().y, vs = viewBounds_.size().y;
    if (cs <= vs || std::fabs(cs - vs) < 1e-6f) return viewBounds_.min().y > contentBounds_.min().y ? 1.0f : 0.0f;
    return (viewBounds_.min().y - contentBounds_.min().y) / (cs - vs);
}

void ScrollRect::SetNormalizedPosition(const Vector2& v) {
    SetNormalizedPositionOnAxis(v.x, 0);
    SetNormalizedPositionOnAxis(v.y, 1);
}

// Reverses the getters. For value 0.25, a view from -50 to 50 and content 300 wide, hidden is 200
// and the content's minimum belongs at -50 - 50 = -100. The value is not clamped, and the axis
// switches are not consulted.
void ScrollRect::SetNormalizedPositionOnAxis(float value, int axis) {
    RectTransform* c = content_.Get();
    if (!c) return;
    UpdateBounds();
    const float hidden = contentBounds_.size()[axis] - viewBounds_.size()[axis];
    const float contentMin = viewBounds_.min()[axis] - value * hidden;
    Vector3 local = c->localPosition();
    const float target = local[axis] + contentMin - contentBounds_.min()[axis];
    if (std::fabs(local[axis] - target) > 0.01f) {
        local[axis] = target;
        c->SetLocalPosition(local);
        // Leftover velocity would carry the content away from the place just set.
        velocity_[axis] = 0.0f;
        UpdateBounds();
    }
}

}  // namespace Engine
