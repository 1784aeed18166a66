#pragma once

#include <cstdint>

#include "player/actions/BaseAction.h"

namespace ZozuVeradi::Actions {

struct SequenceSettings {
    bool loop = false;

    static SequenceSettings Read(const MapPtr& data, const BaseAction& owner);
    bool operator==(const SequenceSettings&) const = default;
};

// Each start runs the next relation of the list (whatever its exit name), after firing
// "Start". Without `loop` the steps end after the last relation.
class SequenceAction : public ActionOf<SequenceAction, SequenceSettings> {
public:
    void Start() override;
    void ResetAction() override;

    // The next step.
    int32_t index = 0;
};

}  // namespace ZozuVeradi::Actions
