/*
 * Turns a value and a size, both kept within 0 to 1, into anchors for the handle, and pointer
 * drags back into a value. A drag goes through SetValue, so listeners hear of it just as they do
 * of a value set by other code, while SetValueWithoutNotify moves the handle silently.
 */
#include "foundation/widgets/Scrollbar.h"

#include <algorithm>

#include "engine/input/PointerEventData.h"
#include "engine/math/Rect.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"

using namespace Engine;

namespace Widgets {

void Scrollbar::RemapReferences(const CloneMap& map) { map.Remap(handleRect_); }

void Scrollbar::SetHandleRect(RectTransform* r) {
    handleRect_ = r;
    UpdateVisuals();
}

void Scrollbar::SetDirection(Direction d) {
    direction_ = d;
    UpdateVisuals();
}

void Scrollbar::SetValue(float v) {
    v = std::clamp(v, 0.0f, 1.0f);
    // An unchanged value raises no event, so a listener that writes the same value back does not
    // start a loop.
    if (v == value_) return;
    value_ = v;
    UpdateVisuals();
    onValueChanged_.Raise(value_);
}

void Scrollbar::SetValueWithoutNotify(float v) {
    value_ = std::clamp(v, 0.0f, 1.0f);
    UpdateVisuals();
}

void Scrollbar::SetSize(float s) {
    size_ = std::clamp(s, 0.0f, 1.0f);
    UpdateVisuals();
}

void Scrollbar::OnInitializePotentialDrag(PointerEventData& e) {
    // The handle follows from the first pixel, as a slider does.
    e.useDragThreshold = false;
}

void Scrollbar::OnBeginDrag(PointerEventData& e) {
    RectTransform* handle = handleRect_.Get();
    if (e.button != PointerEventData::InputButton::Left || !handle || !isActiveAndEnabled()) return;
    dragging_ = true;
    // Stays zero when the press lies beside the handle, which makes the DragTo below centre the
    // handle on the pointer.
    grabOffset_ = Vector2(0, 0);
    Vector2 local;
    if (RectTransformUtility::RectangleContainsScreenPoint(handle, e.position, e.pressEventCamera()) &&
        RectTransformUtility::ScreenPointToLocalPointInRectangle(handle, e.position, e.pressEventCamera(), local))
        grabOffset_ = local - handle->rect().center();
    DragTo(e);
}

void Scrollbar::OnDrag(PointerEventData& e) {
    if (!dragging_ || e.button != PointerEventData::InputButton::Left) return;
    DragTo(e);
}

void Scrollbar::OnEndDrag(PointerEventData& e) {
    if (e.button == PointerEventData::InputButton::Left) dragging_ = false;
}

// A drag cut off by disabling does not resume: OnDrag ignores the pointer until another
// OnBeginDrag.
void Scrollbar::OnDisable() { dragging_ = false; }

void Scrollbar::DragTo(PointerEventData& e) {
    RectTransform* handle = handleRect_.Get();
    auto* area = handle ? dynamic_cast<RectTransform*>(handle->parent()) : nullptr;
    if (!area) return;
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(area, e.position, e.pressEventCamera(), local)) return;
    const int axis = direction_ == Direction::LeftToRight ? 0 : 1;
    const Rect r = area->rect();
    const float length = axis == 0 ? r.width : r.height;
    const float travel = length * (1.0f - size_);
    if (travel <= 0.0f) return;  // the handle fills the bar: nothing to move
    // Where the handle's low edge goes, measured from the area's low edge.
    const float low = local[axis] - grabOffset_[axis] - (axis == 0 ? r.xMin() : r.yMin()) - length * size_ * 0.5f;
    // With an area 200 long and size 0.25, the handle is 50 long and travel is 150. A pointer 100
    // from the low edge, grabbed at the centre, gives low = 100 - 25 = 75 and value 0.5. Pointers
    // beyond the ends give results outside 0 to 1, which SetValue clamps.
    SetValue(low / travel);
}

void Scrollbar::UpdateVisuals() {
    RectTransform* handle = handleRect_.Get();
    if (!handle) return;
    const int axis = direction_ == Direction::LeftToRight ? 0 : 1;
    Vector2 mn(0, 0), mx(1, 1);
    // The value spreads over the space the handle leaves free, so the handle stays inside the bar:
    // size 0.2 with value 0.5 spans 0.4 to 0.6, and with value 1 spans 0.8 to 1.
    mn[axis] = value_ * (1.0f - size_);
    mx[axis] = mn[axis] + size_;
    handle->SetAnchors(mn, mx);
}

}  // namespace Widgets
