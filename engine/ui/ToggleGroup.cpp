/*
 * Enforces the one-on rule over a list of raw toggle pointers that the toggles add and remove
 * themselves. A toggle going on calls NotifyToggleOn, which switches the others off through their
 * own setters, and those consult this group again.
 */
#include "engine/ui/ToggleGroup.h"

#include <algorithm>

#include "engine/ui/Toggle.h"

namespace Engine {

ToggleGroup::~ToggleGroup() = default;

void ToggleGroup::RegisterToggle(Toggle* t) {
    if (t && std::find(toggles_.begin(), toggles_.end(), t) == toggles_.end()) toggles_.push_back(t);
}

void ToggleGroup::UnregisterToggle(Toggle* t) { toggles_.erase(std::remove(toggles_.begin(), toggles_.end(), t), toggles_.end()); }

void ToggleGroup::NotifyToggleOn(Toggle* t, bool sendCallback) {
    // Iterates over a copy because callbacks may register or unregister toggles; the search below
    // skips those that have left meanwhile. The toggle t must already be on, or switching off the
    // last other one would be refused.
    const std::vector<Toggle*> list = toggles_;
    for (Toggle* other : list) {
        if (other == t) continue;
        if (std::find(toggles_.begin(), toggles_.end(), other) == toggles_.end()) continue;
        if (sendCallback) other->SetIsOn(false);
        else other->SetIsOnWithoutNotify(false);
    }
}

bool ToggleGroup::AnyTogglesOn() const {
    return std::any_of(toggles_.begin(), toggles_.end(), [](const Toggle* t) { return t->isOn(); });
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
    std::vector<Toggle*> on;
    for (Toggle* t : toggles_)
        if (t->isOn()) on.push_back(t);
    return on;
}

Toggle* ToggleGroup::GetFirstActiveToggle() const {
    for (Toggle* t : toggles_)
        if (t->isOn()) return t;
    return nullptr;
}

void ToggleGroup::SetAllTogglesOff(bool sendCallback) {
    const bool old = allowSwitchOff_;
    // Lifted for the loop, since otherwise Toggle::Set would turn the last toggle back on.
    allowSwitchOff_ = true;
    const std::vector<Toggle*> list = toggles_;
    for (Toggle* t : list) {
        if (sendCallback) t->SetIsOn(false);
        else t->SetIsOnWithoutNotify(false);
    }
    allowSwitchOff_ = old;
}

void ToggleGroup::EnsureValidState() {
    if (!allowSwitchOff_ && !AnyTogglesOn() && !toggles_.empty()) {
        toggles_.front()->SetIsOn(true);
        NotifyToggleOn(toggles_.front());
    }
    // More than one on: the first one that is on stays on.
    const std::vector<Toggle*> on = ActiveToggles();
    if (on.size() > 1) {
        // Starts at 1 to spare the first in registration order; the extra ones go off without
        // raising their events.
        for (std::size_t i = 1; i < on.size(); ++i) on[i]->SetIsOnWithoutNotify(false);
    }
}

void ToggleGroup::Start() { EnsureValidState(); }

void ToggleGroup::OnEnable() { EnsureValidState(); }

}  // namespace Engine
