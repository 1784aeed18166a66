#pragma once

namespace Engine {
class Transform;
}

namespace FlipBook {

class CameraControl;

// The camera over the 3D book, as the book scene would have it prepared:
//
//   "CameraRotator"   the rotator; carries the CameraControl. Its rotation turns the whole
//     |               rig about its origin, so parallax and drag rotation orbit the book
//     |               instead of swinging the view off it; its x follows the book centre.
//   "CameraWrapper"   moved along the arc between the framings and aimed at the look-at
//     |               point, both in the rotator's space.
//   "RayCamera"       perspective camera, at the wrapper's origin unless scene content moves
//                     it (page cameras set its world pose through the control's targets).
//
// Vertical field of view: kRigFieldOfView. From the Top framing it sees 49.4 units along the
// page height at table level (71.7 below it) and 49.4 x aspect across; a book object scaled by
// 7.5 (boards 51 x 35.4) lying there fits a 4:3 screen in both framings, the near corners of
// the Front framing being the tightest (they need at least 36.6 degrees at 4:3).
inline constexpr float kRigFieldOfView = 38.0f;
inline constexpr float kRigNearClip = 0.3f;
inline constexpr float kRigFarClip = 500.0f;

// Builds the rig under `parent` (the world root when null), links the control to it and
// activates it, which runs the control's first, instant move to the Top framing.
CameraControl* CreateCameraRig(Engine::Transform* parent = nullptr);

}  // namespace FlipBook
