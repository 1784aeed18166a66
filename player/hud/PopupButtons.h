#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace Engine {
class Texture;
}

namespace ZozuVeradi {

class Player;

namespace UI {

class PopupButton;

// The HUD's row of popup buttons: one per popup scene of the book that names a button
// picture ("popup-button"), keyed by the scene's id.
class PopupButtons : public Engine::Behaviour {
public:
    static constexpr float kButtonSize = 128.0f;

    // Makes the (hidden) buttons of the loaded book.
    void Initialize();
    // Destroys the buttons.
    void Unload();
    // The button shows the picture; it is shown exactly when there is one.
    void SetTexture(int32_t sceneId, std::shared_ptr<Engine::Texture> texture);
    // Every button dim and not passed (a page is being prepared).
    void ResetAll();
    // The popup was opened: its button takes taps.
    void SetEnabled(int32_t sceneId);
    // The popup was completed: its button shows the completed look.
    void SetPassed(int32_t sceneId);

    // The button of a scene, or null.
    PopupButton* Get(int32_t sceneId) const;

    Engine::Ref<Player> player;
    // Null before Initialize and after Unload.
    std::optional<std::map<int32_t, Engine::Ref<PopupButton>>> buttons;
};

}  // namespace UI
}  // namespace ZozuVeradi
