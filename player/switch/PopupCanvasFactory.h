#pragma once
// Builds the player's popup canvases: the canvas on which popup scenes show their views and,
// on a canvas of its own, the dimming layer behind an open popup. Both draw through the popup's
// camera, which the popup's camera component hands them while a popup is shown; until then
// they are off.

namespace ZozuVeradi {

class Player;
class PopupCanvas;

}  // namespace ZozuVeradi

namespace Engine {
class RectTransform;
}

namespace ZozuVeradi {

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

    // Makes one game's board under the popup window and stores it in its field of the canvas.
    // The games live above the player and add their makers at start-up.
    using BoardMaker = void (*)(PopupCanvas& canvas, Engine::RectTransform& window, Player* player);
    static void AddBoardMaker(BoardMaker maker);

    // Made under the player's object and set as its popupCanvas, with every game's board.
    static PopupCanvas* Create(Player* player);
};

}  // namespace ZozuVeradi
