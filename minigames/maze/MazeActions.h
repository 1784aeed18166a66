#pragma once

#include "player/actions/BaseAction.h"

namespace ZozuVeradi::Actions {

// Reports the hero touching the target node's maze entity (or a copy of it): "In" when the
// touch starts, "Out" when it ends; only while started.
class MazeOnCollisionAction : public ActionOf<MazeOnCollisionAction> {
public:
    void StopPlaying() override;
    void Start() override;

    bool isActive = false;
};

// "In" when the hero reaches the target node's goal object, started or not.
class MazeOnSolveAction : public ActionOf<MazeOnSolveAction> {};

// Completed by the board when the hero wins, started or not.
class MazeOnCompleteAction : public ActionOf<MazeOnCompleteAction> {};

// Start switches the target node's maze collision on, Stop switches it off.
class MazeToggleCollisionAction : public ActionOf<MazeToggleCollisionAction> {
public:
    void Start() override;
    void Stop() override;

private:
    void SetCollision(bool enabled);
};

}  // namespace ZozuVeradi::Actions
