#pragma once

#include "engine/math/Vector3.h"
#include "player/actions/BaseAction.h"

namespace ZozuVeradi::Components {
class SplineComponent;
}

namespace ZozuVeradi::Actions {

// What a move along paths reads from its table.
struct MoveByPathSettings {
    // "local": turn the node about its z axis to follow the path.
    bool local = false;
    // "loop": after the chain (or the way back) start again from the first path.
    bool loop = false;
    // "pingpong": after the last path run the paths backwards to the first.
    bool pingpong = false;
    // "flip": on backward runs the turn is measured against down instead of up.
    bool flip = false;

    static MoveByPathSettings Read(const MapPtr& data, const BaseAction& owner);
    bool operator==(const MoveByPathSettings&) const = default;
};

// Moves the target node along the paths (spline components) of the listed nodes, one after
// another, each taking `time`. Nodes without a path are skipped. The move belongs to the
// action alone: it neither pauses nor stops with the scene's tweens.
class MoveByPathAction : public ActionOf<MoveByPathAction, MoveByPathSettings> {
public:
    void StopPlaying() override;
    void Start() override;

    // Runs the first playable path from `index` on, walking forward, or backward when
    // `reverse`; at the end of the walk turns back, loops or completes as set.
    void PlayOnSpline(int index, bool reverse);

    // The node's local Euler angles at its first start; the turn along a path adds to z.
    bool initialized = false;
    Engine::Vector3 initialRotation;

private:
    void PlayPath(int index, bool reverse, Components::SplineComponent& spline);
    void Place(Components::SplineComponent& spline, float value, bool reverse);

    // Set while a path's tween starts: a tween of no length ends inside its Start, and the
    // walk then goes on from the next frame instead of nesting deeper.
    bool startingPath_ = false;
};

}  // namespace ZozuVeradi::Actions
