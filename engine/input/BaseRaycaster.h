#pragma once

#include <climits>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/input/PointerEventData.h"
#include "engine/input/RaycastResult.h"

namespace Engine {

class Camera;

// Finds the objects under a pointer for the event system. Each enabled raycaster appends its
// hits for a pointer event; the event system merges and orders them (see EventSystem).
class BaseRaycaster : public Behaviour {
public:
    ~BaseRaycaster() override;

    virtual void Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& results) = 0;
    // The camera whose view the hits come from (nullptr for screen overlays).
    virtual Camera* eventCamera() const = 0;
    // Between raycasters without differing camera depths: higher first.
    virtual int sortOrderPriority() const { return INT_MIN; }
    virtual int renderOrderPriority() const { return INT_MIN; }
    // The raycaster at the root of nested ones (canvases); graphic depth compares only within one.
    virtual const BaseRaycaster* rootRaycaster() const { return this; }

    // Enabled raycasters on active objects, in the order they were enabled.
    static const std::vector<BaseRaycaster*>& all();

    void OnEnable() override;
    void OnDisable() override;

protected:
    BaseRaycaster() = default;
    BaseRaycaster(const BaseRaycaster& other) : Behaviour(other) {}
};

}  // namespace Engine
