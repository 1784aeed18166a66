#pragma once

#include "player/actions/BaseAction.h"

namespace ZozuVeradi::Actions {

// A reserved kind of the book format with nothing of its own: it behaves as the base action.
class VideoAction : public ActionOf<VideoAction> {};

}  // namespace ZozuVeradi::Actions
