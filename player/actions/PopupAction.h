#pragma once

#include "player/actions/BaseAction.h"
#include "player/actions/SceneIdSettings.h"
#include "player/switch/SceneSwitchServices.h"

namespace ZozuVeradi::Actions {

// Opens the popup scene it names over the current scene and fires "Start". When the player
// closes that popup, it completes (closed as completed) or stops this action and then fires
// "Close". Stopping or resetting the action closes its popup if it is still the one shown.
class PopupAction : public ActionOf<PopupAction, SceneIdSettings>, public IPopupAction {
public:
    void StopPlaying() override;
    void Start() override;
    void Complete() override;
    void ResetAction() override;

    IPopupAction* AsPopupAction() override { return this; }
    int32_t PopupSceneId() const override { return sceneId; }
    bool PopupIsActive() const override { return isActive; }
    void InvokeCloseRelations() override { InvokeRelations("Close"); }

    // From Start to Complete or a reset; a Stop leaves it set.
    bool isActive = false;
};

}  // namespace ZozuVeradi::Actions
