#pragma once
// The player's overlay: the loading bar, a full-screen fade layer, the row of popup buttons and
// the tooltip, on one canvas. The player has two: `hud` for pages and `popupHud`, whose tooltip
// serves popup scenes. HUDFactory builds them.

#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "player/PlayerServices.h"

namespace Engine {
class Canvas;
class CanvasGroup;
class Slider;
}  // namespace Engine

namespace ZozuVeradi {

class Hint;
class Player;

namespace UI {
class PopupButtons;
}

class HUD : public Engine::Behaviour, public IHUD {
public:
    // Every fade of the loading bar and of the fade layer takes this long.
    static constexpr float kFadeTime = 0.2f;

    HUD() = default;
    HUD(const HUD& other) = default;
    ENGINE_CLONEABLE(HUD)
    void RemapReferences(const Engine::CloneMap& map) override;

    // Fades the loading bar in (true) or out (false).
    void SetLoading(bool loading) override;
    // The loading bar's value, 0 to 1.
    void SetLoadingProgress(float progress) override;
    // Fades the full-screen fade layer in (true) or out (false).
    void SetFadeScreen(bool visible);
    // Readies the popup buttons of the book that has just loaded.
    void Initialize() override;
    // Drops the popup buttons of the book being unloaded.
    void Unload() override;
    // Hides the tooltip.
    void HideHint() override;

    // Fades a canvas group in or out over kFadeTime. A fade in of a shown group does nothing;
    // a fade out ends with the group's object deactivated.
    static void Fade(Engine::CanvasGroup* group, bool in);
    // The tag of a group's fade tweens: "fade" + its instance id.
    static std::string FadeTag(const Engine::CanvasGroup* group);

    Engine::Ref<Player> player;
    Engine::Ref<Engine::Canvas> canvas;
    Engine::Ref<Engine::CanvasGroup> loadingProgressHud;
    Engine::Ref<Engine::CanvasGroup> fadeScreen;
    Engine::Ref<Engine::Slider> loadingProgress;
    Engine::Ref<UI::PopupButtons> popupButtons;
    Engine::Ref<Hint> hint;
};

}  // namespace ZozuVeradi
