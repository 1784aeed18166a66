/*
 * Switches what maze touches report and block: one action holds the flag HeroTouchCheck reads
 * before reporting, the other writes the collision flag straight onto its target's maze entity.
 */
#include "minigames/maze/MazeActions.h"

#include "minigames/maze/MazeComponent.h"
#include "player/tree/Node.h"

namespace ZozuVeradi::Actions {

void MazeOnCollisionAction::StopPlaying() {
    isActive = false;
    BaseAction::StopPlaying();
}

void MazeOnCollisionAction::Start() {
    BaseAction::Start();
    isActive = true;
}

void MazeToggleCollisionAction::SetCollision(bool enabled) {
    Node* target = targetNode.Get();
    // Without a target or entity nothing changes.
    if (auto* entity = target ? target->Get<Components::MazeComponent>() : nullptr) entity->mazeCollisionEnabled = enabled;
}

void MazeToggleCollisionAction::Start() {
    SetCollision(true);
    BaseAction::Start();
}

void MazeToggleCollisionAction::Stop() {
    SetCollision(false);
    BaseAction::Stop();
}

}  // namespace ZozuVeradi::Actions
