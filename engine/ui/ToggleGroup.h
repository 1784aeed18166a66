#pragma once

#include <vector>

#include "engine/core/Behaviour.h"

namespace Engine {

class Toggle;

// Keeps at most one of its toggles on (exactly one unless allowSwitchOff).
class ToggleGroup : public Behaviour {
public:
    ToggleGroup() = default;
    ToggleGroup(const ToggleGroup& other) : Behaviour(other), allowSwitchOff_(other.allowSwitchOff_) {}
    ~ToggleGroup() override;
    ENGINE_CLONEABLE(ToggleGroup)

    bool allowSwitchOff() const { return allowSwitchOff_; }
    void SetAllowSwitchOff(bool v) { allowSwitchOff_ = v; }

    void RegisterToggle(Toggle* t);
    void UnregisterToggle(Toggle* t);
    // Turns the other toggles off.
    void NotifyToggleOn(Toggle* t, bool sendCallback = true);
    bool AnyTogglesOn() const;
    std::vector<Toggle*> ActiveToggles() const;
    Toggle* GetFirstActiveToggle() const;
    void SetAllTogglesOff(bool sendCallback = true);
    // With switching off not allowed and no toggle on, turns the first one on.
    void EnsureValidState();
    const std::vector<Toggle*>& toggles() const { return toggles_; }

    void Start() override;
    void OnEnable() override;

private:
    bool allowSwitchOff_ = false;
    std::vector<Toggle*> toggles_;
};

}  // namespace Engine
