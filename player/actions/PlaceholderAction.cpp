/*
 * Carries a class name inside its settings and reports it to the error log, and to the audit if
 * one is active, each time settings are read.
 */
#include "player/actions/PlaceholderAction.h"

#include <utility>

#include "engine/core/Log.h"
#include "player/tree/BookAudit.h"

namespace ZozuVeradi::Actions {

PlaceholderSettings PlaceholderSettings::Read(const MapPtr&, const BaseAction& owner) {
    // Hands back what the owner already holds, so reading data does not wipe the name given to the
    // constructor.
    return static_cast<const PlaceholderAction&>(owner).settings();
}

PlaceholderAction::PlaceholderAction(std::string name) {
    fullClassName = std::move(name);
    // Has to follow the name, which decides `passAutoStartToChildren`.
    Subscribe();
}

void PlaceholderAction::ReadSettings(const MapPtr& data) {
    ActionOf::ReadSettings(data);
    Engine::Log::Error("Not Implemented: " + fullClassName);
    if (BookData::Audit* audit = BookData::Audit::Active()) [[unlikely]]
        if (data) audit->NotBuilt(*data, fullClassName);
}

void PlaceholderAction::Subscribe() {
    ActionOf::Subscribe();
    // A group passes AutoStart on to its sub-actions; that is part of the base contract.
    passAutoStartToChildren = fullClassName == "ZozuVeradi.Actions.GroupAction";
}

}  // namespace ZozuVeradi::Actions
