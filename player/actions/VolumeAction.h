#pragma once

#include <cstdint>
#include <memory>

#include "foundation/tween/Tween.h"
#include "player/actions/BaseAction.h"

namespace ZozuVeradi::Actions {

// Fades the volume of an audio action (data "action") to "volume" over the action's time,
// then completes.
class VolumeAction : public BaseAction {
public:
    void Initialize(const MapPtr& data) override;
    void StopPlaying() override;
    void Start() override;

    // The running fade; null when idle.
    std::shared_ptr<Tween::Base> tween;
    int32_t soundActionId = -1;
    float volume = 1.0f;
};

}  // namespace ZozuVeradi::Actions
