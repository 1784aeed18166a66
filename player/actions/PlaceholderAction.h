#pragma once

#include <string>

#include "player/actions/BaseAction.h"

namespace ZozuVeradi::Actions {

struct PlaceholderSettings {
    // The full name of the class it stands in for, e.g. "ZozuVeradi.Actions.TapAction";
    // given on creation, not read from data.
    std::string fullClassName;

    static PlaceholderSettings Read(const MapPtr& data, const BaseAction& owner);
    bool operator==(const PlaceholderSettings&) const = default;
};

// Stands in for an action class that is not built yet: it reads the common keys, logs
// "Not Implemented: " + the class name when it is made from data, and otherwise behaves
// as the base action (its "Start", "Stop" and "Complete" exits fire as the base fires them).
class PlaceholderAction : public ActionOf<PlaceholderAction, PlaceholderSettings> {
public:
    PlaceholderAction() = default;
    explicit PlaceholderAction(std::string className);

    const std::string& className() const { return fullClassName; }

protected:
    void ReadSettings(const MapPtr& data) override;
    void Subscribe() override;
};

}  // namespace ZozuVeradi::Actions
