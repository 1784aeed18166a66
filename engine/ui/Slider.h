/*
 * Holds a value, its range and two optional rectangles that show it. The value setters and the
 * pointer handlers end in the private Set, while axis and reverse translate the direction both for
 * drawing and for reading the pointer.
 */
#pragma once

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/ui/Selectable.h"

namespace Engine {

class Camera;
class RectTransform;

// A value between minValue and maxValue shown by a fill rectangle (stretched from the start
// edge to the value) and a handle (placed at the value); pressing or dragging on it sets the
// value from the pointer.
class Slider : public Selectable, public IDragHandler, public IInitializePotentialDragHandler {
public:
    enum class Direction { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

    Slider() = default;
    Slider(const Slider& other);
    ENGINE_CLONEABLE(Slider)
    void RemapReferences(const CloneMap& map) override;

    RectTransform* fillRect() const { return fillRect_.Get(); }
    void SetFillRect(RectTransform* r);
    RectTransform* handleRect() const { return handleRect_.Get(); }
    void SetHandleRect(RectTransform* r);
    Direction direction() const { return direction_; }
    void SetDirection(Direction d);
    float minValue() const { return minValue_; }
    void SetMinValue(float v);
    float maxValue() const { return maxValue_; }
    void SetMaxValue(float v);
    bool wholeNumbers() const { return wholeNumbers_; }
    void SetWholeNumbers(bool v);
    // Rounded on reading too when wholeNumbers is on.
    float value() const;
    // Raises the event only if the clamped value differs from the stored one.
    void SetValue(float v) { Set(v, true); }
    void SetValueWithoutNotify(float v) { Set(v, false); }
    // Measured from minValue whatever the direction, and 0 when the two limits are about equal.
    float normalizedValue() const;
    void SetNormalizedValue(float v);

    Event<float>& onValueChanged() { return onValueChanged_; }

    void OnPointerDown(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnInitializePotentialDrag(PointerEventData& e) override;
    void OnEnable() override;

private:
    // Clamps first and compares afterwards, so a request beyond the limit is no change when the
    // value already sits there.
    void Set(float v, bool sendCallback);
    float ClampValue(float v) const;
    void UpdateVisuals();
    void UpdateDrag(const PointerEventData& e, Camera* cam);
    // Index into a Vector2: 0 for x, 1 for y.
    int axis() const { return direction_ == Direction::LeftToRight || direction_ == Direction::RightToLeft ? 0 : 1; }
    // True when the value grows against the axis, so fractions are mirrored as 1 - n.
    bool reverse() const { return direction_ == Direction::RightToLeft || direction_ == Direction::TopToBottom; }

    Ref<RectTransform> fillRect_;
    Ref<RectTransform> handleRect_;
    Direction direction_ = Direction::LeftToRight;
    float minValue_ = 0.0f;
    float maxValue_ = 1.0f;
    bool wholeNumbers_ = false;
    float value_ = 0.0f;
    // Where the handle was grabbed, in its local space; zero after a press on the track.
    Vector2 offset_;
    Event<float> onValueChanged_;
};

}  // namespace Engine
