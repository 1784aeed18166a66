#pragma once

#include <vector>

#include "engine/core/Ref.h"
#include "engine/input/BaseRaycaster.h"
#include "engine/physics/RaycastHit.h"
#include "engine/render/Ray.h"

namespace Engine {

class Camera;

// Lets the event system find colliders under a pointer: put it on an object with a camera.
// It casts from the camera through the pointer (only when the pointer lies in the camera's
// viewport), over the layers in both the camera's culling mask and its event mask, and
// reports the hits nearest first.
class PhysicsRaycaster : public BaseRaycaster {
public:
    static constexpr int kNoEventMaskSet = -1;

    PhysicsRaycaster() = default;
    PhysicsRaycaster(const PhysicsRaycaster& other);
    ENGINE_CLONEABLE(PhysicsRaycaster)

    void Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& results) override;
    // The camera on this object, else the main camera.
    Camera* eventCamera() const override;
    // The event camera's depth; 16777215 without one.
    int depth() const;

    int eventMask() const { return eventMask_; }
    void SetEventMask(int mask) { eventMask_ = mask; }
    int finalEventMask() const;
    // At most this many hits per ray; 0 means no limit.
    int maxRayIntersections() const { return maxRayIntersections_; }
    void SetMaxRayIntersections(int n) { maxRayIntersections_ = n < 0 ? 0 : n; }

protected:
    // The ray and its length for a screen point; false when the point is outside the view.
    bool ComputeRayAndDistance(const PointerEventData& eventData, Ray& ray, float& distance) const;

private:
    int eventMask_ = kNoEventMaskSet;
    int maxRayIntersections_ = 0;
    mutable Ref<Camera> camera_;
    std::vector<RaycastHit> hits_;
};

}  // namespace Engine
