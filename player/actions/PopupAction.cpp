#include "player/actions/PopupAction.h"

#include "player/Player.h"
#include "player/tree/Project.h"
#include "player/tree/Scene.h"

namespace ZozuVeradi::Actions {

void PopupAction::StopPlaying() {
    Player* p = player.Get();
    Project* book = project.Get();
    Scene* shown = p ? p->GetCurrentPopup() : nullptr;
    if (shown && book && shown->id == sceneId && book->currentPopupAction.lock().get() == this) {
        book->currentPopupAction.reset();
        p->HidePopup();
    }
    BaseAction::StopPlaying();
}

void PopupAction::Start() {
    isActive = true;
    if (sceneId >= 0) {
        if (Project* book = project.Get()) {
            book->currentPopupAction = std::static_pointer_cast<PopupAction>(weak_from_this().lock());
            if (Player* p = player.Get()) p->ShowPopup(book->GetScene(sceneId));
        }
    }
    InvokeRelations("Start");
}

void PopupAction::Complete() {
    isActive = false;
    BaseAction::Complete();
}

void PopupAction::ResetAction() {
    // Cleared first: a popup without a camera closes at once, and the closing must not find
    // this action still active and stop it from inside its own reset.
    isActive = false;
    BaseAction::ResetAction();
}

}  // namespace ZozuVeradi::Actions
