/*
 * Keeps four flags for a button and turns them into a picture quarter and an opacity in
 * UpdateState. The pointer handlers change hovered_ and pressed_ and redraw at once; a click hands
 * the popup to the player unless the button is disabled.
 */
#include "player/hud/PopupButton.h"

#include "engine/math/Color.h"
#include "engine/math/Rect.h"
#include "player/Player.h"
#include "player/tree/Scene.h"

namespace ZozuVeradi::UI {

void PopupButton::UpdateState() {
    // A disabled button never shows the pressed column. Hovered, enabled and passed gives (0.5,
    // 0), the lower right quarter.
    const float x = (hovered_ && !disabled_) ? 0.5f : 0.0f;
    const float y = passed_ ? 0.0f : 0.5f;
    SetUvRect(Engine::Rect(x, y, 0.5f, 0.5f));
    SetColor(disabled_ ? Engine::Color(1.0f, 1.0f, 1.0f, 0.5f) : Engine::Color(1.0f, 1.0f, 1.0f, 1.0f));
}

void PopupButton::Start() { passed_ = false; }

void PopupButton::OnPointerDown(Engine::PointerEventData&) {
    hovered_ = true;
    pressed_ = true;
    UpdateState();
}

void PopupButton::OnPointerExit(Engine::PointerEventData&) {
    hovered_ = false;
    UpdateState();
}

void PopupButton::OnPointerUp(Engine::PointerEventData&) {
    hovered_ = false;
    pressed_ = false;
    UpdateState();
}

void PopupButton::OnPointerEnter(Engine::PointerEventData&) {
    // pressed_ survives leaving the button, so sliding back on restores the pressed look, while a
    // pointer that was not pressed here changes nothing.
    if (pressed_) hovered_ = true;
    UpdateState();
}

void PopupButton::OnPointerClick(Engine::PointerEventData&) {
    if (disabled_) return;
    if (Player* p = player.Get()) p->ShowPopup(popup.Get());
}

}  // namespace ZozuVeradi::UI
