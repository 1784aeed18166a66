#pragma once

#include "player/actions/BaseAction.h"

namespace ZozuVeradi::Actions {

// A broadcast endpoint: while active, every sender that names it makes it fire "Out".
class DispatcherAction : public ActionOf<DispatcherAction> {
public:
    // An auto-started dispatcher is active before any sender of the scene runs.
    void Awake() override;
    void StopPlaying() override;
    // Fires "Start", then listens.
    void Start() override;
    // Fires "Out" while active; nothing otherwise.
    void Dispatch();

    bool active = false;
};

}  // namespace ZozuVeradi::Actions
