/*
 * The constructor just sets passAutoStartToChildren; all other behaviour is inherited.
 */
#include "player/actions/GroupAction.h"

namespace ZozuVeradi::Actions {

GroupAction::GroupAction() { passAutoStartToChildren = true; }

}  // namespace ZozuVeradi::Actions
