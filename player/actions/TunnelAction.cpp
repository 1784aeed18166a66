/*
 * Start runs the base start and completes within the same call.
 */
#include "player/actions/TunnelAction.h"

namespace ZozuVeradi::Actions {

void TunnelAction::Start() {
    BaseAction::Start();
    Complete();
}

}  // namespace ZozuVeradi::Actions
