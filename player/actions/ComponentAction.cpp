/*
 * Runs a nested graph of actions as one unit. A start is passed on through the ComponentInAction
 * children, while silencing walks the whole subtree. Both loop over copies of the child lists,
 * because a called action may change the originals.
 */
#include "player/actions/ComponentAction.h"

#include <memory>
#include <vector>

#include "player/actions/ComponentInAction.h"
#include "player/tree/BookData.h"

namespace ZozuVeradi::Actions {

namespace {

void StopPlayingBelow(const BaseAction& action) {
    // A copy: a child that stops may change the list.
    const std::vector<std::shared_ptr<BaseAction>> children = action.actions;
    for (const auto& child : children) {
        if (!child) continue;
        child->StopPlaying();
        StopPlayingBelow(*child);
    }
}

}  // namespace

ComponentSettings ComponentSettings::Read(const MapPtr& data, const BaseAction&) {
    return ComponentSettings{BookData::Bool(data, "stop_on_complete", false)};
}

void ComponentAction::Start() {
    BaseAction::Start();
    const std::vector<std::shared_ptr<BaseAction>> children = actions;
    for (const auto& child : children)
        if (dynamic_cast<ComponentInAction*>(child.get())) child->InvokeRelations("Start");
}

void ComponentAction::Stop() {
    BaseAction::Stop();
    StopDescendants();
}

void ComponentAction::Complete() {
    // Silenced before the base completes, so whatever the "Complete" exit then starts inside the
    // body keeps playing; Stop works in the opposite order.
    if (stopOnComplete) StopDescendants();
    BaseAction::Complete();
}

void ComponentAction::StopDescendants() { StopPlayingBelow(*this); }

}  // namespace ZozuVeradi::Actions
