/*
 * Keeps one recorded position between starts and turns the difference to the target's current x
 * and y into direction exits, leaving z out of the comparison.
 */
#include "player/actions/CheckDirectionAction.h"

#include "engine/core/Transform.h"
#include "player/tree/Node.h"

namespace ZozuVeradi::Actions {

void CheckDirectionAction::StopPlaying() {
    BaseAction::StopPlaying();
    hasPosition = false;
}

void CheckDirectionAction::Start() {
    Node* node = targetNode.Get();
    // Without a target nothing is compared, and the recorded position stays as it was.
    if (!node) {
        InvokeRelations("Start");
        return;
    }
    const Engine::Vector3 now = node->transform()->position();
    if (!hasPosition) {
        position = now;
        hasPosition = true;
        return;
    }
    // A move from (0, 0) to (3, -2) gives dx 3 and dy -2, so "Right" fires, then "Down".
    const float dx = now.x - position.x;
    const float dy = now.y - position.y;
    if (dx == 0.0f && dy == 0.0f) {
        InvokeRelations("None");
    } else {
        if (dx > 0.0f) InvokeRelations("Right");
        else if (dx < 0.0f) InvokeRelations("Left");
        if (dy > 0.0f) InvokeRelations("Up");
        else if (dy < 0.0f) InvokeRelations("Down");
    }
    // Where the node stands now, after whatever the exits above did to it.
    if (Node* still = targetNode.Get()) position = still->transform()->position();
    InvokeRelations("Start");
}

}  // namespace ZozuVeradi::Actions
