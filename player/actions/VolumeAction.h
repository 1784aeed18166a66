#pragma once

#include <cstdint>
#include <memory>

#include "foundation/tween/Tween.h"
#include "player/actions/BaseAction.h"

namespace ZozuVeradi::Actions {

struct VolumeSettings {
    int32_t soundActionId = -1;
    float volume = 1.0f;

    static VolumeSettings Read(const MapPtr& data, const BaseAction& owner);
    bool operator==(const VolumeSettings&) const = default;
};

// Fades the volume of an audio action (data "action") to "volume" over the action's time,
// then completes.
class VolumeAction : public ActionOf<VolumeAction, VolumeSettings> {
public:
    void StopPlaying() override;
    void Start() override;

    // The running fade; null when idle.
    std::shared_ptr<Tween::Base> tween;
};

}  // namespace ZozuVeradi::Actions
