/*
 * Answers which camera belongs to a pointer by asking the raycaster kept in its current or press
 * raycast result.
 */
#include "engine/input/PointerEventData.h"

#include "engine/input/BaseRaycaster.h"

namespace Engine {

Camera* PointerEventData::enterEventCamera() const {
    return pointerCurrentRaycast.module ? pointerCurrentRaycast.module->eventCamera() : nullptr;
}

Camera* PointerEventData::pressEventCamera() const {
    return pointerPressRaycast.module ? pointerPressRaycast.module->eventCamera() : nullptr;
}

}  // namespace Engine
