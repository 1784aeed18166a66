/*
 * Combines a control's own switch, canvas group permission, pointer flags and selection flag into
 * one state, and fades the target graphic to that state's colour. The event handlers record a flag
 * and call EvaluateAndTransition, which gets the state from currentSelectionState and hands it to
 * DoStateTransition. The last state shown is remembered, so repeated evaluation costs no new fade.
 */
#include "engine/ui/Selectable.h"

#include "engine/core/GameObject.h"
#include "engine/input/EventSystem.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"

namespace Engine {

// The pointer, press and selection flags are not copied, so a clone of a pressed control starts
// out unpressed.
Selectable::Selectable(const Selectable& other)
    : Behaviour(other),
      interactable_(other.interactable_),
      transition_(other.transition_),
      colors_(other.colors_),
      targetGraphic_(other.targetGraphic_) {}

void Selectable::RemapReferences(const CloneMap& map) { map.Remap(targetGraphic_); }

void Selectable::SetInteractable(bool v) {
    if (interactable_ == v) return;
    interactable_ = v;
    // Gives the selection up before the new state is evaluated, and only when this object holds
    // it, so another object's selection is left alone.
    if (!v && EventSystem::current() && EventSystem::current()->currentSelectedGameObject() == gameObject())
        EventSystem::current()->SetSelectedGameObject(nullptr);
    EvaluateAndTransition(false);
}

void Selectable::SetColors(const ColorBlock& c) {
    colors_ = c;
    EvaluateAndTransition(true);
}

void Selectable::SetTargetGraphic(Graphic* g) {
    targetGraphic_ = g;
    shownValid_ = false;
    EvaluateAndTransition(true);
}

bool Selectable::IsInteractable() const { return interactable_ && CanvasGroup::AllowsInteraction(this); }

Selectable::SelectionState Selectable::currentSelectionState() const {
    // The order of the tests is the priority: a selected control under the pointer shows Selected,
    // not Highlighted. Disabled hides the flags without clearing them.
    if (!IsInteractable()) return SelectionState::Disabled;
    if (isPointerDown_) return SelectionState::Pressed;
    if (hasSelection_) return SelectionState::Selected;
    if (isPointerInside_) return SelectionState::Highlighted;
    return SelectionState::Normal;
}

void Selectable::Select() {
    EventSystem* es = EventSystem::current();
    // Does not start a selection change while another is still in progress.
    if (!es || es->alreadySelecting()) return;
    es->SetSelectedGameObject(gameObject());
}

void Selectable::DoStateTransition(SelectionState state, bool instant) {
    if (transition_ != Transition::ColorTint) return;
    Graphic* g = targetGraphic_.Get();
    if (!g) return;
    Color c = colors_.normalColor;
    switch (state) {
        case SelectionState::Normal: c = colors_.normalColor; break;
        case SelectionState::Highlighted: c = colors_.highlightedColor; break;
        case SelectionState::Pressed: c = colors_.pressedColor; break;
        case SelectionState::Selected: c = colors_.selectedColor; break;
        case SelectionState::Disabled: c = colors_.disabledColor; break;
    }
    c = c * colors_.colorMultiplier;
    g->CrossFadeColor(c, instant ? 0.0f : colors_.fadeDuration, true, true);
}

void Selectable::EvaluateAndTransition(bool instant) {
    if (!isActiveAndEnabled()) return;
    const SelectionState s = currentSelectionState();
    // Update comes through here, and restarting the fade for an unchanged state would keep it from
    // finishing. An instant request still passes, because the colours or the graphic may have
    // changed.
    if (shownValid_ && s == shown_ && !instant) return;
    shown_ = s;
    shownValid_ = true;
    DoStateTransition(s, instant);
}

void Selectable::OnPointerDown(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    if (IsInteractable()) {
        if (EventSystem* es = e.eventSystem(); es && !es->alreadySelecting()) es->SetSelectedGameObject(gameObject(), &e);
    }
    // Set even when the control is not interactable: it still shows Disabled, but turns Pressed if
    // interaction becomes allowed while the button is held.
    isPointerDown_ = true;
    EvaluateAndTransition(false);
}

void Selectable::OnPointerUp(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    isPointerDown_ = false;
    EvaluateAndTransition(false);
}

void Selectable::OnPointerEnter(PointerEventData&) {
    isPointerInside_ = true;
    EvaluateAndTransition(false);
}

void Selectable::OnPointerExit(PointerEventData&) {
    isPointerInside_ = false;
    EvaluateAndTransition(false);
}

void Selectable::OnSelect(BaseEventData&) {
    hasSelection_ = true;
    EvaluateAndTransition(false);
}

void Selectable::OnDeselect(BaseEventData&) {
    hasSelection_ = false;
    EvaluateAndTransition(false);
}

void Selectable::OnEnable() {
    shownValid_ = false;
    EvaluateAndTransition(true);
}

void Selectable::OnDisable() {
    isPointerInside_ = false;
    isPointerDown_ = false;
    hasSelection_ = false;
    shownValid_ = false;
    // The tint is removed directly because EvaluateAndTransition does nothing while the component
    // is disabled. Without this the graphic would keep its last state colour.
    if (Graphic* g = targetGraphic_.Get()) {
        if (transition_ == Transition::ColorTint) g->CrossFadeColor(Color::white, 0.0f, true, true);
    }
}

void Selectable::Update() {
    // Canvas groups above may have changed whether it can be used.
    EvaluateAndTransition(false);
}

}  // namespace Engine
