/*
 * Answers an event's selected object by asking its event system, or null without one.
 */
#include "engine/input/BaseEventData.h"

#include "engine/input/EventSystem.h"

namespace Engine {

GameObject* BaseEventData::selectedObject() const {
    return eventSystem_ ? eventSystem_->currentSelectedGameObject() : nullptr;
}

}  // namespace Engine
