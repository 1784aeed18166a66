#pragma once
// Builds a HUD object tree: a camera that draws only the HUD, and under a canvas that fills
// that camera's view the popup-button row, the tooltip, the full-screen fade layer and the
// loading bar, drawn in that order.

#include <memory>
#include <string>
#include <vector>

namespace Engine {
class Font;
class Transform;
}  // namespace Engine

namespace ZozuVeradi {

class HUD;
class Player;

class HUDFactory {
public:
    // The canvas is laid out for this size and scaled to the screen by its height, so one
    // canvas unit is one world unit of the HUD camera's view.
    static constexpr float kReferenceWidth = 2048.0f;
    static constexpr float kReferenceHeight = 1536.0f;
    // Above every camera of a book (pages 1, HUD 5, popups 7, HUD popup 8).
    static constexpr float kHudCameraDepth = 20.0f;
    static constexpr float kPopupHudCameraDepth = 21.0f;

    struct Options {
        std::string name = "HUD";
        // The player the HUD and its popup buttons serve (may be set later on the HUD).
        Player* player = nullptr;
        // Parent of the HUD's root object (none: a root object).
        Engine::Transform* parent = nullptr;
        float cameraDepth = kHudCameraDepth;
        // The tooltip's fonts, chosen by name; the engine's default font when empty.
        std::vector<std::shared_ptr<Engine::Font>> fonts;
    };

    // The HUD behaviour sits on the returned tree's root object, with all its fields set.
    static HUD* Create(const Options& options);
};

}  // namespace ZozuVeradi
