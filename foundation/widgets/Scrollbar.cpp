#include "foundation/widgets/Scrollbar.h"

#include <algorithm>

#include "engine/ui/RectTransform.h"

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

void Scrollbar::UpdateVisuals() {
    RectTransform* handle = handleRect_.Get();
    if (!handle) return;
    const int axis = direction_ == Direction::LeftToRight ? 0 : 1;
    Vector2 mn(0, 0), mx(1, 1);
    mn[axis] = value_ * (1.0f - size_);
    mx[axis] = mn[axis] + size_;
    handle->SetAnchors(mn, mx);
}

}  // namespace Widgets
