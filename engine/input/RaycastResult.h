#pragma once

#include "engine/core/Ref.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace Engine {

class BaseRaycaster;
class GameObject;

// One object under a pointer, as a raycaster found it.
struct RaycastResult {
    Ref<GameObject> gameObject;
    BaseRaycaster* module = nullptr;
    float distance = 0.0f;
    // Place in the merged list when it was added (the last tie-break).
    int index = 0;
    // Drawing depth among the graphics of one canvas (higher is drawn later, on top).
    int depth = 0;
    int sortingLayer = 0;
    int sortingOrder = 0;
    Vector3 worldPosition;
    Vector3 worldNormal;
    Vector2 screenPosition;
    int displayIndex = 0;

    bool isValid() const { return module != nullptr && gameObject.Get() != nullptr; }
    void Clear() { *this = RaycastResult(); }
};

}  // namespace Engine
