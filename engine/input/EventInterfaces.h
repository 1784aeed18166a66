/*
 * Gives each kind of UI event its own one-method interface, so a component takes part only in the
 * events whose interfaces it inherits. Pointer, drag, drop and scroll methods receive
 * PointerEventData, while the selection ones receive the plain BaseEventData. The data is passed
 * by non-const reference, so a Use() in one handler is visible to whoever sees the same object
 * next.
 */
#pragma once

#include "engine/input/BaseEventData.h"
#include "engine/input/PointerEventData.h"

namespace Engine {

// Components receive UI events by implementing these interfaces. The event system sends
// each event to the first object, from the hit object upward, that has an enabled handler.
class IEventSystemHandler {
public:
    // Being virtual, it also makes the type polymorphic, which dynamic_cast from this base to a
    // concrete interface needs; static_cast cannot go down through a virtual base.
    virtual ~IEventSystemHandler() = default;
};

// Virtual inheritance leaves a class such as EventTrigger, which implements many of these
// interfaces, with one shared IEventSystemHandler, so converting it to that base stays
// unambiguous.
class IPointerEnterHandler : public virtual IEventSystemHandler {
public:
    virtual void OnPointerEnter(PointerEventData& eventData) = 0;
};
class IPointerExitHandler : public virtual IEventSystemHandler {
public:
    virtual void OnPointerExit(PointerEventData& eventData) = 0;
};
class IPointerDownHandler : public virtual IEventSystemHandler {
public:
    virtual void OnPointerDown(PointerEventData& eventData) = 0;
};
class IPointerUpHandler : public virtual IEventSystemHandler {
public:
    // Not guaranteed after OnPointerDown: disabling the event system mid-press sends no release.
    virtual void OnPointerUp(PointerEventData& eventData) = 0;
};
class IPointerClickHandler : public virtual IEventSystemHandler {
public:
    virtual void OnPointerClick(PointerEventData& eventData) = 0;
};
class IInitializePotentialDragHandler : public virtual IEventSystemHandler {
public:
    virtual void OnInitializePotentialDrag(PointerEventData& eventData) = 0;
};
class IBeginDragHandler : public virtual IEventSystemHandler {
public:
    virtual void OnBeginDrag(PointerEventData& eventData) = 0;
};
class IDragHandler : public virtual IEventSystemHandler {
public:
    virtual void OnDrag(PointerEventData& eventData) = 0;
};
class IEndDragHandler : public virtual IEventSystemHandler {
public:
    virtual void OnEndDrag(PointerEventData& eventData) = 0;
};
class IDropHandler : public virtual IEventSystemHandler {
public:
    virtual void OnDrop(PointerEventData& eventData) = 0;
};
class IScrollHandler : public virtual IEventSystemHandler {
public:
    virtual void OnScroll(PointerEventData& eventData) = 0;
};
class ISelectHandler : public virtual IEventSystemHandler {
public:
    // Selection can change from code through SetSelectedGameObject, without a pointer, hence the
    // base type.
    virtual void OnSelect(BaseEventData& eventData) = 0;
};
class IDeselectHandler : public virtual IEventSystemHandler {
public:
    virtual void OnDeselect(BaseEventData& eventData) = 0;
};
// Called every frame on the selected object (keyboard entry).
class IUpdateSelectedHandler : public virtual IEventSystemHandler {
public:
    virtual void OnUpdateSelected(BaseEventData& eventData) = 0;
};

}  // namespace Engine
