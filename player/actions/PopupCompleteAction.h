#pragma once

#include <string>

#include "player/actions/BaseAction.h"

namespace ZozuVeradi::Actions {

// Closes the popup that is shown: "Complete" as completed, "Close" as not completed. The
// popup action that opened it then completes or stops and fires its "Close".
class PopupCompleteAction : public ActionOf<PopupCompleteAction> {
public:
    void InvokeMethod(const std::string& name) override;
};

}  // namespace ZozuVeradi::Actions
