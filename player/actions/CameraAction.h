#pragma once

#include <memory>

#include "engine/math/Vector3.h"
#include "foundation/tween/Tween.h"
#include "player/actions/BaseAction.h"

namespace ZozuVeradi::Components {
class CameraComponent;
}

namespace ZozuVeradi::Actions {

struct CameraActionSettings {
    // "target_zoom"; 1 when missing, 0 when the easing names stop the reading.
    float targetZoom = 0.0f;
    // "target_vector": the local position to reach.
    Engine::Vector3 targetVector;
    // "target_rotation" in degrees, applied negated.
    Engine::Vector3 targetRotate;
    Tween::EaseType easeType = Tween::EaseType::linear;

    static CameraActionSettings Read(const MapPtr& data, const BaseAction& owner);
    bool operator==(const CameraActionSettings&) const = default;
};

// Zooms, moves and (perspective cameras) turns the camera node of a page in real time. In
// a 3D book a perspective page camera without a camera of its own is the book's camera: the
// move holds the book's camera control so that the book camera follows the node meanwhile.
class CameraAction : public ActionOf<CameraAction, CameraActionSettings> {
public:
    // Tag of every tween of the action; a new start stops the node's earlier ones.
    static constexpr const char* kTag = "camera-action";

    void StopPlaying() override;
    void Start() override;

    std::shared_ptr<Tween::Base> moveTween;
    std::shared_ptr<Tween::Base> zoomTween;
    std::shared_ptr<Tween::Base> rotateTween;

private:
    // Lowers the book camera's moving count once for the move that raised it.
    void ReleaseHold();
    void MoveEnded();

    // Set while this action's move holds the book camera; shared with the move's callbacks.
    std::shared_ptr<bool> hold_;
};

}  // namespace ZozuVeradi::Actions
