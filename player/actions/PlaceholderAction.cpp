#include "player/actions/PlaceholderAction.h"

#include <utility>

#include "engine/core/Log.h"

namespace ZozuVeradi::Actions {

PlaceholderAction::PlaceholderAction(std::string className) : className_(std::move(className)) {
    // A group passes AutoStart on to its sub-actions; that is part of the base contract.
    passAutoStartToChildren = className_ == "ZozuVeradi.Actions.GroupAction";
}

void PlaceholderAction::Initialize(const MapPtr& data) {
    BaseAction::Initialize(data);
    Engine::Log::Error("Not Implemented: " + className_);
}

}  // namespace ZozuVeradi::Actions
