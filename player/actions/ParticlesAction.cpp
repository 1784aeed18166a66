#include "player/actions/ParticlesAction.h"

#include <memory>

#include "player/actions/PlaceholderAction.h"
#include "player/components/ParticlesComponent.h"
#include "player/tree/Node.h"

namespace ZozuVeradi::Actions {

namespace {
constexpr const char* kComponentActionClass = "ZozuVeradi.Actions.ComponentAction";
}

Components::ParticlesComponent* ParticlesAction::Particles() const {
    Node* target = targetNode.Get();
    return target ? target->Get<Components::ParticlesComponent>() : nullptr;
}

bool ParticlesAction::InsideComponentAction() const {
    // The component action is told apart by its class name while it is a stand-in.
    const auto* stand = dynamic_cast<const PlaceholderAction*>(parent);
    return stand && stand->className() == kComponentActionClass;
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
    BaseAction::InvokeMethod(name);
}

void ParticlesAction::StopPlaying() {
    BaseAction::StopPlaying();
    if (Components::ParticlesComponent* particles = Particles()) particles->Stop();
}

void ParticlesAction::Start() {
    if (Components::ParticlesComponent* particles = Particles()) {
        std::weak_ptr<BaseAction> self = weak_from_this();
        particles->Play(time, [self] {
            if (auto me = self.lock()) me->Complete();
        });
    }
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
