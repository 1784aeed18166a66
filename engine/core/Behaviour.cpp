/*
 * Passes a behaviour's enable switch and routine calls on to the world of its game object.
 */
#include "engine/core/Behaviour.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace Engine {

Behaviour::~Behaviour() = default;

void Behaviour::SetEnabled(bool value) {
    if (enabled_ == value) return;
    // Without an object there is no world to go through, so only the flag changes.
    if (gameObject()) gameObject()->world().SetEnabled(this, value);
    else enabled_ = value;
}

RoutineHandle Behaviour::StartRoutine(Routine r) {
    // Checks the object, not enabled_, so a disabled behaviour on an active object passes.
    if (!gameObject() || destroying_ || !gameObject()->activeInHierarchy()) {
        Log::Error("Routine could not be started: the object of " + TypeName() + " (\"" + name() +
                   "\") is inactive or destroyed");
        return {};
    }
    return gameObject()->world().routines().Start(std::move(r), this);
}

void Behaviour::StopRoutine(const RoutineHandle& handle) { Routines::Stop(handle); }

void Behaviour::StopAllRoutines() {
    if (routineCount_ > 0 && gameObject()) gameObject()->world().routines().StopAll(this);
}

}  // namespace Engine
