#pragma once
// A HUD panel that shows and hides the children of its node on tap, by fading them or by
// spreading them out of the node's centre while they fade.

#include <cstdint>

#include "engine/input/EventInterfaces.h"
#include "player/hud/HUDPanel.h"

namespace ZozuVeradi::Misc {

class PanelToggle : public HUDPanel, public Engine::IPointerClickHandler {
public:
    enum class Type : int32_t { Fade = 0, MoveFromCenter = 1 };

    static constexpr float kMoveTime = 0.25f;
    static constexpr float kFadeTime = 0.1f;

    PanelToggle() = default;
    PanelToggle(const PanelToggle& other) : HUDPanel(other), type(other.type) {}
    ENGINE_CLONEABLE(PanelToggle)

    bool Visible() const { return visible; }
    void SetVisible(bool value);

    void Show() override { SetVisible(true); }
    void Hide() override { SetVisible(false); }
    void SetProgress(float progress) override { SetVisible(progress >= 0.5f); }

    void OnPointerClick(Engine::PointerEventData& eventData) override;
    void OnEnable() override;

    Type type = Type::Fade;

private:
    bool visible = false;
};

}  // namespace ZozuVeradi::Misc
