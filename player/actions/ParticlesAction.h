#pragma once

#include "player/actions/BaseAction.h"

namespace ZozuVeradi::Components {
class ParticlesComponent;
}

namespace ZozuVeradi::Actions {

// Plays the particle emitter of its target node for `time` seconds ("Complete" when that time
// is over; a time of 0 plays until stopped) and follows the scene's pause: pausing holds the
// emitter's timers, so the completion waits too. The entry point "Pause" stops the particles
// and completes. An autostarted action prewarms the emitter when it awakes, so the page shows
// it already filled.
class ParticlesAction : public ActionOf<ParticlesAction> {
public:
    void Awake() override;
    void InvokeMethod(const std::string& name) override;
    void StopPlaying() override;
    void Start() override;
    void Pause() override;
    void Unpause() override;

private:
    Components::ParticlesComponent* Particles() const;
    // The enclosing action plays its sub-actions as a component (no prewarm then).
    bool InsideComponentAction() const;
};

}  // namespace ZozuVeradi::Actions
