#pragma once

#include "engine/core/Event.h"
#include "engine/ui/Selectable.h"

namespace Engine {

// A selectable that raises onClick when it is clicked (left button) while interactable.
class Button : public Selectable, public IPointerClickHandler {
public:
    Button() = default;
    // Listeners are not copied.
    Button(const Button& other) : Selectable(other) {}
    ENGINE_CLONEABLE(Button)

    Event<>& onClick() { return onClick_; }
    void OnPointerClick(PointerEventData& e) override;
    // Clicks the button from code (as a click would, when active and interactable).
    void Press();

private:
    Event<> onClick_;
};

}  // namespace Engine
