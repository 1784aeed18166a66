#pragma once

#include <string>

#include "player/actions/BaseAction.h"

namespace ZozuVeradi::Actions {

// Marks where a component's body ends: reaching it completes the enclosing action.
class ComponentOutAction : public ActionOf<ComponentOutAction> {
public:
    // The base entry points; "Complete" completes the enclosing action.
    void InvokeMethod(const std::string& name) override;
    // Fires "Start", then completes the enclosing action (none: only "Start").
    void Start() override;

private:
    void CompleteParent();
};

}  // namespace ZozuVeradi::Actions
