#pragma once

#include <cstdint>

#include "engine/math/Vector2.h"
#include "engine/math/Vector4.h"
#include "player/components/BaseComponent.h"

namespace ZozuVeradi {
class BaseBehaviour;
}

namespace ZozuVeradi::Components {

struct MaskSettings {
    // "size": the rectangle in the node's local units.
    Engine::Vector2 size{1.0f, 1.0f};

    static MaskSettings Read(const MapPtr& data, const BaseComponent& owner);
    bool operator==(const MaskSettings&) const = default;
};

// A clip rectangle on a node: in frames after its transform (or a parent's) changed, or after
// an enclosing mask handed it a new rectangle, it works out its world rectangle, intersected
// with the enclosing one, and hands it to the meshes of the nodes below it, down to the next
// mask, which takes over from there. The mask's own node is not clipped by it.
class MaskComponent : public ComponentOf<MaskComponent, MaskSettings> {
public:
    MaskComponent();
    ~MaskComponent() override;

    // The rectangle (min x, min y, max x, max y in world units) from the transform and the
    // enclosing rectangle. Mirrored nodes give the same rectangle as unmirrored ones; when the
    // two rectangles do not overlap the result is empty (a min above its max), which clips
    // everything below.
    Engine::Vector4 ComputeRect() const;
    // Asks for a new rectangle at the next frame step.
    void MarkChanged() { changed = true; }

    void OnEnable() override;
    void Update() override;

    bool hasParent = false;
    Engine::Vector4 parentRect;
    // The rectangle last handed down.
    Engine::Vector4 rect;
    bool changed = false;

private:
    void HandDown(BaseBehaviour& node, const Engine::Vector4& maskRect);

    // The transform's version when the rectangle was last worked out.
    std::uint64_t seenVersion_ = 0;
};

}  // namespace ZozuVeradi::Components
