#pragma once

#include <memory>

#include "player/popups/BasePopup.h"

namespace Engine {
class Texture;
}

namespace ZozuVeradi::Popups {

// The popup of a maze scene: reads the grid, the cell lists and the picture from the scene's
// data, sets the shared maze board up when the scene is prepared and switches it off when the
// scene stops. The game itself is the scene's own nodes and actions.
class MazePopup : public BasePopup {
public:
    void Initialize() override;
    void PreparePlaying() override;
    void StopPlaying() override;

    // The maze picture; null until delivered and after the scene's assets are released.
    std::shared_ptr<Engine::Texture> image;
};

}  // namespace ZozuVeradi::Popups
