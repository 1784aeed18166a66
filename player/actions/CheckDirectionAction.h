#pragma once

#include "engine/math/Vector3.h"
#include "player/actions/BaseAction.h"

namespace ZozuVeradi::Actions {

// Compares where its target node stands with where it stood at the previous start and fires
// the direction of the movement ("Right" or "Left", then "Up" or "Down"; "None" when it did
// not move), then "Start". The first start after creation or a stop only records.
class CheckDirectionAction : public ActionOf<CheckDirectionAction> {
public:
    void StopPlaying() override;
    void Start() override;

    // The target's world position at the previous start.
    Engine::Vector3 position;
    bool hasPosition = false;
};

}  // namespace ZozuVeradi::Actions
