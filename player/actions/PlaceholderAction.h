#pragma once

#include <string>

#include "player/actions/BaseAction.h"

namespace ZozuVeradi::Actions {

// Stands in for an action class that is not built yet: it reads the common keys, logs
// "Not Implemented: " + the class name when it is made from data, and otherwise behaves
// as the base action (its "Start", "Stop" and "Complete" exits fire as the base fires them).
class PlaceholderAction : public BaseAction {
public:
    // className: the full name of the class it stands in for, e.g. "ZozuVeradi.Actions.TapAction".
    explicit PlaceholderAction(std::string className);

    void Initialize(const MapPtr& data) override;
    using BaseAction::Initialize;

    const std::string& className() const { return className_; }

private:
    std::string className_;
};

}  // namespace ZozuVeradi::Actions
