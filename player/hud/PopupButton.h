#pragma once

#include "engine/core/Ref.h"
#include "engine/input/EventInterfaces.h"
#include "engine/ui/RawImage.h"

namespace ZozuVeradi {

class Player;
class Scene;

namespace UI {

// One HUD button that reopens a popup scene. Its picture is a 2 x 2 sheet: the left column
// is the normal look, the right one the pressed look; the upper row before the popup was
// completed, the lower row after. The button stays dim (and ignores taps) until its popup
// was opened on this page.
class PopupButton : public Engine::RawImage,
                    public Engine::IPointerDownHandler,
                    public Engine::IPointerExitHandler,
                    public Engine::IPointerUpHandler,
                    public Engine::IPointerEnterHandler,
                    public Engine::IPointerClickHandler {
public:
    PopupButton() = default;
    ENGINE_CLONEABLE(PopupButton)

    // Shows the look of the current state: UV rectangle and opacity.
    void UpdateState();

    // Writing does not redraw; callers call UpdateState.
    bool Passed() const { return passed_; }
    void SetPassed(bool value) { passed_ = value; }
    bool Disabled() const { return disabled_; }
    void SetDisabled(bool value) { disabled_ = value; }

    bool hovered() const { return hovered_; }
    bool pressed() const { return pressed_; }

    void Start() override;
    void OnPointerDown(Engine::PointerEventData& eventData) override;
    void OnPointerExit(Engine::PointerEventData& eventData) override;
    void OnPointerUp(Engine::PointerEventData& eventData) override;
    void OnPointerEnter(Engine::PointerEventData& eventData) override;
    void OnPointerClick(Engine::PointerEventData& eventData) override;

    Engine::Ref<Player> player;
    Engine::Ref<Scene> popup;

private:
    bool hovered_ = false;
    bool pressed_ = false;
    bool passed_ = false;
    bool disabled_ = false;
};

}  // namespace UI
}  // namespace ZozuVeradi
