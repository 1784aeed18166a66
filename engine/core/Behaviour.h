#pragma once

#include "engine/core/Component.h"
#include "engine/core/Routine.h"

namespace Engine {

// Base of every behaviour class. The world calls, in this order over a behaviour's life:
//   Awake       once, when its object is first active in the hierarchy (even if disabled)
//   OnEnable    each time it becomes enabled on an active object
//   Start       once, before its first Update (for one added during Update: next frame)
//   Update, LateUpdate   every frame while enabled on an active object
//   OnDisable   each time it stops being enabled and active (also before destruction)
//   OnDestroy   once, when destroyed (only if Awake ran)
// OnApplicationPause and OnApplicationQuit reach every behaviour of an active object.
// An exception thrown from any callback is logged and the frame goes on.
class Behaviour : public Component {
public:
    ~Behaviour() override;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool value);
    // Enabled and its object is active in the hierarchy.
    bool isActiveAndEnabled() const { return onEnableCalled_; }

    // Runs r at once up to its first co_await; it is resumed every frame after that and is
    // stopped when this behaviour is disabled, deactivated or destroyed. Allowed from Awake
    // on; starting while the object is inactive logs an error and returns an empty handle.
    RoutineHandle StartRoutine(Routine r);
    void StopRoutine(const RoutineHandle& handle);
    void StopAllRoutines();

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool paused) { (void)paused; }
    virtual void OnApplicationQuit() {}

    bool awakeCalled() const { return awoken_; }
    bool startCalled() const { return started_; }

protected:
    Behaviour() { behaviour_ = this; }
    // Copies `enabled`; a copy starts its own life cycle.
    Behaviour(const Behaviour& other) : Component(other), enabled_(other.enabled_) { behaviour_ = this; }

private:
    friend class World;
    friend class Routines;
    bool enabled_ = true;
    bool awoken_ = false;
    bool onEnableCalled_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    int routineCount_ = 0;
};

}  // namespace Engine
