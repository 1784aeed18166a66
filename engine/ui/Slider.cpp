/*
 * Keeps a value within a range and mirrors it into the anchors of a fill and a handle rectangle.
 * Pointer input goes from OnPointerDown or OnDrag through UpdateDrag, which turns the position
 * into a fraction from 0 to 1, and on to Set, which stores, shows and reports a changed value. The
 * range and rounding setters send the current value through Set again.
 */
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "engine/math/Mathf.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"

namespace Engine {

Slider::Slider(const Slider& other)
    : Selectable(other),
      fillRect_(other.fillRect_),
      handleRect_(other.handleRect_),
      direction_(other.direction_),
      minValue_(other.minValue_),
      maxValue_(other.maxValue_),
      wholeNumbers_(other.wholeNumbers_),
      value_(other.value_) {}

void Slider::RemapReferences(const CloneMap& map) {
    // Without the base call the target graphic would not be remapped in a clone.
    Selectable::RemapReferences(map);
    map.Remap(fillRect_);
    map.Remap(handleRect_);
}

void Slider::SetFillRect(RectTransform* r) {
    fillRect_ = r;
    UpdateVisuals();
}

void Slider::SetHandleRect(RectTransform* r) {
    handleRect_ = r;
    UpdateVisuals();
}

void Slider::SetDirection(Direction d) {
    direction_ = d;
    UpdateVisuals();
}

void Slider::SetMinValue(float v) {
    minValue_ = v;
    Set(value_, true);
    // Still needed when Set returns early, because the fraction depends on the range: value 5 in 0
    // to 10 sits at 0.5, but at 0 once the minimum is 5.
    UpdateVisuals();
}

void Slider::SetMaxValue(float v) {
    maxValue_ = v;
    Set(value_, true);
    UpdateVisuals();
}

void Slider::SetWholeNumbers(bool v) {
    wholeNumbers_ = v;
    Set(value_, true);
    UpdateVisuals();
}

float Slider::ClampValue(float v) const {
    // std::clamp requires ordered bounds, so sorting them lets minValue exceed maxValue.
    float c = std::clamp(v, std::min(minValue_, maxValue_), std::max(minValue_, maxValue_));
    if (wholeNumbers_) c = std::round(c);
    return c;
}

float Slider::value() const { return wholeNumbers_ ? std::round(value_) : value_; }

float Slider::normalizedValue() const {
    if (Mathf::Approximately(minValue_, maxValue_)) return 0.0f;
    return Mathf::InverseLerp(minValue_, maxValue_, value());
}

void Slider::SetNormalizedValue(float v) { SetValue(Mathf::Lerp(minValue_, maxValue_, v)); }

void Slider::Set(float v, bool sendCallback) {
    const float c = ClampValue(v);
    // Besides saving work, this ends the recursion when a listener sets the same value again.
    if (value_ == c) return;
    value_ = c;
    UpdateVisuals();
    if (sendCallback) onValueChanged_.Raise(c);
}

void Slider::UpdateVisuals() {
    const int a = axis();
    const float n = normalizedValue();
    if (RectTransform* fill = fillRect_.Get()) {
        Vector2 mn = Vector2::zero, mx = Vector2::one;
        // With n at 0.3 the fill spans 0 to 0.3, or 0.7 to 1 when reversed; the other axis stays
        // fully stretched.
        if (reverse()) mn[a] = 1.0f - n;
        else mx[a] = n;
        fill->SetAnchors(mn, mx);
    }
    if (RectTransform* handle = handleRect_.Get()) {
        Vector2 mn = Vector2::zero, mx = Vector2::one;
        const float p = reverse() ? 1.0f - n : n;
        // Equal minimum and maximum anchors pin the handle to one point along the axis.
        mn[a] = p;
        mx[a] = p;
        handle->SetAnchors(mn, mx);
    }
}

void Slider::UpdateDrag(const PointerEventData& e, Camera* cam) {
    RectTransform* clickRect = nullptr;
    // The handle's parent serves as the track, with the fill's parent as fallback. The cast gives
    // null for a parent that is not a RectTransform.
    if (RectTransform* h = handleRect_.Get()) clickRect = dynamic_cast<RectTransform*>(h->parent());
    if (!clickRect) {
        if (RectTransform* f = fillRect_.Get()) clickRect = dynamic_cast<RectTransform*>(f->parent());
    }
    if (!clickRect) return;
    const Rect r = clickRect->rect();
    const int a = axis();
    const float size = a == 0 ? r.width : r.height;
    if (size <= 0.0f) return;
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(clickRect, e.position, cam, local)) return;
    // Measures from the rectangle's corner instead of its pivot. At 150 along a track of 200 the
    // fraction is 0.75, or 0.25 when reversed.
    local -= r.position();
    float v = Mathf::Clamp01((local - offset_)[a] / size);
    SetNormalizedValue(reverse() ? 1.0f - v : v);
}

void Slider::OnPointerDown(PointerEventData& e) {
    if (!isActiveAndEnabled() || !IsInteractable() || e.button != PointerEventData::InputButton::Left) return;
    Selectable::OnPointerDown(e);
    // Clears the previous grab, which would otherwise shift a press on the track.
    offset_ = Vector2::zero;
    RectTransform* h = handleRect_.Get();
    if (h && RectTransformUtility::RectangleContainsScreenPoint(h, e.position, e.enterEventCamera())) {
        // Grabbing the handle keeps the grab point under the pointer.
        Vector2 local;
        if (RectTransformUtility::ScreenPointToLocalPointInRectangle(h, e.position, e.pressEventCamera(), local)) offset_ = local;
        // The value stays as it was on a handle press, so the handle does not jump before the
        // first drag.
        return;
    }
    UpdateDrag(e, e.pressEventCamera());
}

void Slider::OnDrag(PointerEventData& e) {
    if (!isActiveAndEnabled() || !IsInteractable() || e.button != PointerEventData::InputButton::Left) return;
    UpdateDrag(e, e.pressEventCamera());
}

void Slider::OnInitializePotentialDrag(PointerEventData& e) { e.useDragThreshold = false; }

void Slider::OnEnable() {
    Selectable::OnEnable();
    // Brings a stored value into range without raising the event.
    Set(value_, false);
    UpdateVisuals();
}

}  // namespace Engine
