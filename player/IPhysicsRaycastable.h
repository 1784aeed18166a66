#pragma once

#include <cstdint>

namespace ZozuVeradi {

class Scene;

// A touchable book object. The touch raycaster reports a collider only when a component
// implementing this sits on the collider's scene object, and only to the raycaster of the
// object's own scene, ordered by the sorting order (higher first).
class IPhysicsRaycastable {
public:
    virtual ~IPhysicsRaycastable() = default;

    virtual Scene* GetScene() const = 0;
    // The renderer sorting order the object was drawn with.
    virtual int32_t GetSortingOrder() const = 0;
};

}  // namespace ZozuVeradi
