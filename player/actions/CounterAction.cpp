/*
 * Keeps a count that changes before "Complete" or "Reset" is raised, so a condition run by either
 * exit reads the new value.
 */
#include "player/actions/CounterAction.h"

namespace ZozuVeradi::Actions {

void CounterAction::InvokeMethod(const std::string& name) {
    BaseAction::InvokeMethod(name);
    if (name == "Reset") {
        value = 0;
        InvokeRelations("Reset");
    } else if (name == "Decrement") {
        --value;
        Complete();
    }
}

void CounterAction::Start() {
    BaseAction::Start();
    ++value;
    Complete();
}

// Clears the count without raising the "Reset" exit itself.
void CounterAction::ResetAction() {
    value = 0;
    BaseAction::ResetAction();
}

}  // namespace ZozuVeradi::Actions
