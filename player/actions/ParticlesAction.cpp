/*
 * Passes the action's life cycle on to the particle component of its target node. The component is
 * looked up anew on each call, so a target without one is passed over while the base behaviour or
 * the "Start" exit still goes ahead.
 */
#include "player/actions/ParticlesAction.h"

#include <memory>

#include "player/actions/ComponentAction.h"
#include "player/components/ParticlesComponent.h"
#include "player/tree/Node.h"

namespace ZozuVeradi::Actions {

Components::ParticlesComponent* ParticlesAction::Particles() const {
    Node* target = targetNode.Get();
    return target ? target->Get<Components::ParticlesComponent>() : nullptr;
}

bool ParticlesAction::InsideComponentAction() const {
    // The cast of a null parent gives null, so an action without a parent counts as outside.
    return dynamic_cast<const ComponentAction*>(parent) != nullptr;
}

void ParticlesAction::Awake() {
    BaseAction::Awake();
    if (!autoStart || InsideComponentAction()) return;
    if (Components::ParticlesComponent* particles = Particles()) particles->PrewarmIfNeeded();
}

void ParticlesAction::InvokeMethod(const std::string& name) {
    if (name == "Pause") {
        if (Components::ParticlesComponent* particles = Particles()) {
            particles->Stop();
            Complete();
        }
    }
    // "Pause" comes here too, after the particles have stopped and the action has completed.
    BaseAction::InvokeMethod(name);
}

void ParticlesAction::StopPlaying() {
    BaseAction::StopPlaying();
    if (Components::ParticlesComponent* particles = Particles()) particles->Stop();
}

void ParticlesAction::Start() {
    if (Components::ParticlesComponent* particles = Particles()) {
        std::weak_ptr<BaseAction> self = weak_from_this();
        // The callback holds the action weakly, so an emitter that outlives it completes nothing.
        particles->Play(time, [self] {
            if (auto me = self.lock()) me->Complete();
        });
    }
    // Fires without an emitter as well, but then nothing here leads to "Complete".
    InvokeRelations("Start");
}

void ParticlesAction::Pause() {
    BaseAction::Pause();
    if (Components::ParticlesComponent* particles = Particles()) particles->Pause();
}

void ParticlesAction::Unpause() {
    BaseAction::Unpause();
    if (Components::ParticlesComponent* particles = Particles()) particles->UnPause();
}

}  // namespace ZozuVeradi::Actions
