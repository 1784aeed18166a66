#pragma once

#include "player/actions/BaseAction.h"

namespace ZozuVeradi::Actions {

// Groups nested actions: the one action type whose AutoStart reaches its children.
class GroupAction : public ActionOf<GroupAction> {
public:
    GroupAction();
};

}  // namespace ZozuVeradi::Actions
