#pragma once

namespace Engine {

class EventSystem;
class GameObject;

// What every UI event carries. A handler that "uses" an event marks it so later handlers of
// the same delivery can leave it alone.
class BaseEventData {
public:
    explicit BaseEventData(EventSystem* system = nullptr) : eventSystem_(system) {}
    virtual ~BaseEventData() = default;

    EventSystem* eventSystem() const { return eventSystem_; }
    bool used() const { return used_; }
    void Use() { used_ = true; }
    void Reset() { used_ = false; }
    GameObject* selectedObject() const;

private:
    EventSystem* eventSystem_;
    bool used_ = false;
};

}  // namespace Engine
