#pragma once

#include <cstdint>

#include "engine/math/Bounds.h"
#include "engine/math/Vector3.h"
#include "player/actions/BaseAction.h"

namespace Engine {
class BaseEventData;
class Camera;
}  // namespace Engine

namespace ZozuVeradi::Actions {

// Lets the child pan the scene camera by dragging on a zone node (a tap zone): the picture
// follows the finger and the view never leaves the zone.
class CameraZoneAction : public ActionOf<CameraZoneAction> {
public:
    void StopPlaying() override;
    void Start() override;

    // Pointer handlers registered on the zone's mesh component.
    void PressEvent(Engine::BaseEventData& eventData);
    void DragEvent(Engine::BaseEventData& eventData);
    // End of drag, and a release without one: either ends the pan.
    void ReleaseEvent(Engine::BaseEventData& eventData);

    // Where the camera goes for a pan from `cameraPressPosition` by `delta` (world units, the
    // camera moving against the finger), kept so that a view of `halfView` stays inside
    // `zone`; an axis on which the zone is narrower than the view keeps the zone's centre.
    static Engine::Vector3 PanTarget(const Engine::Vector3& cameraPressPosition, const Engine::Vector3& delta,
                                     const Engine::Bounds& zone, float halfViewX, float halfViewY);

    bool isActive = false;
    bool dragging = false;
    bool eventAssigned = false;
    int32_t pointerId = 0;
    Engine::Vector3 cameraPressPosition;

private:
    void RemoveListeners();
};

}  // namespace ZozuVeradi::Actions
