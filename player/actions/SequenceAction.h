#pragma once

#include <cstdint>

#include "player/actions/BaseAction.h"

namespace ZozuVeradi::Actions {

// Each start runs the next relation of the list (whatever its exit name), after firing
// "Start". Without `loop` the steps end after the last relation.
class SequenceAction : public BaseAction {
public:
    void Initialize(const MapPtr& data) override;
    using BaseAction::Initialize;
    void Start() override;
    void ResetAction() override;

    bool loop = false;
    // The next step.
    int32_t index = 0;
};

}  // namespace ZozuVeradi::Actions
