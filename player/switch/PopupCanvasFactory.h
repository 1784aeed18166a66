#pragma once
// Builds the player's popup canvases: the canvas on which popup scenes show their views and,
// on a canvas of its own, the dimming layer behind an open popup. Both draw through the popup's
// camera, which the popup's camera component hands them while a popup is shown; until then
// they are off.

namespace ZozuVeradi {

class Player;
class PopupCanvas;

class PopupCanvasFactory {
public:
    // Same layout size as the HUD canvas, scaled to the screen by its height.
    static constexpr float kReferenceWidth = 2048.0f;
    static constexpr float kReferenceHeight = 1536.0f;
    // How dark the dimming layer is when fully faded in.
    static constexpr float kDimAlpha = 0.6f;
    // Below every node of a popup scene (the render-order manager hands those out from 31999
    // downward).
    static constexpr int kFadeSortingOrder = -32000;

    // Made under the player's object and set as its popupCanvas.
    static PopupCanvas* Create(Player* player);
};

}  // namespace ZozuVeradi
