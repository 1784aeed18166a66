#pragma once

#include <memory>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/input/EventInterfaces.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace Engine {
class Camera;
class PointerEventData;
}

namespace ZozuVeradi {

class IFlipBook;
class Node;

namespace Actions {
class InfluenceAction;
}

// The wheel of a spinning influence action, on the node's object: it turns under the finger,
// keeps turning with friction once flung, idles at its sleep velocity, and tells its action
// the angle every frame (0 at rest, 1 at half a turn). While a finger holds it, the 3D book's
// view does not turn by hand.
class InfluenceRotator : public Engine::Behaviour,
                         public Engine::IPointerDownHandler,
                         public Engine::IPointerUpHandler,
                         public Engine::IBeginDragHandler,
                         public Engine::IDragHandler,
                         public Engine::IEndDragHandler {
public:
    // `previousAngle` while there is none.
    static constexpr float kNoAngle = -999.0f;

    ~InfluenceRotator() override;

    // Hands the wheel its node, its action and the action's velocity settings, and puts it
    // at rest (idling at the sleep velocity).
    void Setup(Node* owner, const std::shared_ptr<Actions::InfluenceAction>& owningAction);
    // Cuts the wheel loose from its action before it is destroyed: it lets the view go and
    // takes no more input or frames.
    void Detach();

    void OnPointerDown(Engine::PointerEventData& eventData) override;
    void OnPointerUp(Engine::PointerEventData& eventData) override;
    void OnBeginDrag(Engine::PointerEventData& eventData) override;
    void OnDrag(Engine::PointerEventData& eventData) override;
    void OnEndDrag(Engine::PointerEventData& eventData) override;
    void Update() override;
    void OnDestroy() override;

    // The angle of the pointer around the object's centre in degrees, in the object's frame
    // as it was when the drag began; 0 when the pointer's ray misses the object's plane.
    float HitAngle(const Engine::PointerEventData& eventData) const;

    // `degrees` in [0, 360).
    static float WrapAngle360(float degrees);
    // `degrees` in (-180, 180].
    static float WrapAngle180(float degrees);
    // The scrub progress of a turn: 0 at 0 degrees, 1 at 180, back to 0 at 360.
    static float SpinProgress(float zDegrees);
    // Where the camera's ray through the screen point meets the plane through `planePoint`
    // with `normal`, in front of the camera; false when it does not.
    static bool CastOnPlane(const Engine::Camera& camera, const Engine::Vector2& screen,
                            const Engine::Vector3& planePoint, const Engine::Vector3& normal,
                            Engine::Vector3& hit);

    Engine::Ref<Node> node;
    std::weak_ptr<Actions::InfluenceAction> action;
    float friction = 0.0f;
    // Radians per frame.
    float angularVelocity = 0.0f;
    float sleepVelocity = 0.0f;
    float maxVelocity = 0.0f;
    float minVelocity = 0.0f;
    float minForStop = 0.0f;
    bool dragging = false;
    // Let go after a drag: the fling is under way.
    bool dragged = false;
    bool cameraMoveFrozen = false;
    float startAngle = 0.0f;
    float previousAngle = kNoAngle;
    Engine::Matrix4x4 worldMatrix;

private:
    bool Paused() const;
    void HoldCamera();
    void ReleaseCamera();
    void SetLocalZ(float degrees);
    // The velocity into the bounds of its magnitude, keeping its sign; 0 stays 0.
    float Clamped(float velocity) const;

    Engine::Ref<IFlipBook> heldBook_;
    // This wheel took the drag under way (it began on a scene that was not paused).
    bool dragBegun_ = false;
};

}  // namespace ZozuVeradi
