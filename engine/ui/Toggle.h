#pragma once

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/ui/Selectable.h"

namespace Engine {

class Graphic;
class ToggleGroup;

// An on/off switch: a click flips isOn (within its group's rule) and raises onValueChanged;
// its graphic (the check mark) fades in when on and out when off.
class Toggle : public Selectable, public IPointerClickHandler {
public:
    enum class ToggleTransition { None = 0, Fade = 1 };

    Toggle() = default;
    Toggle(const Toggle& other);
    ~Toggle() override;
    ENGINE_CLONEABLE(Toggle)
    void RemapReferences(const CloneMap& map) override;

    bool isOn() const { return isOn_; }
    void SetIsOn(bool v) { Set(v, true); }
    void SetIsOnWithoutNotify(bool v) { Set(v, false); }
    Graphic* graphic() const { return graphic_.Get(); }
    void SetGraphic(Graphic* g);
    ToggleTransition toggleTransition() const { return transition_; }
    void SetToggleTransition(ToggleTransition t) { transition_ = t; }
    ToggleGroup* group() const { return group_.Get(); }
    void SetGroup(ToggleGroup* g);

    Event<bool>& onValueChanged() { return onValueChanged_; }
    void OnPointerClick(PointerEventData& e) override;

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class ToggleGroup;
    void Set(bool value, bool sendCallback);
    void PlayEffect(bool instant);

    bool isOn_ = false;
    Ref<Graphic> graphic_;
    Ref<ToggleGroup> group_;
    ToggleTransition transition_ = ToggleTransition::Fade;
    Event<bool> onValueChanged_;
};

}  // namespace Engine
