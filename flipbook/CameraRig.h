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
// Vertical field of view: kRigFieldOfView. From the Top framing (70 units above the book
// plane) it sees 40.1 units along the page height and 40.1 x aspect across, so a book object
// scaled up to about 7.5 (boards 51 x 35.4) fits a 4:3 screen; the Front framing shows it too.
inline constexpr float kRigFieldOfView = 32.0f;
inline constexpr float kRigNearClip = 0.3f;
inline constexpr float kRigFarClip = 500.0f;

// Builds the rig under `parent` (the world root when null), links the control to it and
// activates it, which runs the control's first, instant move to the Top framing.
CameraControl* CreateCameraRig(Engine::Transform* parent = nullptr);

}  // namespace FlipBook
