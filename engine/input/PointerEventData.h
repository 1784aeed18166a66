#pragma once

#include <vector>

#include "engine/core/Ref.h"
#include "engine/input/BaseEventData.h"
#include "engine/input/RaycastResult.h"
#include "engine/math/Vector2.h"

namespace Engine {

class Camera;
class GameObject;

// One pointer (a mouse button or a finger) as the event system tracks it between events.
// Positions are screen pixels, y up.
class PointerEventData : public BaseEventData {
public:
    enum class InputButton { Left = 0, Right = 1, Middle = 2 };
    // Mouse pointers: -1 left, -2 right, -3 middle; touches: their finger id.
    static constexpr int kMouseLeftId = -1;
    static constexpr int kMouseRightId = -2;
    static constexpr int kMouseMiddleId = -3;

    explicit PointerEventData(EventSystem* system = nullptr) : BaseEventData(system) {}

    int pointerId = kMouseLeftId;
    InputButton button = InputButton::Left;
    Vector2 position;
    Vector2 delta;
    Vector2 pressPosition;
    Vector2 scrollDelta;
    float clickTime = 0.0f;
    int clickCount = 0;
    bool eligibleForClick = false;
    bool useDragThreshold = true;
    // A drag began (the pointer moved past the drag threshold while pressed).
    bool dragging = false;

    // The object the pointer is over (its enter handler), the object that took the press,
    // the object hit at the press, the drag handler, the last press.
    Ref<GameObject> pointerEnter;
    Ref<GameObject> pointerPress;
    Ref<GameObject> rawPointerPress;
    Ref<GameObject> pointerDrag;
    Ref<GameObject> lastPress;
    // Every object between the entered one and the root that got an enter.
    std::vector<Ref<GameObject>> hovered;

    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;

    // The camera of the raycaster that saw the pointer now, and at the press (nullptr for
    // screen overlays).
    Camera* enterEventCamera() const;
    Camera* pressEventCamera() const;

    bool IsPointerMoving() const { return delta.sqrMagnitude() > 0.0f; }
};

}  // namespace Engine
