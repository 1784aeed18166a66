#pragma once

namespace Engine {

class Collider;

// Implemented by components that want to hear when a trigger contact of a collider on their
// object (or of a body's collider below it) begins or ends. `other` is the collider on the
// other side of the contact.
class ITriggerHandler {
public:
    virtual ~ITriggerHandler() = default;
    virtual void OnTriggerEnter(Collider* other) { (void)other; }
    virtual void OnTriggerExit(Collider* other) { (void)other; }
};

}  // namespace Engine
