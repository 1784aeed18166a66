#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/input/EventInterfaces.h"
#include "engine/math/Color.h"

namespace Engine {

class Graphic;

// Tint colours of a selectable's states.
struct ColorBlock {
    Color normalColor{1.0f, 1.0f, 1.0f, 1.0f};
    Color highlightedColor{0.9607843f, 0.9607843f, 0.9607843f, 1.0f};
    Color pressedColor{0.7843137f, 0.7843137f, 0.7843137f, 1.0f};
    Color selectedColor{0.9607843f, 0.9607843f, 0.9607843f, 1.0f};
    Color disabledColor{0.7843137f, 0.7843137f, 0.7843137f, 0.5019608f};
    float colorMultiplier = 1.0f;
    float fadeDuration = 0.1f;
};

// A UI control that reacts to the pointer: its state (normal, highlighted while the pointer
// is over it, pressed, selected, disabled) tints its target graphic. It is interactable when
// its own switch and every canvas group above allow it.
class Selectable : public Behaviour,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public ISelectHandler,
                   public IDeselectHandler {
public:
    enum class Transition { None = 0, ColorTint = 1 };
    enum class SelectionState { Normal = 0, Highlighted = 1, Pressed = 2, Selected = 3, Disabled = 4 };

    Selectable() = default;
    Selectable(const Selectable& other);
    ENGINE_CLONEABLE(Selectable)
    void RemapReferences(const CloneMap& map) override;

    bool interactable() const { return interactable_; }
    void SetInteractable(bool v);
    Transition transition() const { return transition_; }
    void SetTransition(Transition t) { transition_ = t; }
    const ColorBlock& colors() const { return colors_; }
    void SetColors(const ColorBlock& c);
    Graphic* targetGraphic() const { return targetGraphic_.Get(); }
    void SetTargetGraphic(Graphic* g);

    // Its own switch and the canvas groups above.
    bool IsInteractable() const;
    bool IsPressed() const { return isActiveAndEnabled() && IsInteractable() && isPointerDown_; }
    SelectionState currentSelectionState() const;
    // Makes it the event system's selected object.
    virtual void Select();

    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    void OnPointerEnter(PointerEventData& e) override;
    void OnPointerExit(PointerEventData& e) override;
    void OnSelect(BaseEventData& e) override;
    void OnDeselect(BaseEventData& e) override;

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

protected:
    virtual void DoStateTransition(SelectionState state, bool instant);
    void EvaluateAndTransition(bool instant);

private:
    bool interactable_ = true;
    Transition transition_ = Transition::ColorTint;
    ColorBlock colors_;
    Ref<Graphic> targetGraphic_;
    bool isPointerInside_ = false;
    bool isPointerDown_ = false;
    bool hasSelection_ = false;
    SelectionState shown_ = SelectionState::Normal;
    bool shownValid_ = false;
};

}  // namespace Engine
