#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Vector3.h"
#include "player/actions/BaseAction.h"

namespace ZozuVeradi {
class DragAndDrop;
}
namespace ZozuVeradi::Components {
class TapZoneComponent;
}

namespace ZozuVeradi::Actions {

struct DragSettings {
    // Where a drop counts, in world coordinates.
    Engine::Vector3 targetVector;
    // A drop counts within half of this from targetVector.
    float minDistance = 1.0f;
    // The node whose tap zone bounds the drag; -1 for none.
    int32_t areaId = -1;

    static DragSettings Read(const MapPtr& data, const BaseAction& owner);
    bool operator==(const DragSettings&) const = default;
};

// Lets the child pick up the target nodes and drop them on the goal. Arming puts a drag
// companion on every target that has a mesh; the companion follows the finger and reports
// back. A drop near enough to the goal glides the node there and completes the action; any
// other drop sends the node back to its start (or, inside a drop area, leaves it) and fires
// "Abort". "Start" fires when a drag begins, "OnDrag" on every move inside the area.
class DragAction : public ActionOf<DragAction, DragSettings> {
public:
    static constexpr const char* kTweenTag = "drag-and-drop";
    // Drawing-order lift of a node while it is held.
    static constexpr int32_t kDraggedShift = 100;

    DragAction();
    ~DragAction() override;

    void StopPlaying() override;
    void Start() override;

    // Called by the companion when a drag begins on `node`.
    virtual void DragStart(DragAndDrop* dragAndDrop, Node* node);
    // Within minDistance / 2 of the goal; on pages that are not 3D scenes z does not count.
    virtual bool IsValidDropPosition(const Engine::Vector3& position) const;
    // Called by the companion when the finger lets go of `node` at `currentPosition`.
    virtual void DragComplete(DragAndDrop* dragAndDrop, Node* node, const Engine::Vector3& startPosition,
                              const Engine::Vector3& currentPosition);
    // Sorting shift of every mesh under `node`, re-placed in the drawing order.
    virtual void SetShiftOrder(Node* node, int32_t order);

    // Recorded at the first start of an armed period, in targetNodes order.
    std::vector<Engine::Vector3> startPosition;
    std::vector<Engine::Vector3> startLocalPosition;
    // Parallel to targetNodes; null where a node has no mesh or its companion was removed.
    std::vector<Engine::Ref<DragAndDrop>> dragAndDrops;
    Engine::Ref<Components::TapZoneComponent> area;

protected:
    // The glide of a node, stopped by a new drag of it; `onComplete` runs only when it ends
    // on its own.
    void Glide(Node* node, const Engine::Vector3& to, bool world, std::function<void()> onComplete);
    // Takes the companion off its node for good.
    void RemoveCompanion(DragAndDrop* dragAndDrop);

    // Counts the ends of armed periods, so that a late glide can tell it belongs to one past.
    uint32_t armedPeriod = 0;
};

}  // namespace ZozuVeradi::Actions
