#pragma once

#include "player/actions/BaseAction.h"

namespace ZozuVeradi::Actions {

// Pass-through: each start fires "Start" and then "Complete".
class TunnelAction : public ActionOf<TunnelAction> {
public:
    void Start() override;
};

}  // namespace ZozuVeradi::Actions
