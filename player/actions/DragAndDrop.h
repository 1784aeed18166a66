#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/input/EventInterfaces.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector3.h"

namespace Engine {
class Camera;
}

namespace ZozuVeradi {

class Node;
class Player;

namespace Actions {
class DragAction;
class DragPathAction;
}  // namespace Actions
namespace Components {
class SplineComponent;
class TapZoneComponent;
}  // namespace Components

// Put on a draggable node's object by a drag action while it is armed: takes the pointer
// events of the object, moves the node under the finger (flat pages and 3D scenes alike),
// keeps it inside the drop area, slides it along the path of a path drag, holds the 3D
// book's camera still while a finger is on the node and tells its action when a drag starts
// and ends. Several actions may put one on the same node: one drag runs at a time, and the
// drop goes to the action whose goal the node reached.
class DragAndDrop : public Engine::Behaviour,
                    public Engine::IPointerDownHandler,
                    public Engine::IPointerUpHandler,
                    public Engine::IBeginDragHandler,
                    public Engine::IDragHandler,
                    public Engine::IEndDragHandler {
public:
    DragAndDrop();
    ~DragAndDrop() override;

    // Called by the action right after adding the companion.
    void Setup(int32_t index, Components::TapZoneComponent* area, const Engine::Vector3& startPosition,
               const Engine::Vector3& endPosition, Node* node, std::shared_ptr<Actions::DragAction> action);

    void OnPointerDown(Engine::PointerEventData& eventData) override;
    void OnPointerUp(Engine::PointerEventData& eventData) override;
    void OnBeginDrag(Engine::PointerEventData& eventData) override;
    void OnDrag(Engine::PointerEventData& eventData) override;
    void OnEndDrag(Engine::PointerEventData& eventData) override;

    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // Ends a drag under way (without a drop), lets the camera go and takes the companion off
    // for good; the object is destroyed at the end of the frame.
    void Remove();

    bool dragging() const { return dragging_; }
    void SetDragging(bool value) { dragging_ = value; }

    // The depth along a ray from the camera at `c` (through p1 = origin + direction) at which
    // the grab point lies: from the start's depth to the goal's as the ray turns from the
    // start's direction to the goal's. Finite for any input, also when start and goal lie on
    // one line of sight from the camera.
    static float GrabDepth(const Engine::Vector3& c, const Engine::Vector3& p1, const Engine::Vector3& start,
                           const Engine::Vector3& goal);

    int32_t index = 0;
    Engine::Ref<Node> node;
    std::weak_ptr<Actions::DragAction> dragAction;
    // Whose 3D book the camera hold goes to; kept apart so it is let go after the action.
    Engine::Ref<Player> player;
    Engine::Vector3 startPosition;
    Engine::Vector3 endPosition;
    Engine::Ref<Components::TapZoneComponent> area;
    Engine::Ref<Components::SplineComponent> spline;
    bool cameraMoveFrozen = false;
    Engine::Rect dragArea;
    Engine::Vector3 deltaPosition;
    int32_t pointerId = -1;
    float currentLength = 0.0f;
    float targetLength = 0.0f;
    Engine::Quaternion currentRotation = Engine::Quaternion::identity;
    Engine::Quaternion targetRotation = Engine::Quaternion::identity;

private:
    void Prepare();
    void Freeze();
    void Unfreeze();
    // The end of a drag: the drop goes to the first companion on the object whose action
    // takes the node's position as a drop.
    void EndDrag(const Engine::Vector3& dropPosition);
    void DragAlongPath(const Engine::Vector3& q);
    void PlaceFree(const Engine::Vector3& q, const Engine::Camera& camera);
    bool ScenePaused() const;
    Actions::DragPathAction* PathAction() const;

    bool dragging_ = false;
    bool prepared_ = false;
    bool removed_ = false;
};

}  // namespace ZozuVeradi
