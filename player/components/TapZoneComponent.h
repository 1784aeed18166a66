#pragma once

#include "player/components/MeshComponent.h"

namespace ZozuVeradi::Components {

// An invisible touch target: a node that takes taps, drags and camera gestures without
// drawing anything. Its collider is a thin 10 x 10 box centred on the node (scaled with it);
// it stays disabled until listeners raise the collider reference count while the node shows.
class TapZoneComponent : public ComponentOf<TapZoneComponent, NoSettings, MeshComponent> {
public:
    // Side of the zone's square in the node's local units, and the box's depth.
    static constexpr float kSize = 10.0f;
    static constexpr float kDepth = 0.001f;

    TapZoneComponent();
    ~TapZoneComponent() override;

protected:
    // Adds the disabled box collider when there is none yet; the geometry is not read.
    void CreateMesh() override;
    // Nothing is drawn.
    void CreateRenderer() override;
};

}  // namespace ZozuVeradi::Components
