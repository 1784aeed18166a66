#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/input/EventInterfaces.h"
#include "engine/math/Vector2.h"

namespace Engine {
class RectTransform;
}

namespace Widgets {

// A bar whose handle shows which part of a scroll view's content is in view: `size` is the
// visible fraction, `value` (0..1) the position. The handle is stretched along the bar by its
// anchors. Setting the value from outside raises onValueChanged. The handle can be dragged:
// the point where it was grabbed stays under the pointer; pressing the bar beside the handle
// centres the handle there (the handle's parent is the area it slides in).
class Scrollbar : public Engine::Behaviour,
                  public Engine::IInitializePotentialDragHandler,
                  public Engine::IBeginDragHandler,
                  public Engine::IDragHandler,
                  public Engine::IEndDragHandler {
public:
    enum class Direction { LeftToRight, BottomToTop };

    Scrollbar() = default;
    Scrollbar(const Scrollbar& other)
        : Behaviour(other), handleRect_(other.handleRect_), direction_(other.direction_), value_(other.value_), size_(other.size_) {}
    ENGINE_CLONEABLE(Scrollbar)
    void RemapReferences(const Engine::CloneMap& map) override;

    Engine::RectTransform* handleRect() const { return handleRect_.Get(); }
    void SetHandleRect(Engine::RectTransform* r);
    Direction direction() const { return direction_; }
    void SetDirection(Direction d);
    float value() const { return value_; }
    void SetValue(float v);
    // Moves the handle without telling the listeners (the scroll view keeps it in step).
    void SetValueWithoutNotify(float v);
    float size() const { return size_; }
    void SetSize(float s);
    Engine::Event<float>& onValueChanged() { return onValueChanged_; }
    bool dragging() const { return dragging_; }

    void OnInitializePotentialDrag(Engine::PointerEventData& e) override;
    void OnBeginDrag(Engine::PointerEventData& e) override;
    void OnDrag(Engine::PointerEventData& e) override;
    void OnEndDrag(Engine::PointerEventData& e) override;
    void OnDisable() override;

private:
    void UpdateVisuals();
    // The value that puts the handle's centre at the pointer less the grab offset.
    void DragTo(Engine::PointerEventData& e);

    Engine::Ref<Engine::RectTransform> handleRect_;
    Direction direction_ = Direction::LeftToRight;
    float value_ = 0.0f;
    float size_ = 0.2f;
    Engine::Event<float> onValueChanged_;
    bool dragging_ = false;
    // Where in the handle it was grabbed, from its centre (zero when the press was beside it).
    Engine::Vector2 grabOffset_;
};

}  // namespace Widgets
