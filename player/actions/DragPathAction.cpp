/*
 * Reads, copies and compares the settings of a path drag on top of those of the base drag, and at
 * start takes the spline from the target node and hands it to the companions that carry out the
 * dragging, so that they slide along the same path.
 */
#include "player/actions/DragPathAction.h"

#include "player/actions/DragAndDrop.h"
#include "player/components/SplineComponent.h"
#include "player/tree/BookData.h"
#include "player/tree/Node.h"

namespace ZozuVeradi::Actions {

void DragPathAction::ReadSettings(const MapPtr& data) {
    DragAction::ReadSettings(data);
    local = BookData::Bool(data, "local", false);
    pingpong = BookData::Bool(data, "pingpong", false);
    speed = BookData::Float(data, "speed", 1.0f);
    minDistance = BookData::Float(data, "min_distance", 1.0f);
    offset = BookData::Bool(data, "offset", false);
}

std::shared_ptr<BaseAction> DragPathAction::NewWithSettings() const {
    auto copy = std::make_shared<DragPathAction>();
    // This assignment copies the DragSettings part alone; the fields declared in this class follow
    // by hand, and a new one needs a line here and in SettingsEqual.
    static_cast<DragSettings&>(*copy) = settings();
    copy->local = local;
    copy->pingpong = pingpong;
    copy->offset = offset;
    copy->speed = speed;
    copy->minDistance = minDistance;
    return copy;
}

bool DragPathAction::SettingsEqual(const BaseAction& other) const {
    const auto* same = dynamic_cast<const DragPathAction*>(&other);
    return same && DragAction::SettingsEqual(other) && local == same->local && pingpong == same->pingpong &&
           offset == same->offset && speed == same->speed && minDistance == same->minDistance;
}

void DragPathAction::Start() {
    // Runs first because the loop below reaches just the companions already in dragAndDrops.
    DragAction::Start();
    Node* pathNode = targetNode.Get();
    spline = pathNode ? pathNode->Get<Components::SplineComponent>() : nullptr;
    if (!spline) return;
    for (const Engine::Ref<DragAndDrop>& ref : dragAndDrops)
        if (DragAndDrop* companion = ref.Get()) companion->spline = spline;
}

void DragPathAction::DragComplete(DragAndDrop*, Node*, const Engine::Vector3&, const Engine::Vector3&) {}

}  // namespace ZozuVeradi::Actions
