/*
 * Raises onClick for left clicks and for calls from code, both through Press's checks.
 */
#include "engine/ui/Button.h"

namespace Engine {

void Button::Press() {
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    onClick_.Raise();
}

void Button::OnPointerClick(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    Press();
}

}  // namespace Engine
