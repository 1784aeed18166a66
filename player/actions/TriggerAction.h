#pragma once

#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "player/actions/BaseAction.h"

namespace Engine {
class Collider;
}

namespace ZozuVeradi::Components {
class MeshComponent;
}

namespace ZozuVeradi::Actions {

// Turns its target node into a trigger volume while started and fires "Enter" and "Exit"
// when one of the listed nodes starts or stops touching it.
class TriggerAction : public ActionOf<TriggerAction> {
public:
    void StopPlaying() override;
    void Start() override;
    // A volume whose collider is made only after the start (the node was hidden then)
    // becomes a trigger once it exists.
    void Update() override;

    void OnEnter(Engine::Collider* other);
    void OnExit(Engine::Collider* other);

    bool isActive = false;

private:
    void Fire(Engine::Collider* other, const char* exitPoint);

    // What the start raised the collider count of, to lower exactly those again.
    Engine::Ref<Components::MeshComponent> volume;
    std::vector<Engine::Ref<Components::MeshComponent>> listed;
    Engine::EventHandle enterHandle{};
    Engine::EventHandle exitHandle{};
};

}  // namespace ZozuVeradi::Actions
