#pragma once

#include "player/actions/BaseAction.h"

namespace ZozuVeradi::Actions {

// Marks where a component's body begins: starting the component fires this child's "Start"
// exit, whose relations run the body.
class ComponentInAction : public ActionOf<ComponentInAction> {};

}  // namespace ZozuVeradi::Actions
