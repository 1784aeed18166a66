/*
 * Turns the entry points "Complete" and "Close" into one HidePopup call whose flag tells them
 * apart; other names go to the base.
 */
#include "player/actions/PopupCompleteAction.h"

#include "player/Player.h"

namespace ZozuVeradi::Actions {

void PopupCompleteAction::InvokeMethod(const std::string& name) {
    const bool complete = name == "Complete";
    if (!complete && name != "Close") {
        BaseAction::InvokeMethod(name);
        return;
    }
    if (Player* p = player.Get()) p->HidePopup({}, complete);
}

}  // namespace ZozuVeradi::Actions
