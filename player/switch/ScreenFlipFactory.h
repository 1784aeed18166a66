#pragma once
// Builds the screen flip's object tree: its own camera above every other one, and under a canvas
// that fills that camera's view the forward page and the backward page, each with its parent
// shown only during its kind of flip and a shadow along the fold; the backward page lies over a
// flat backdrop. The root object carries the ScreenFlip and the page sound.

namespace ZozuVeradi {
class Player;
}

namespace ZozuVeradi::UI {

class ScreenFlip;

class ScreenFlipFactory {
 public:
  // Above the HUDs and popups of a book (the popup HUD draws at 21).
  static constexpr float kCameraDepth = 30.0f;
  // Canvas units: laid out for this height and scaled to the screen.
  static constexpr float kReferenceWidth = 2048.0f;
  static constexpr float kReferenceHeight = 1536.0f;
  // Where the canvas lies in front of the camera; the roll rises towards the camera by up to a
  // few hundred units, which must stay inside the view.
  static constexpr float kPlaneDistance = 1000.0f;

  static ScreenFlip* Create(Player* player);
};

}  // namespace ZozuVeradi::UI
