#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "foundation/formats/Value.h"
#include "player/switch/IScenePopup.h"

namespace ZozuVeradi {
class Scene;
}

namespace ZozuVeradi::Popups {

// Base of the behaviours that link a popup scene to its mini-game. The scene makes it from its
// data "popup" and passes its life cycle on; the games set their boards up when the scene is
// prepared, switch them off when it stops, and finish the popup through PopupComplete when the
// game is won. Every hook does nothing here.
class BasePopup : public Engine::Behaviour, public IScenePopup {
public:
    // Render-order layer of popup scenes (virtual order 6,000,000).
    static constexpr int32_t POPUP_RENDER_ORDER = 6;

    void SetScene(Scene* owner) override;
    void Initialize() override {}
    void Reset() override {}
    void PreparePlaying() override {}
    void StartPlaying() override {}
    void StopPlaying() override {}
    void UpdateRenderOrder(int32_t sortingOrder) override { (void)sortingOrder; }

    // The game is won: the first active custom-complete action of the scene completes (the
    // popup stays open, the book decides what follows); without one the popup closes as
    // completed.
    virtual void PopupComplete();

    // The asset key of a sound value of the scene data: a string is the key; a map gives its
    // non-empty entry for the player's language, else its "default" entry. Empty for no key.
    std::string GetAudioKey(const Value& value) const;

    Engine::Ref<Scene> scene;
};

}  // namespace ZozuVeradi::Popups
