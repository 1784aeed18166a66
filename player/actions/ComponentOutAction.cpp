#include "player/actions/ComponentOutAction.h"

#include <memory>

namespace ZozuVeradi::Actions {

void ComponentOutAction::InvokeMethod(const std::string& name) {
    BaseAction::InvokeMethod(name);
    if (name == "Complete") CompleteParent();
}

void ComponentOutAction::Start() {
    BaseAction::Start();
    CompleteParent();
}

void ComponentOutAction::CompleteParent() {
    if (!parent) return;
    // Held for the call: the completion may end the graph that owns it.
    std::shared_ptr<BaseAction> keep = parent->weak_from_this().lock();
    parent->Complete();
}

}  // namespace ZozuVeradi::Actions
