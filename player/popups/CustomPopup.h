#pragma once

#include "player/popups/BasePopup.h"

namespace ZozuVeradi::Popups {

// The popup without a game: the scene's own nodes and actions are its whole content, and it
// ends through them (a popup-complete action).
class CustomPopup : public BasePopup {};

}  // namespace ZozuVeradi::Popups
