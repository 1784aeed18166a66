/*
 * Gates a broadcast behind a flag, which a start or an automatic start at Awake sets and
 * StopPlaying clears.
 */
#include "player/actions/DispatcherAction.h"

namespace ZozuVeradi::Actions {

void DispatcherAction::Awake() {
    BaseAction::Awake();
    if (autoStart) active = true;
}

void DispatcherAction::StopPlaying() {
    BaseAction::StopPlaying();
    active = false;
}

void DispatcherAction::Start() {
    BaseAction::Start();
    active = true;
}

void DispatcherAction::Dispatch() {
    if (active) InvokeRelations("Out");
}

}  // namespace ZozuVeradi::Actions
