/*
 * Holds an on/off state and keeps a graphic's alpha and a group in step with it. Clicks and both
 * public setters end in Set, which stores the state, lets an active group overrule it, then starts
 * the fade and raises the event. Enabling joins the group; disabling and destruction leave it.
 */
#include "engine/ui/Toggle.h"

#include "engine/ui/Graphic.h"
#include "engine/ui/ToggleGroup.h"

namespace Engine {

// The copied references still point at the source's graphic and group until RemapReferences runs;
// listeners are not copied.
Toggle::Toggle(const Toggle& other)
    : Selectable(other), isOn_(other.isOn_), graphic_(other.graphic_), group_(other.group_), transition_(other.transition_) {}

Toggle::~Toggle() {
    if (ToggleGroup* g = group_.Get()) g->UnregisterToggle(this);
}

void Toggle::RemapReferences(const CloneMap& map) {
    Selectable::RemapReferences(map);
    map.Remap(graphic_);
    map.Remap(group_);
}

void Toggle::SetGraphic(Graphic* g) {
    graphic_ = g;
    PlayEffect(true);
}

void Toggle::SetGroup(ToggleGroup* g) {
    if (ToggleGroup* old = group_.Get()) old->UnregisterToggle(this);
    group_ = g;
    if (g && isActiveAndEnabled()) g->RegisterToggle(this);
    if (g && isOn_ && isActiveAndEnabled() && g->isActiveAndEnabled()) g->NotifyToggleOn(this);
}

void Toggle::Set(bool value, bool sendCallback) {
    if (isOn_ == value) return;
    isOn_ = value;
    ToggleGroup* g = group_.Get();
    if (g && g->isActiveAndEnabled() && isActiveAndEnabled()) {
        // isOn_ is already updated here, so AnyTogglesOn doesn't count this toggle when it goes
        // off. Clicking the only lit toggle of a group that forbids switching off sets false,
        // finds none on, and returns to true.
        if (isOn_ || (!g->AnyTogglesOn() && !g->allowSwitchOff())) {
            isOn_ = true;
            g->NotifyToggleOn(this, sendCallback);
        }
    }
    PlayEffect(transition_ == ToggleTransition::None);
    if (sendCallback) onValueChanged_.Raise(isOn_);
}

void Toggle::PlayEffect(bool instant) {
    Graphic* g = graphic_.Get();
    if (!g) return;
    g->CrossFadeAlpha(isOn_ ? 1.0f : 0.0f, instant ? 0.0f : 0.1f, true);
}

void Toggle::OnPointerClick(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    SetIsOn(!isOn_);
}

void Toggle::OnEnable() {
    Selectable::OnEnable();
    if (ToggleGroup* g = group_.Get()) {
        g->RegisterToggle(this);
        if (isOn_ && g->isActiveAndEnabled()) g->NotifyToggleOn(this);
    }
    PlayEffect(true);
}

void Toggle::OnDisable() {
    if (ToggleGroup* g = group_.Get()) g->UnregisterToggle(this);
    Selectable::OnDisable();
}

}  // namespace Engine
